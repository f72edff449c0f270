/*
 * A press picks one path of a nearby shape, and the drag is then reduced to two distances along
 * that path: from_, fixed at the press, and to_, which follows the cursor. Both the feedback and
 * the release turn these distances into points through trace, so what is drawn is what gets added.
 * tracing_ guards the drag; once it is reset, a release adds nothing.
 */
#include "engine/editing/TraceTool.h"

#include <cmath>

#include "engine/control/MeasureTools.h"
#include "engine/editing/FeatureEdits.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

void TraceTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !editor_ || !target_) return;
    auto t = transformation();
    auto m = map();
    if (!t || !m) return;
    auto mapSr = t->spatialReference();
    const WKSPoint p = t->deviceToMap(x, y);
    const double reach = tolerancePixels() * t->mapUnitsPerPixel();
    kv::com::ComPtr<IGeometry> shape = FeatureShapeNear(m.get(), mapSr.get(), p, reach);
    // The press and its reach are in map units, so the shape must be in the map's system before
    // distances are compared.
    if (shape && mapSr && shape->spatialReference()) shape = shape->project(mapSr.get());
    PathHit hit;
    if (!shape || !geometryToBuffer(shape.get(), shape_) || !NearestOnPaths(shape_, p, hit) || hit.distance > reach)
        return;
    path_ = pathAt(shape_, hit.path);
    from_ = to_ = locateOnPath(path_, hit.point.x, hit.point.y);
    tracing_ = true;
    mouseX_ = x;
    mouseY_ = y;
}

void TraceTool::mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y)
{
    if (!tracing_) {
        EditToolBase::mouseMove(button, shift, x, y);
        return;
    }
    mouseX_ = x;
    mouseY_ = y;
    to_ = measureNear(transformation()->deviceToMap(x, y));
    repaint();
}

void TraceTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !tracing_) return;
    to_ = measureNear(transformation()->deviceToMap(x, y));
    tracing_ = false;
    trace(to_, traced_);
    if (traced_.size() == 2 && to_ == from_) traced_.pop_back();  // a click: the one point
    WKSPoint last;
    const bool hasLast = lastVertex(last);
    for (size_t i = 0; i < traced_.size(); ++i) {
        // The trace begun on the sketch's last vertex does not repeat it.
        if (i == 0 && hasLast && last.x == traced_[0].x && last.y == traced_[0].y) continue;
        addVertex(traced_[i]);
    }
    repaint();
}

double TraceTool::measureNear(const WKSPoint& p) const
{
    // With fewer than two vertices there is nothing to move along, so the position stays at the
    // press.
    return path_.size() < 2 ? from_ : locateOnPath(path_, p.x, p.y);
}

void TraceTool::trace(double to, std::vector<WKSPoint>& out) const
{
    // The path between two distances, in the direction of travel.
    auto piece = [this](double from, double upTo) {
        // subPath is given the smaller distance first; travel against the path's direction is cut
        // that way and then reversed.
        return from <= upTo ? subPath(path_, from, upTo) : reversedPath(subPath(path_, upTo, from));
    };
    const double length = pathLength(path_);
    const bool ring = path_.size() >= 4 && path_.front().x == path_.back().x && path_.front().y == path_.back().y;
    VertexPath traced;
    // On a closed ring of length 100, going from 10 to 90 directly covers 80, more than half. The
    // trace then runs back from 10 to 0 and on from 100 to 90, 20 in all. From 90 to 10 it runs 90
    // to 100, then 0 to 10.
    if (!ring || std::abs(to - from_) <= length / 2) {
        traced = piece(from_, to);
    } else if (to > from_) {
        // Around a ring the shorter way passes its first vertex.
        traced = piece(from_, 0);
        appendPath(traced, piece(length, to));
    } else {
        traced = piece(from_, length);
        appendPath(traced, piece(0, to));
    }
    out.clear();
    for (const PathVertex& v : traced) out.push_back({v.x, v.y});
}

void TraceTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    if (!tracing_) return;
    trace(to_, traced_);
    shown_.clear();
    for (const WKSPoint& p : traced_) shown_ << t->mapToDevice(p.x, p.y);
    painter.setPen(QPen(QColor(0, 0, 200), 3));
    painter.drawPolyline(shown_);
}

}  // namespace kv::engine
