/*
 * Holds the plane geometry and handle drawing that elements share, as free functions without
 * state. Coordinates come as flat x, y pairs, so n counts vertices and the array holds 2 * n
 * numbers. The y axis points up, so maxy is the top of a box. Empty envelopes are accepted by the
 * bounds and handle functions and mean that there is nothing to cover, hit or draw.
 */
#include "engine/elements/ElementShapes.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "engine/elements/IElements.h"

namespace kv::engine::elements {

WKSEnvelope boundsOf(const double* xy, size_t n)
{
    // Counts on a new envelope being empty: the first vertex replaces it, and with n = 0 it is
    // returned as it is.
    WKSEnvelope e;
    for (size_t i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (e.isEmpty()) {
            e = {x, y, x, y};
        } else {
            e.minx = std::min(e.minx, x);
            e.maxx = std::max(e.maxx, x);
            e.miny = std::min(e.miny, y);
            e.maxy = std::max(e.maxy, y);
        }
    }
    return e;
}

WKSEnvelope boundsOf(const std::vector<WKSPoint>& points)
{
    // Valid only while WKSPoint is exactly two doubles, x then y, without padding.
    return boundsOf(reinterpret_cast<const double*>(points.data()), points.size());
}

void unite(WKSEnvelope& a, const WKSEnvelope& b)
{
    if (b.isEmpty()) return;
    if (a.isEmpty()) {
        a = b;
        return;
    }
    a.minx = std::min(a.minx, b.minx);
    a.miny = std::min(a.miny, b.miny);
    a.maxx = std::max(a.maxx, b.maxx);
    a.maxy = std::max(a.maxy, b.maxy);
}

// Points on the edge count as inside, and tol widens the box on all four sides.
bool contains(const WKSEnvelope& e, double x, double y, double tol)
{
    return !e.isEmpty() && x >= e.minx - tol && x <= e.maxx + tol && y >= e.miny - tol && y <= e.maxy + tol;
}

bool insideRing(const double* xy, size_t n, double x, double y)
{
    bool in = false;
    // Starting j at the last vertex closes the ring, so the first point need not be repeated.
    for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // An edge counts only if its ends lie on different sides of y, which also rules out a
        // division by zero on level edges. In a square from 0 to 4, the point (2, 2) has only the
        // edge at x = 4 to its right: one crossing, so inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

double distanceToPolyline(const double* xy, size_t n, double x, double y)
{
    // Without vertices the result stays infinite, so no tolerance test can succeed.
    double best = INFINITY;
    if (n == 1) return std::hypot(xy[0] - x, xy[1] - y);
    for (size_t i = 1; i < n; ++i) {
        const double ax = xy[2 * i - 2], ay = xy[2 * i - 1], bx = xy[2 * i], by = xy[2 * i + 1];
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        // t is the nearest place along the segment, and a segment of zero length uses its start.
        // From (0, 0) to (10, 0), the point (12, 0) gives t = 1.2, clamped to 1, so the distance
        // is 2.
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
    return best;
}

std::array<WKSPoint, 8> handlePoints(const WKSEnvelope& e)
{
    const double cx = (e.minx + e.maxx) / 2, cy = (e.miny + e.maxy) / 2;
    return {{{e.minx, e.maxy}, {cx, e.maxy}, {e.maxx, e.maxy}, {e.maxx, cy}, {e.maxx, e.miny}, {cx, e.miny}, {e.minx, e.miny}, {e.minx, cy}}};
}

int hitHandle(const WKSEnvelope& e, double x, double y, double tol)
{
    if (e.isEmpty()) return -1;
    const auto pts = handlePoints(e);
    // The reach is a square, not a circle. Where handles of a small box overlap, the lowest index
    // wins.
    for (int i = 0; i < 8; ++i)
        if (std::abs(pts[i].x - x) <= tol && std::abs(pts[i].y - y) <= tol) return kHitHandle + i;
    return -1;
}

void drawHandles(IDisplay* display, const WKSEnvelope& e)
{
    QPainter* p = display ? display->painter() : nullptr;
    if (!p || e.isEmpty()) return;
    auto t = display->transformation();
    p->save();
    p->setPen(QPen(QColor(0, 120, 215), 1));
    p->setBrush(Qt::white);
    for (const WKSPoint& h : handlePoints(e)) {
        const QPointF d = t->mapToDevice(h.x, h.y);
        // Sized in device units, so handles stay 6 wide at every zoom.
        p->drawRect(QRectF(d.x() - 3, d.y() - 3, 6, 6));
    }
    p->restore();
}

QTransform boxToBox(const WKSEnvelope& from, const WKSEnvelope& to)
{
    const double fw = from.maxx - from.minx, fh = from.maxy - from.miny;
    // Going from 0..10 to 20..40 gives a scale of 2 and an offset of 20, so x = 5 lands on 30.
    const double sx = fw > 0 ? (to.maxx - to.minx) / fw : 1;
    const double sy = fh > 0 ? (to.maxy - to.miny) / fh : 1;
    // x' = (x - from.minx) * sx + to.minx
    return QTransform(sx, 0, 0, sy, to.minx - from.minx * sx, to.miny - from.miny * sy);
}

void transformPoints(const QTransform& t, double* xy, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const QPointF q = t.map(QPointF(xy[2 * i], xy[2 * i + 1]));
        xy[2 * i] = q.x();
        xy[2 * i + 1] = q.y();
    }
}

double rotationOf(const QTransform& t)
{
    // Undoes the sign flip of a left-right mirror before the angle is taken; a plain scale of (-1,
    // 1) gives 0 degrees instead of 180.
    const double sign = mirrors(t) ? -1 : 1;
    return std::atan2(t.m12(), t.m11() * sign) * 180.0 / M_PI;
}

bool mirrors(const QTransform& t)
{
    // A negative determinant means that the transform reverses orientation.
    return t.m11() * t.m22() - t.m12() * t.m21() < 0;
}

}  // namespace kv::engine::elements
