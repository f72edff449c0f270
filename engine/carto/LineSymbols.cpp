/*
 * Draws polylines with a single Qt pen. Setting or loading width and style only stores them;
 * prepare turns them, the colour and the points-to-pixels scale into the pen, so it has to run
 * before draw. The preview goes through the same draw with a scale of its own.
 */
#include "engine/carto/LineSymbols.h"

#include <cmath>

namespace kv::engine {

void SimpleLineSymbol::setWidth(double v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected too.
    if (!(v >= 0) || !std::isfinite(v))
        throw kv::com::ComError(E_INVALIDARG, ISimpleLineSymbol::iid, "The line width must be 0 or positive.");
    width_ = v;
    dirty_ = true;
}

void SimpleLineSymbol::setStyle(int32_t s)
{
    if (s < kLineSolid || s > kLineNone)
        throw kv::com::ComError(E_INVALIDARG, ISimpleLineSymbol::iid, "Unknown line style " + std::to_string(s));
    style_ = s;
    dirty_ = true;
}

void SimpleLineSymbol::prepare()
{
    if (style_ == kLineNone || color_ == kNoColor) {
        pen_ = QPen(Qt::NoPen);
        return;
    }
    // Indexed by style_, so the order must follow the style constants; kLineNone has no entry and
    // has returned above.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    // Width 0 is a cosmetic one-pixel line.
    pen_ = QPen(qcolor(color_), width_ * ptpx_ < 1.0 ? 0.0 : width_ * ptpx_, styles[style_]);
    pen_.setCapStyle(Qt::RoundCap);
    pen_.setJoinStyle(Qt::RoundJoin);
}

void SimpleLineSymbol::draw(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    if (!painter_ || pen_.style() == Qt::NoPen) return;
    painter_->setPen(pen_);
    painter_->setBrush(Qt::NoBrush);
    for (int32_t i = 0; i < parts; ++i) {
        if (counts[i] >= 2) painter_->drawPolyline(pts, counts[i]);
        // Skipped parts advance the pointer too, or the next part would start at the wrong point.
        pts += counts[i];
    }
}

void SimpleLineSymbol::drawPreview(QPainter* p, const QRectF& rect)
{
    if (!p || rect.isEmpty()) return;
    // Keeps the line within half the swatch height: width 6 in a height of 10 gives 10 / 12 =
    // 0.83, a 5 pixel line.
    const double ptpx = width_ > 0 ? std::min(96.0 / 72.0, rect.height() / (width_ * 2)) : 1;
    withPainter(p, ptpx, [&] {
        p->setClipRect(rect, Qt::IntersectClip);
        const double y = rect.center().y();
        const double inset = std::min(rect.width() / 4, 3.0 + width_ * ptpx);
        const QPointF line[2] = {{rect.left() + inset, y}, {rect.right() - inset, y}};
        const int32_t two = 2;
        draw(line, &two, 1);
    });
}

void SimpleLineSymbol::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "width", width_);
    e.append_attribute("style") = style_;
}

void SimpleLineSymbol::loadProps(pugi::xml_node e)
{
    const double w = cartoxml::readDouble(e, "width", width_);
    const int32_t s = cartoxml::readInt(e, "style", style_);
    if (w < 0) cartoxml::fail("<" + std::string(e.name()) + ">: line width must not be negative.");
    if (s < kLineSolid || s > kLineNone)
        cartoxml::fail("<" + std::string(e.name()) + ">: unknown line style " + std::to_string(s) + ".");
    width_ = w;
    style_ = s;
}

}  // namespace kv::engine
