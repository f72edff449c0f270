// Reshape Feature: a line sketch changes the one selected line or polygon.
// - Polygon: the sketch crosses a ring's boundary at least twice; the stretch
//   of the ring between its first and last crossing is replaced by the sketch
//   between them. Of the two shapes that can result (the sketch closing
//   either side of the ring) the larger one is kept; a result that is not a
//   valid polygon is not written.
// - Line: where the sketch meets the line twice or more, the line between
//   the first and the last meeting is replaced by the sketch between them;
//   where it meets once, the shorter end of the line from that point is
//   replaced by the longer end of the sketch.
// The sketch's Z and M are kept where it has them; otherwise they run
// evenly between the line's or ring's values where the sketch meets it.
// Anything else (no single selected line or polygon, a sketch that misses
// it) writes nothing.
#include <algorithm>
#include <cmath>

#include "engine/editing/EditTaskBase.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/SketchLinework.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/editing/TaskOverlay.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

// Ordinates the sketch lacks run evenly from one end to the other.
void evenOrdinates(VertexPath& s, bool sketchZ, bool sketchM)
{
    if ((sketchZ && sketchM) || s.size() < 3) return;
    const double total = pathLength(s);
    const PathVertex a = s.front(), b = s.back();
    double run = 0;
    for (size_t k = 1; k + 1 < s.size(); ++k) {
        run += std::hypot(s[k].x - s[k - 1].x, s[k].y - s[k - 1].y);
        const double t = total > 0 ? run / total : 0.0;
        if (!sketchZ) s[k].z = a.z + (b.z - a.z) * t;
        if (!sketchM) s[k].m = a.m + (b.m - a.m) * t;
    }
}

// The sketch from one meeting to another, its ends taken from the shape.
VertexPath sketchBetween(const VertexPath& sketch, bool sketchZ, bool sketchM, const PathMeeting& from,
                         const PathMeeting& to, const VertexPath& shape)
{
    VertexPath s = subPath(sketch, std::min(from.alongA, to.alongA), std::max(from.alongA, to.alongA));
    if (from.alongA > to.alongA) s = reversedPath(s);
    s.front() = pointAlong(shape, from.alongB);
    s.back() = pointAlong(shape, to.alongB);
    evenOrdinates(s, sketchZ, sketchM);
    return s;
}

bool reshapeRing(const GeometryBuffer& shape, const VertexPath& sketch, bool sketchZ, bool sketchM, GeometryBuffer& out)
{
    for (size_t i = 0; i < shape.pathCount(); ++i) {
        const VertexPath ring = pathAt(shape, i);
        const std::vector<PathMeeting> meets = pathMeetings(sketch, ring);
        if (meets.size() < 2) continue;
        const PathMeeting& first = meets.front();
        const PathMeeting& last = meets.back();
        if (first.alongB == last.alongB) continue;
        const VertexPath s = sketchBetween(sketch, sketchZ, sketchM, first, last, ring);
        // The sketch runs from the first crossing to the last; either way
        // round the ring back to the first closes a candidate.
        VertexPath one = s, other = s;
        appendPath(one, ringSection(ring, last.alongB, first.alongB));
        appendPath(other, reversedPath(ringSection(ring, first.alongB, last.alongB)));
        GeometryBuffer a, b;
        replacePath(shape, i, one, a);
        replacePath(shape, i, other, b);
        const bool aValid = one.size() >= 4 && isValidShape(a);
        const bool bValid = other.size() >= 4 && isValidShape(b);
        if (!aValid && !bValid) return false;
        out = (aValid && (!bValid || ops::area(a) >= ops::area(b))) ? std::move(a) : std::move(b);
        return true;
    }
    return false;
}

bool reshapeLine(const GeometryBuffer& shape, const VertexPath& sketch, bool sketchZ, bool sketchM, GeometryBuffer& out)
{
    for (size_t i = 0; i < shape.pathCount(); ++i) {
        const VertexPath line = pathAt(shape, i);
        const std::vector<PathMeeting> meets = pathMeetings(sketch, line);
        if (meets.empty()) continue;
        const double length = pathLength(line);
        VertexPath result;
        if (meets.size() >= 2 && meets.front().alongB != meets.back().alongB) {
            PathMeeting from = meets.front(), to = meets.back();
            if (from.alongB > to.alongB) std::swap(from, to);
            result = subPath(line, 0, from.alongB);
            appendPath(result, sketchBetween(sketch, sketchZ, sketchM, from, to, line));
            appendPath(result, subPath(line, to.alongB, length));
        } else {
            // One meeting: the longer end of the sketch takes the place of
            // the shorter end of the line.
            const PathMeeting& at = meets.front();
            const double sketchLength = pathLength(sketch);
            VertexPath end = at.alongA >= sketchLength - at.alongA ? reversedPath(subPath(sketch, 0, at.alongA))
                                                                    : subPath(sketch, at.alongA, sketchLength);
            if (end.size() < 2 || pathLength(end) <= 0) return false;
            const PathVertex joint = pointAlong(line, at.alongB);
            end.front() = joint;
            for (size_t k = 1; k < end.size(); ++k) {
                if (!sketchZ) end[k].z = joint.z;
                if (!sketchM) end[k].m = joint.m;
            }
            if (at.alongB <= length - at.alongB) {
                result = reversedPath(end);
                appendPath(result, subPath(line, at.alongB, length));
            } else {
                result = subPath(line, 0, at.alongB);
                appendPath(result, end);
            }
        }
        if (result.size() < 2) return false;
        replacePath(shape, i, result, out);
        return true;
    }
    return false;
}

class ReshapeFeatureTask final : public EditTaskBase {
public:
    bool finishSketch(IGeometry* sketch) override
    {
        const auto selected = selectedFeatures();
        if (!sketch || selected.size() != 1) return false;
        const ComPtr<IFeatureLayer> layer = selected.front().layer;
        ComPtr<IFeatureClass> featureClass = editedClassOf(layer.get());
        const int32_t kind = featureClass ? featureClass->geometryKind() : 0;
        if (kind != kGeometryLine && kind != kGeometryPolygon) return false;
        ComPtr<IFeature> feature = featureById(featureClass.get(), selected.front().id);
        GeometryBuffer line, shape;
        if (!feature || !shapeOf(inClassSystem(sketch, featureClass.get()).get(), line) ||
            kindOfGeometry(line.type) != kGeometryLine || !shapeOf(feature->geometry().get(), shape))
            return false;
        const VertexPath path = pathAt(line, 0);
        GeometryBuffer reshaped;
        const bool done = kind == kGeometryPolygon ? reshapeRing(shape, path, line.hasZ, line.hasM, reshaped)
                                                   : reshapeLine(shape, path, line.hasZ, line.hasM, reshaped);
        if (!done) return false;

        return writeShapeChanges(
            {{layer, feature, makeGeometry(std::move(reshaped), classSpatialReference(featureClass.get()).get())}});
    }
};

}  // namespace

ComPtr<IEditTask> makeReshapeFeatureTask()
{
    return ComPtr<IEditTask>(static_cast<IEditTask*>(kv::com::make<ReshapeFeatureTask>().get()));
}

}  // namespace kv::engine
