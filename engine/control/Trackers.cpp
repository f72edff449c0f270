/*
 * Turns mouse input into geometry in map units. begin() must come first, as it stores the display
 * that toMap() converts with. Moves then update the current point in device pixels, and the
 * feedback is drawn from those same pixels while tracking is on. A release ends a drag tracker and
 * a double click ends a path; both clear the tracking flag and store what finish() builds as the
 * result.
 */
#include "engine/control/Trackers.h"

#include <cmath>

#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {
constexpr int kCircleSteps = 72;
const QColor kBandColor(0, 0, 0);
}  // namespace

void TrackerBase::begin(IDisplay* display, int32_t, int32_t, int32_t x, int32_t y)
{
    if (!display) throw kv::com::ComError(E_POINTER, IMouseHandler::iid, "A tracker needs a display.");
    display_ = display;
    start_ = current_ = QPoint(x, y);
    result_ = nullptr;
    tracking_ = true;
}

void TrackerBase::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    if (tracking_) current_ = QPoint(x, y);
}

void TrackerBase::mouseUp(int32_t, int32_t, int32_t x, int32_t y)
{
    // A release that comes after cancel() is ignored, so the null result it left stands.
    if (!tracking_) return;
    current_ = QPoint(x, y);
    tracking_ = false;
    result_ = finish();
}

void TrackerBase::cancel()
{
    tracking_ = false;
    result_ = nullptr;
}

WKSPoint TrackerBase::toMap(QPoint p) const { return display_->transformation()->deviceToMap(p.x(), p.y()); }

kv::com::ComPtr<IGeometry> EnvelopeTracker::finish()
{
    const WKSPoint a = toMap(start_), b = toMap(current_);
    // Sorting the corners lets the drag run in any direction, also where y grows downwards on the
    // device but upwards on the map.
    return makeEnvelope(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void EnvelopeTracker::drawFeedback(QPainter* p)
{
    if (!tracking_) return;
    p->save();
    p->setPen(QPen(kBandColor, 1, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRect(start_, current_).normalized());
    p->restore();
}

kv::com::ComPtr<IGeometry> PanTracker::finish()
{
    // The map moves with the mouse: the new centre is the old one moved back.
    auto t = display_->transformation();
    const WKSPoint c = t->centre();
    const WKSPoint a = toMap(start_), b = toMap(current_);
    // With the centre at (100, 50), a drag from map point (10, 10) to (30, 10) gives (80, 50): the
    // content moves right, so the centre moves left.
    return makePoint(c.x - (b.x - a.x), c.y - (b.y - a.y));
}

kv::com::ComPtr<IGeometry> CircleTracker::finish()
{
    const WKSPoint c = toMap(start_), e = toMap(current_);
    const double r = std::hypot(e.x - c.x, e.y - c.y);
    GeometryBuffer buf;
    buf.type = GeometryType::Polygon;
    buf.startPart(GeometryType::Polygon);
    for (int i = 0; i <= kCircleSteps; ++i) {
        // The modulo brings step 72 back to angle 0, so the last of the 73 vertices equals the
        // first exactly and rounding cannot leave the ring open. The steps are 5 degrees apart.
        const double a = 2 * M_PI * (i % kCircleSteps) / kCircleSteps;
        buf.addVertex(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    buf.endPath();
    buf.finish();
    return makeGeometry(std::move(buf));
}

void CircleTracker::drawFeedback(QPainter* p)
{
    if (!tracking_) return;
    const double r = std::hypot(current_.x() - start_.x(), current_.y() - start_.y());
    p->save();
    p->setPen(QPen(kBandColor, 1, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(QPointF(start_), r, r);
    p->restore();
}

void PathTracker::begin(IDisplay* display, int32_t button, int32_t shift, int32_t x, int32_t y)
{
    TrackerBase::begin(display, button, shift, x, y);
    points_ = {QPoint(x, y)};
}

void PathTracker::mouseDown(int32_t, int32_t, int32_t x, int32_t y)
{
    if (!tracking_) return;
    // A press on the pixel of the last point adds no vertex, so repeated clicks in one place leave
    // no zero-length segment.
    if (points_.empty() || points_.back() != QPoint(x, y)) points_.push_back(QPoint(x, y));
    current_ = QPoint(x, y);
}

void PathTracker::doubleClick()
{
    if (!tracking_) return;
    tracking_ = false;
    result_ = finish();
}

kv::com::ComPtr<IGeometry> PathTracker::finish()
{
    // Too few points for a polygon or a line give a null result, though tracking has ended all the
    // same.
    const size_t need = closed_ ? 3 : 2;
    if (points_.size() < need) return {};
    std::vector<WKSPoint> map;
    map.reserve(points_.size());
    for (const QPoint& p : points_) map.push_back(toMap(p));
    return makePath(map, closed_);
}

void PathTracker::drawFeedback(QPainter* p)
{
    if (!tracking_ || points_.empty()) return;
    p->save();
    p->setPen(QPen(kBandColor, 1, Qt::DashLine));
    QPolygon poly(static_cast<int>(points_.size()));
    for (size_t i = 0; i < points_.size(); ++i) poly[static_cast<int>(i)] = points_[i];
    // The last segment follows the mouse and is feedback only; finish() uses the clicked points
    // alone.
    poly << current_;
    if (closed_) poly << points_.front();
    p->drawPolyline(poly);
    p->restore();
}

}  // namespace kv::engine
