/*
 * Lengthens or cuts a line at a left click, with the other selected features being edited as
 * boundaries. LineReshapeTool::mouseDown finds the line near the click, gathers the boundary edges
 * and locates the click on the line, then calls the reshape of ExtendTool or TrimTool, which
 * builds a new shape or returns false. Only a shape built that way is stored, inside one edit
 * operation, followed by a refresh.
 */
#include "engine/editing/ExtendTrimTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/editing/PathMeasure.h"
#include "engine/editing/SketchLinework.h"
#include "engine/editing/TaskEditOperations.h"

namespace kv::engine {

namespace {

// The segments of every path of a shape (points have none).
void appendShapeEdges(const GeometryBuffer& shape, EdgeList& edges)
{
    // Coordinates lie flat as x, y pairs, so vertex i starts at 2 * i. Testing i + 1 keeps edges
    // from joining one path to the next.
    for (size_t path = 0; path < shape.pathCount(); ++path)
        for (uint32_t i = shape.pathBegin(path); i + 1 < shape.pathEnd(path); ++i)
            edges.push_back({{shape.xy[2 * i], shape.xy[2 * i + 1]}, {shape.xy[2 * i + 2], shape.xy[2 * i + 3]}});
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
            // The clicked line must not bound itself. Object ids are compared together with the
            // layer, since two layers may use the same id.
            const bool same = kv::com::sameObject(l.layer.get(), found.layer.get()) &&
                              f.feature->oid() == line.feature->oid();
            if (!same) appendShapeEdges(f.shape, edges);
        }
    PathHit hit;
    GeometryBuffer shape;
    // The new shape is computed before the operation begins, so a click that changes nothing opens
    // none.
    if (edges.empty() || !NearestOnPaths(line.shape, p, hit) || !reshape(line.shape, hit, edges, shape)) return;
    TaskEditOperations operations;
    operations.begin(found.layer.get());
    StoreShape(line.feature.get(), std::move(shape), mapSr.get());
    operations.commit();
    target_->refresh();
}

bool ExtendTool::reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges, GeometryBuffer& out)
{
    const uint32_t begin = line.pathBegin(hit.path), end = line.pathEnd(hit.path);
    if (end - begin < 2) return false;
    auto at = [&line](uint32_t i) { return WKSPoint{line.xy[2 * i], line.xy[2 * i + 1]}; };
    // The end nearer the click, and the direction it runs on in.
    const bool atEnd = distanceOf(hit.point, at(end - 1)) <= distanceOf(hit.point, at(begin));
    const uint32_t endIndex = atEnd ? end - 1 : begin;
    const WKSPoint tip = at(endIndex), before = at(atEnd ? endIndex - 1 : endIndex + 1);
    const double dx = tip.x - before.x, dy = tip.y - before.y;
    const double len = std::hypot(dx, dy);
    if (len == 0) return false;
    // The nearest crossing ahead of the tip along the ray.
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [c, d] : edges) {
        double t = 0, u = 0;
        // t counts lengths of the end segment, not map units, because dx and dy are not
        // normalized. With before (0, 0), tip (4, 0) and an edge at x = 10, t is 1.5 and the tip
        // moves to 4 + 1.5 * 4 = 10.
        if (CrossParameters(tip, dx, dy, c, d, t, u) && t > 1e-12 && u >= 0 && u <= 1 && t < best) best = t;
    }
    if (!std::isfinite(best)) return false;
    out = line;
    // The end vertex itself moves, so the vertex count and its Z and M stay as copied.
    out.xy[2 * endIndex] = tip.x + best * dx;
    out.xy[2 * endIndex + 1] = tip.y + best * dy;
    return true;
}

bool TrimTool::reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges, GeometryBuffer& out)
{
    std::vector<VertexPath> paths = pathsOf(line);
    const VertexPath path = paths[hit.path];
    std::vector<double> cuts;
    for (const auto& [c, d] : edges)
        for (const PathMeeting& m : pathMeetings(path, VertexPath{{c.x, c.y}, {d.x, d.y}})) cuts.push_back(m.alongA);
    if (cuts.empty()) return false;
    std::sort(cuts.begin(), cuts.end());
    // The click's distance along the path, on the segment it hit.
    const size_t hitSegment = hit.segment - line.pathBegin(hit.path);
    // On the path (0, 0), (4, 0), (4, 6) a hit at (4, 2) is 2 into segment 1; adding the 4 before
    // it gives 6.
    double at = distanceOf({path[hitSegment].x, path[hitSegment].y}, hit.point);
    for (size_t i = 1; i <= hitSegment; ++i) at += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    const double total = pathLength(path);
    double before = -1, after = -1;
    for (double c : cuts) {
        // Relies on the sorted cuts: the last one below the click and the first one above it win.
        if (c < at) before = c;
        if (c > at && after < 0) after = c;
    }
    // The pieces kept take the path's place, each a part of its own; their
    // ends take Z and M where they lie.
    std::vector<VertexPath> pieces;
    // With length 10 and cuts at 3 and 7, a click at 5 keeps 0 to 3 and 7 to 10; a click at 8
    // keeps only 0 to 7.
    if (before > 0) pieces.push_back(subPath(path, 0, before));
    if (after >= 0 && after < total) pieces.push_back(subPath(path, after, total));
    if (pieces.empty()) return false;
    paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(hit.path));
    paths.insert(paths.begin() + static_cast<std::ptrdiff_t>(hit.path), pieces.begin(), pieces.end());
    linesToBuffer(paths, line.hasZ, line.hasM, out);
    return true;
}

}  // namespace kv::engine
