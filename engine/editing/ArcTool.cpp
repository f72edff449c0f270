/*
 * Builds a circular arc from the sketch's last vertex through one clicked point to a second, and
 * adds it to the sketch as a run of vertices. onClick keeps the through point in clicks_ until the
 * next click completes the arc. drawFeedback runs the same arcVertices with the cursor as the end,
 * so preview and result share one computation.
 */
#include "engine/editing/ArcTool.h"

#include <cmath>
#include <numbers>

namespace kv::engine {

void ArcTool::arcVertices(const WKSPoint& a, const WKSPoint& b, const WKSPoint& c, std::vector<WKSPoint>& out)
{
    out.clear();
    // Centre of the circle through the three points.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double span = std::max({distanceOf(a, b), distanceOf(b, c), distanceOf(a, c)});
    // d is four times the signed area of the triangle, so measuring it against span squared makes
    // the straight-line test independent of scale. It also keeps a zero divisor out of the centre
    // formula below.
    if (span == 0 || std::abs(d) <= 1e-12 * span * span) {
        out.push_back(c);
        return;
    }
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const WKSPoint centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                          (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    const double r = distanceOf(centre, a);
    constexpr double kDeg = std::numbers::pi / 180.0;
    auto degreesAt = [&](const WKSPoint& p) { return std::atan2(p.y - centre.y, p.x - centre.x) / kDeg; };
    const double start = degreesAt(a);
    // Counter-clockwise angles from a; the arc runs that way when b comes before c.
    auto ccw = [&](const WKSPoint& p) {
        double s = degreesAt(p) - start;
        while (s < 0) s += 360.0;
        while (s >= 360.0) s -= 360.0;
        return s;
    };
    const double toB = ccw(b), toC = ccw(c);
    // With a at 0 degrees, b at 270 and c at 180, b comes after c, so the arc runs clockwise
    // through 360 - 180 = 180 degrees and ends at -180.
    const bool counterClockwise = toB < toC;
    const double sweep = counterClockwise ? toC : 360.0 - toC;
    const double end = counterClockwise ? start + sweep : start - sweep;
    if (counterClockwise) {
        // Whole degrees strictly between the ends: 10.4 to 13.2 gives 11, 12 and 13. A start at
        // exactly 10 begins at 11, so a is not repeated.
        for (double deg = std::floor(start) + 1; deg < end; deg += 1)
            out.push_back({centre.x + r * std::cos(deg * kDeg), centre.y + r * std::sin(deg * kDeg)});
    } else {
        for (double deg = std::ceil(start) - 1; deg > end; deg -= 1)
            out.push_back({centre.x + r * std::cos(deg * kDeg), centre.y + r * std::sin(deg * kDeg)});
    }
    out.push_back(c);
}

void ArcTool::onClick(const WKSPoint& p, int32_t, int32_t)
{
    if (clicks_.empty()) {
        WKSPoint last;
        if (!lastVertex(last)) {
            // Nothing to start from: the click is the arc's start.
            addVertex(p);
            return;
        }
        clicks_.push_back(p);
        return;
    }
    WKSPoint start;
    // The sketch can have lost its last vertex since the through point was clicked; the
    // construction is then dropped.
    if (!lastVertex(start)) {
        resetConstruction();
        return;
    }
    const WKSPoint through = clicks_[0];
    clicks_.clear();
    arcVertices(start, through, p, arc_);
    for (const WKSPoint& v : arc_) addVertex(v);
}

void ArcTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    drawClicks(painter, t, false);
    WKSPoint start;
    if (clicks_.empty() || !cursorValid_ || !lastVertex(start)) return;
    arcVertices(start, clicks_[0], cursorPoint_.point, arc_);
    QPolygonF shown;
    shown << t->mapToDevice(start.x, start.y);
    for (const WKSPoint& v : arc_) shown << t->mapToDevice(v.x, v.y);
    painter.setPen(QPen(QColor(0, 0, 200), 1, Qt::DashLine));
    painter.drawPolyline(shown);
}

}  // namespace kv::engine
