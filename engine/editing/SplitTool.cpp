/*
 * A left click is snapped, matched to an edited line near it, and turned into two stored features.
 * The click handler picks the layer and feature, then has splitLine build both halves in plain
 * buffers, and opens an edit operation only once those halves exist. The small helpers carry
 * vertices and whole paths from the source buffer to a half.
 */
#include "engine/editing/SplitTool.h"

#include "engine/editing/TaskEditOperations.h"
#include "engine/editing/TaskFeatures.h"

using kv::com::ComPtr;

namespace kv::engine {

namespace {

void copySplitVertex(const GeometryBuffer& from, uint32_t i, GeometryBuffer& to)
{
    to.addVertex(from.xy[2 * i], from.xy[2 * i + 1], from.hasZ ? from.z[i] : 0.0, from.hasM ? from.m[i] : 0.0);
}

void startSplitLine(const GeometryBuffer& like, GeometryBuffer& out)
{
    // The Z and M flags go on after the clear and before the first vertex, so each half carries
    // the same ordinates as the source line.
    out.clear();
    out.hasZ = like.hasZ;
    out.hasM = like.hasM;
}

void copySplitPath(const GeometryBuffer& from, size_t path, GeometryBuffer& to)
{
    to.startPart(GeometryType::LineString);
    for (uint32_t i = from.pathBegin(path); i < from.pathEnd(path); ++i) copySplitVertex(from, i, to);
    to.endPath();
}

void finishSplitLine(GeometryBuffer& out)
{
    out.finish();
    // The type follows the parts counted: cutting the first of two paths gives a LineString before
    // the cut and a MultiLineString after it.
    out.type = out.partCount() > 1 ? GeometryType::MultiLineString : GeometryType::LineString;
}

}  // namespace

// at.segment is the index of the segment's first vertex in the whole buffer, not within its path.
// With one path of vertices 0 to 3 and a cut inside segment 1, first gets 0, 1, cut and second
// gets cut, 2, 3. Paths before the cut one go to first, later ones to second.
bool SplitTool::splitLine(const GeometryBuffer& line, const PathHit& at, GeometryBuffer& first, GeometryBuffer& second)
{
    const uint32_t begin = line.pathBegin(at.path), end = line.pathEnd(at.path);
    const uint32_t s = at.segment;
    const WKSPoint a{line.xy[2 * s], line.xy[2 * s + 1]}, b{line.xy[2 * s + 2], line.xy[2 * s + 3]};
    const bool atStart = s == begin && at.point.x == a.x && at.point.y == a.y;
    const bool atEnd = s + 2 == end && at.point.x == b.x && at.point.y == b.y;
    if (atStart || atEnd) return false;
    // Z and M of the cut, in proportion along the segment.
    const double len = distanceOf(a, b);
    const double f = len > 0 ? distanceOf(a, at.point) / len : 0.0;
    const double z = line.hasZ ? line.z[s] + f * (line.z[s + 1] - line.z[s]) : 0.0;
    const double m = line.hasM ? line.m[s] + f * (line.m[s + 1] - line.m[s]) : 0.0;
    // A cut on a vertex keeps that vertex once in each half.
    const bool onB = at.point.x == b.x && at.point.y == b.y;

    startSplitLine(line, first);
    for (size_t p = 0; p < at.path; ++p) copySplitPath(line, p, first);
    first.startPart(GeometryType::LineString);
    for (uint32_t i = begin; i <= s; ++i) copySplitVertex(line, i, first);
    // A cut lying on a was already copied by the loop above; adding it again would double the
    // vertex.
    if (!(at.point.x == a.x && at.point.y == a.y)) first.addVertex(at.point.x, at.point.y, z, m);
    first.endPath();
    finishSplitLine(first);

    startSplitLine(line, second);
    second.startPart(GeometryType::LineString);
    second.addVertex(at.point.x, at.point.y, z, m);
    // A cut lying on b already opens this half, so copying resumes one vertex further on.
    for (uint32_t i = onB ? s + 2 : s + 1; i < end; ++i) copySplitVertex(line, i, second);
    second.endPath();
    for (size_t p = at.path + 1; p < line.pathCount(); ++p) copySplitPath(line, p, second);
    finishSplitLine(second);
    return true;
}

void SplitTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !target_) return;
    auto t = transformation();
    auto m = map();
    if (!t || !m) return;
    auto mapSr = t->spatialReference();
    const WKSPoint p = snapPoint(x, y).point;
    EditedLayer found;
    if (!EditedLineNear(m.get(), mapSr.get(), p, tolerancePixels() * t->mapUnitsPerPixel(), true, found)) return;
    const EditedFeature& line = found.features.front();
    PathHit hit;
    GeometryBuffer first, second;
    if (!NearestOnPaths(line.shape, p, hit) || !splitLine(line.shape, hit, first, second)) return;
    IFeature* feature = line.feature.get();
    // An exception before the commit drops the operation, so the shortened feature and the new one
    // are stored together or not at all.
    TaskEditOperations operations;
    operations.begin(found.layer.get());
    ComPtr<IFeature> rest = found.layer->featureClass()->newFeature();
    copyAttributes(feature, rest.get());
    StoreShape(feature, std::move(first), mapSr.get());
    StoreShape(rest.get(), std::move(second), mapSr.get());
    operations.commit();
    target_->refresh();
}

}  // namespace kv::engine
