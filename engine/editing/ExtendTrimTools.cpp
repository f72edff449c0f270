#include "engine/editing/ExtendTrimTools.h"

#include <cmath>
#include <limits>

#include "engine/editing/PathMeasure.h"

namespace kv::engine {

namespace {

// The segments of every path of a shape (points have none).
void appendShapeEdges(const GeometryBuffer& shape, EdgeList& edges)
{
    for (size_t path = 0; path < shape.pathCount(); ++path)
        for (uint32_t i = shape.pathBegin(path); i + 1 < shape.pathEnd(path); ++i)
            edges.push_back({{shape.xy[2 * i], shape.xy[2 * i + 1]}, {shape.xy[2 * i + 2], shape.xy[2 * i + 3]}});
}

// A copy of line whose path is replaced by the pieces (each a path of its own).
// Vertices with a source index keep its Z and M; others take them at their position.
void rebuildLine(const GeometryBuffer& line, size_t path, const std::vector<std::vector<WKSPoint>>& pieces,
                 const std::vector<std::vector<int64_t>>& sources, const std::vector<std::vector<double>>& measures,
                 GeometryBuffer& out)
{
    out.clear();
    out.hasZ = line.hasZ;
    out.hasM = line.hasM;
    const PathView view{&line, path};
    auto copyWholePath = [&](size_t p) {
        out.startPart(GeometryType::LineString);
        for (uint32_t i = line.pathBegin(p); i < line.pathEnd(p); ++i)
            out.addVertex(line.xy[2 * i], line.xy[2 * i + 1], line.hasZ ? line.z[i] : 0.0, line.hasM ? line.m[i] : 0.0);
        out.endPath();
    };
    for (size_t p = 0; p < path; ++p) copyWholePath(p);
    for (size_t k = 0; k < pieces.size(); ++k) {
        out.startPart(GeometryType::LineString);
        for (size_t i = 0; i < pieces[k].size(); ++i) {
            const int64_t s = sources[k][i];
            double z = 0, m = 0;
            if (s >= 0) {
                z = line.hasZ ? line.z[size_t(s)] : 0.0;
                m = line.hasM ? line.m[size_t(s)] : 0.0;
            } else {
                z = line.hasZ ? view.valueAt(measures[k][i == 0 ? 0 : 1], line.z) : 0.0;
                m = line.hasM ? view.valueAt(measures[k][i == 0 ? 0 : 1], line.m) : 0.0;
            }
            out.addVertex(pieces[k][i].x, pieces[k][i].y, z, m);
        }
        out.endPath();
    }
    for (size_t p = path + 1; p < line.pathCount(); ++p) copyWholePath(p);
    out.finish();
    out.type = out.partCount() > 1 ? GeometryType::MultiLineString : GeometryType::LineString;
}

}  // namespace

void LineReshapeTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !target_) return;
    auto t = transformation();
    auto m = map();
    if (!t || !m) return;
    auto mapSr = t->spatialReference();
    const WKSPoint p = t->deviceToMap(x, y);
    EditedLayer found;
    if (!EditedLineNear(m.get(), mapSr.get(), p, tolerancePixels() * t->mapUnitsPerPixel(), false, found)) return;
    const EditedFeature& line = found.features.front();
    EdgeList edges;
    for (const EditedLayer& l : SelectedEditedFeatures(m.get(), mapSr.get()))
        for (const EditedFeature& f : l.features) {
            const bool same = kv::com::sameObject(l.layer.get(), found.layer.get()) &&
                              f.feature->oid() == line.feature->oid();
            if (!same) appendShapeEdges(f.shape, edges);
        }
    PathHit hit;
    GeometryBuffer shape;
    if (edges.empty() || !NearestOnPaths(line.shape, p, hit) || !reshape(line.shape, hit, edges, shape)) return;
    InEditOperation(found.layer.get(), [&] { StoreShape(line.feature.get(), std::move(shape), mapSr.get()); });
    target_->refresh();
}

bool ExtendTool::reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges, GeometryBuffer& out)
{
    const PathView view{&line, hit.path};
    if (view.end() - view.begin() < 2) return false;
    // The end nearer the click, and the direction it runs on in.
    const bool atEnd = distanceOf(hit.point, view.at(view.end() - 1)) <= distanceOf(hit.point, view.at(view.begin()));
    const uint32_t endIndex = atEnd ? view.end() - 1 : view.begin();
    const WKSPoint tip = view.at(endIndex), before = view.at(atEnd ? endIndex - 1 : endIndex + 1);
    const double dx = tip.x - before.x, dy = tip.y - before.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return false;
    // The nearest crossing ahead of the tip along the ray.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [c, d] : edges) {
        double t = 0, u = 0;
        if (CrossParameters(tip, dx, dy, c, d, t, u) && t > 1e-12 && u >= 0 && u <= 1 && t < best) best = t;
    }
    if (!std::isfinite(best)) return false;
    out = line;
    out.xy[2 * endIndex] = tip.x + best * dx;
    out.xy[2 * endIndex + 1] = tip.y + best * dy;
    return true;
}

bool TrimTool::reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges, GeometryBuffer& out)
{
    const PathView view{&line, hit.path};
    const std::vector<double> cuts = view.crossings(edges);
    if (cuts.empty()) return false;
    const double at = view.measureOf(hit.segment, hit.point);
    const double total = view.length();
    double before = -1, after = -1;
    for (double c : cuts) {
        if (c < at) before = c;
        if (c > at && after < 0) after = c;
    }
    std::vector<std::vector<WKSPoint>> pieces;
    std::vector<std::vector<int64_t>> sources;
    std::vector<std::vector<double>> measures;
    auto keep = [&](double from, double to) {
        if (to - from <= 0) return;
        pieces.emplace_back();
        sources.emplace_back();
        view.piece(from, to, pieces.back(), &sources.back());
        measures.push_back({from, to});
    };
    if (before >= 0) keep(0, before);
    if (after >= 0) keep(after, total);
    if (pieces.empty()) return false;
    rebuildLine(line, hit.path, pieces, sources, measures, out);
    return true;
}

}  // namespace kv::engine
