/*
 * Turns clicks and typed values into one new sketch vertex. Each tool's onClick gathers input
 * until it has enough, calls a plain geometry function such as circleCrossings or lineCrossing,
 * and hands the point to addVertex. The two distance tools share CrossingTool, which asks for
 * values, places a lone crossing at once and holds a pair until the next click. Their onClick must
 * therefore try pick before taking the click as new input. resetConstruction brings a tool back to
 * its first step.
 */
#include "engine/editing/PointConstructionTools.h"

#include <cmath>
#include <numbers>

#include "engine/control/SketchValueDialog.h"
#include "platform/framework/UiSeam.h"

namespace kv::engine {

namespace {

const QColor kCrossingColor(0, 0, 200);

void tellConstructionProblem(const char* text, const std::string& caption)
{
    kv::framework::UiSeam::messageBox(QString::fromUtf8(text), QString::fromStdString(caption),
                                      kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION);
}

}  // namespace

std::vector<WKSPoint> circleCrossings(const WKSPoint& c1, double r1, const WKSPoint& c2, double r2)
{
    const double d = distanceOf(c1, c2);
    // No crossing when the centres coincide (even with equal radii), the circles are too far
    // apart, or one lies inside the other.
    if (d == 0 || d > r1 + r2 || d < std::abs(r1 - r2)) return {};
    // Distance from c1 along the centre line to the chord, and half the chord.
    const double a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    // Rounding can push the difference just below zero when the circles touch, and the root would
    // then be NaN.
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    const double ux = (c2.x - c1.x) / d, uy = (c2.y - c1.y) / d;
    const WKSPoint m{c1.x + a * ux, c1.y + a * uy};
    if (h == 0) return {m};
    // The crossing left of the way from c1 to c2 comes first. Centres (0,0) and (6,0) with radii 5
    // give a = 3 and h = 4, so (3,4) and then (3,-4).
    return {{m.x - h * uy, m.y + h * ux}, {m.x + h * uy, m.y - h * ux}};
}

// The line runs both ways from p, so crossings behind it count as well. From (0,0) with direction
// 0 and a circle of radius 5 at (4,3), the foot is (4,0), h is 4, and the crossings are (0,0) and
// (8,0).
std::vector<WKSPoint> lineCircleCrossings(const WKSPoint& p, double direction, const WKSPoint& c, double r)
{
    const double ux = std::cos(direction), uy = std::sin(direction);
    // Foot of the perpendicular from the centre, then half the chord either side.
    const double t = (c.x - p.x) * ux + (c.y - p.y) * uy;
    const WKSPoint foot{p.x + t * ux, p.y + t * uy};
    const double off = distanceOf(foot, c);
    if (off > r) return {};
    const double h = std::sqrt(std::max(0.0, r * r - off * off));
    if (h == 0) return {foot};
    return {{foot.x - h * ux, foot.y - h * uy}, {foot.x + h * ux, foot.y + h * uy}};
}

bool lineCrossing(const WKSPoint& a1, const WKSPoint& b1, const WKSPoint& a2, const WKSPoint& b2, WKSPoint& out)
{
    const double d1x = b1.x - a1.x, d1y = b1.y - a1.y, d2x = b2.x - a2.x, d2y = b2.y - a2.y;
    const double den = d1x * d2y - d1y * d2x;
    const double scale = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
    // den / scale is the sine of the angle between the lines, so the limit does not depend on
    // segment length. A scale of 0 means one segment has no length.
    if (scale == 0 || std::abs(den) <= 1e-12 * scale) return false;
    const double t = ((a2.x - a1.x) * d2y - (a2.y - a1.y) * d2x) / den;
    out = {a1.x + t * d1x, a1.y + t * d1y};
    return true;
}

void MidpointTool::onClick(const WKSPoint& p, int32_t, int32_t)
{
    if (clicks_.empty()) {
        clicks_.push_back(p);
        return;
    }
    // A copy, since clearing the list would leave a reference dangling.
    const WKSPoint a = clicks_[0];
    clicks_.clear();
    addVertex({(a.x + p.x) / 2, (a.y + p.y) / 2});
}

void MidpointTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    drawClicks(painter, t, true);
    if (clicks_.empty() || !cursorValid_) return;
    const WKSPoint& a = clicks_[0];
    const WKSPoint& b = cursorPoint_.point;
    drawMarker(painter, t->mapToDevice((a.x + b.x) / 2, (a.y + b.y) / 2), kCrossingColor);
}

