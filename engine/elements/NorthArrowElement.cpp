#include "engine/elements/NorthArrowElement.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace kv::engine {

namespace {

// The largest size a north arrow is stored with, in points (3.5 m): larger
// ones would never be read back.
constexpr double kMaxNorthArrowPoints = 10000;

}  // namespace

void NorthArrowElement::setSize(double points)
{
    if (!(points > 0) || !std::isfinite(points))
        throw kv::com::ComError(E_INVALIDARG, IMarkerSize::iid, "The size must be a positive number.");
    // An arrow made for the largest pages keeps the largest stored size.
    size_ = std::min(points, kMaxNorthArrowPoints);
    if (marker_) marker_->setSize(size_);
    dirty_ = true;
}

void NorthArrowElement::setMarker(IMarkerSymbol* marker)
{
    marker_ = marker;
    dirty_ = true;
}

void NorthArrowElement::draw(IDisplay* display, ICancelTracker*)
{
    QPainter* painter = display ? display->painter() : nullptr;
    if (!painter) return;
    drawBackground(display);
    const QRectF device = elements::deviceBox(display, box_);
    if (device.width() < 2 || device.height() < 2) return;
    if (marker_) {
        const QPointF centre = device.center();
        const int32_t one = 1;
        marker_->setupDraw(display);
        marker_->draw(&centre, &one, 1);
        marker_->resetDraw();
        return;
    }
    const double pixelsPerUnit = device.height() / (box_.maxy - box_.miny);
    // The arrow's height in pixels: its size, no more than the box allows.
    const double h = std::min(size_ * 25.4 / 72.0 * pixelsPerUnit, std::min(device.height(), device.width() * 2));
    const double w = h / 2;
    const QPointF c = device.center();
    const double top = c.y() - h / 2;
    const double letter = h * 0.3;  // the "N" takes the top part
    const double tip = top + letter, bottom = top + h;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double pen = std::max(1.0, h / 60);
    painter->setPen(QPen(Qt::black, pen, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    // Two halves: the left one black, the right one white, as on a compass.
    QPainterPath left, right;
    const QPointF apex(c.x(), tip), foot(c.x(), bottom - (bottom - tip) * 0.25);
    left.moveTo(apex);
    left.lineTo(c.x() - w / 2, bottom);
    left.lineTo(foot);
    left.closeSubpath();
    right.moveTo(apex);
    right.lineTo(c.x() + w / 2, bottom);
    right.lineTo(foot);
    right.closeSubpath();
    painter->setBrush(Qt::black);
    painter->drawPath(left);
    painter->setBrush(Qt::white);
    painter->drawPath(right);
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(std::max(1, int(letter * 0.9)));
    painter->setFont(font);
    painter->drawText(QRectF(c.x() - w, top, 2 * w, letter), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("N"));
    painter->restore();
}

void NorthArrowElement::saveSurround(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "size", size_);
    if (marker_) cartoxml::saveChild(e, "Marker", marker_.get());
}

void NorthArrowElement::loadSurround(pugi::xml_node e)
{
    const double size = cartoxml::readDouble(e, "size", 72);
    if (!(size > 0) || !std::isfinite(size) || size > kMaxNorthArrowPoints) cartoxml::fail("A north arrow's size is out of range.");
    kv::com::ComPtr<IMarkerSymbol> marker = cartoxml::loadChildAs<IMarkerSymbol>(e, "Marker");
    size_ = size;
    marker_ = marker;
}

}  // namespace kv::engine
