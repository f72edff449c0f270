/*
 * Turns clicks into rings of sketch vertices: three clicks make a rectangle, two a circle
 * approximated by kVertices points. Both tools gather points in clicks_, empty it once the last
 * click arrives, and call startOwnPart before the ring goes to the editor. In between,
 * drawFeedback outlines the pending shape from the same clicks and the cursor.
 */
#include "engine/editing/ShapeTools.h"

#include <cmath>
#include <numbers>

namespace kv::engine {

namespace {

// Puts a ring into the sketch: the corners, closed for a line sketch.
void addShapeRing(IGeometryEditTool* editor, bool polygon, const WKSPoint* ring, int n)
{
    for (int i = 0; i < n; ++i) editor->insertVertex(-1, -1, {ring[i].x, ring[i].y, 0, 0});
    if (!polygon) editor->insertVertex(-1, -1, {ring[0].x, ring[0].y, 0, 0});
}

// Steps round from the angle of the clicked point, so that point is vertex 0. It is copied rather
// than computed, which keeps rounding in cos and sin from shifting it.
void circleRingPoints(const WKSPoint& centre, const WKSPoint& on, WKSPoint* out, int n)
{
    const double r = std::hypot(on.x - centre.x, on.y - centre.y);
    const double start = std::atan2(on.y - centre.y, on.x - centre.x);
    for (int i = 0; i < n; ++i) {
        const double a = start + 2 * std::numbers::pi * i / n;
        out[i] = i == 0 ? on : WKSPoint{centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    }
}

}  // namespace

void RectangleTool::corners(const WKSPoint& a, const WKSPoint& b, const WKSPoint& c, WKSPoint out[4])
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::hypot(dx, dy);
    // Unit normal of the side and the signed reach of c across it.
    const double nx = len > 0 ? -dy / len : 0.0, ny = len > 0 ? dx / len : 1.0;
    // Only the distance of c across side ab counts, and its sign picks the side. With a (0,0), b
    // (4,0), c (1,3) the normal is (0,1) and w is 3, giving corners (4,3) and (0,3); c at (1,-3)
    // gives w = -3.
    const double w = (c.x - a.x) * nx + (c.y - a.y) * ny;
    out[0] = a;
    out[1] = b;
    out[2] = {b.x + w * nx, b.y + w * ny};
    out[3] = {a.x + w * nx, a.y + w * ny};
}

void RectangleTool::onClick(const WKSPoint& p, int32_t, int32_t)
{
    // A repeat of the last point is ignored, so a double click cannot use up a corner.
    if (!clicks_.empty() && p.x == clicks_.back().x && p.y == clicks_.back().y) return;
    clicks_.push_back(p);
    if (clicks_.size() < 3) return;
    WKSPoint ring[4];
    corners(clicks_[0], clicks_[1], clicks_[2], ring);
    clicks_.clear();
    startOwnPart();
    addShapeRing(editor_.get(), polygonSketch(), ring, 4);
}

void RectangleTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    drawClicks(painter, t, clicks_.size() == 1);
    if (clicks_.size() != 2 || !cursorValid_) return;
    WKSPoint ring[4];
    corners(clicks_[0], clicks_[1], cursorPoint_.point, ring);
    QPolygonF shown;
    for (const WKSPoint& c : ring) shown << t->mapToDevice(c.x, c.y);
    painter.setPen(QPen(QColor(0, 0, 200), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(shown);
}

void CircleTool::onClick(const WKSPoint& p, int32_t, int32_t)
{
    if (clicks_.empty()) {
        clicks_.push_back(p);
        return;
    }
    const WKSPoint centre = clicks_[0];
    clicks_.clear();
    // A zero radius makes no ring, and since the centre is already dropped, the next click sets a
    // new one.
    if (p.x == centre.x && p.y == centre.y) return;
    WKSPoint ring[kVertices];
    circleRingPoints(centre, p, ring, kVertices);
    startOwnPart();
    addShapeRing(editor_.get(), polygonSketch(), ring, kVertices);
}

void CircleTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    drawClicks(painter, t, true);
    if (clicks_.empty() || !cursorValid_) return;
    const QPointF c = t->mapToDevice(clicks_[0].x, clicks_[0].y);
    const QPointF e = t->mapToDevice(cursorPoint_.point.x, cursorPoint_.point.y);
    // The radius is measured after mapping, because drawEllipse works in the painter's units, not
    // the map's.
    const double r = std::hypot(e.x() - c.x(), e.y() - c.y());
    painter.setPen(QPen(QColor(0, 0, 200), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r, r);
}

}  // namespace kv::engine