void NearestDistanceTool::onClick(const WKSPoint& p, int32_t x, int32_t y)
{
    WKSPoint a, b, from;
    if (!edgeNear(x, y, a, b)) return;
    // The click picks the segment; its position is the starting point only while the sketch has no
    // vertex.
    if (!lastVertex(from)) from = p;
    addVertex(nearestOnSegment(from, a, b));
}

void IntersectionTool::resetConstruction()
{
    ConstructionTool::resetConstruction();
    hasFirst_ = false;
}

void IntersectionTool::onClick(const WKSPoint&, int32_t x, int32_t y)
{
    WKSPoint a, b;
    // A click that finds no segment changes nothing, so a first segment already chosen stays.
    if (!edgeNear(x, y, a, b)) return;
    if (!hasFirst_) {
        a_ = a;
        b_ = b;
        hasFirst_ = true;
        return;
    }
    // Dropped before the parallel test, so after the message the next click picks a first segment
    // again.
    hasFirst_ = false;
    WKSPoint at;
    if (!lineCrossing(a_, b_, a, b, at)) {
        tellConstructionProblem("The two segments are parallel: they do not cross.", caption());
        return;
    }
    addVertex(at);
}

void IntersectionTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    if (!hasFirst_) return;
    painter.setPen(QPen(kCrossingColor, 3));
    painter.drawLine(t->mapToDevice(a_.x, a_.y), t->mapToDevice(b_.x, b_.y));
}

void CrossingTool::resetConstruction()
{
    ConstructionTool::resetConstruction();
    crossings_.clear();
    values_.clear();
}

// value goes in as the dialog's starting value and comes back as the answer. On cancel the whole
// construction is reset, so callers just return.
bool CrossingTool::ask(const QString& title, const QString& label, double& value)
{
    std::vector<SketchValueField> f{{label, value}};
    if (!AskSketchValues(title, f, window())) {
        resetConstruction();
        return false;
    }
    value = f[0].value;
    return true;
}

void CrossingTool::offer(const std::vector<WKSPoint>& crossings)
{
    // Copied because the reset clears crossings_, which the reference might point to.
    const std::vector<WKSPoint> found = crossings;
    resetConstruction();
    if (found.empty()) {
        tellConstructionProblem("There is no such point: the distances do not meet.", caption());
    } else if (found.size() == 1) {
        addVertex(found[0]);
    } else {
        // Set after the reset, and only with two points, which is why pick may read entries 0 and
        // 1 once the list is not empty.
        crossings_ = found;
    }
}

bool CrossingTool::pick(const WKSPoint& p)
{
    if (crossings_.empty()) return false;
    // Taken by value before the reset empties the list; a tie goes to the first crossing.
    const WKSPoint chosen =
        distanceOf(p, crossings_[0]) <= distanceOf(p, crossings_[1]) ? crossings_[0] : crossings_[1];
    resetConstruction();
    addVertex(chosen);
    return true;
}

void CrossingTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    drawClicks(painter, t, false);
    painter.setBrush(kCrossingColor);
    for (const WKSPoint& c : crossings_) {
        const QPointF d = t->mapToDevice(c.x, c.y);
        painter.drawEllipse(d, 4, 4);
    }
}

void DistanceDistanceTool::onClick(const WKSPoint& p, int32_t, int32_t)
{
    if (pick(p)) return;
    clicks_.push_back(p);
    // The second prompt starts from the first distance. values_ has an entry by then, because a
    // cancelled first prompt drops the click as well.
    double distance = clicks_.size() == 1 ? 0.0 : values_.back();
    if (!ask(QStringLiteral("Distance-Distance"),
             clicks_.size() == 1 ? QStringLiteral("Distance from the first point:")
                                 : QStringLiteral("Distance from the second point:"),
             distance))
        return;
    // A negative entry counts as its size, so the radii are never below zero.
    values_.push_back(std::abs(distance));
    if (clicks_.size() == 2) offer(circleCrossings(clicks_[0], values_[0], clicks_[1], values_[1]));
}

void DirectionDistanceTool::onClick(const WKSPoint& p, int32_t, int32_t)
{
    if (pick(p)) return;
    clicks_.push_back(p);
    double value = 0;
    if (clicks_.size() == 1) {
        if (!ask(QStringLiteral("Direction-Distance"), QStringLiteral("Direction from the first point (degrees):"),
                 value))
            return;
        // Stored in radians for lineCircleCrossings: 90 becomes pi / 2. The later distance is
        // passed on directly and not stored.
        values_.push_back(value * std::numbers::pi / 180.0);
        return;
    }
    if (!ask(QStringLiteral("Direction-Distance"), QStringLiteral("Distance from the second point:"), value)) return;
    offer(lineCircleCrossings(clicks_[0], values_[0], clicks_[1], std::abs(value)));
}

}  // namespace kv::engine
