/*
 * Paints areas made of one or more rings, with a plain brush or with hatching, and their outlines.
 * Drawing happens between setupDraw and resetDraw, which also set up and reset the line symbols
 * used. RingPainter does the ring work for both symbols: it fills and outlines in one call where
 * it can, and cuts very large areas into bands so that a cancel request is noticed midway. Rings
 * are filled by the odd-even rule, so a ring inside another is a hole whatever its direction.
 */
#include "engine/carto/FillSymbols.h"

#include <cmath>

#include "engine/carto/PreviewDisplay.h"

namespace kv::engine {

namespace {
// Gives null for an outline that has to draw itself; otherwise its pen alone is enough.
SimpleLineSymbol* asPlain(ILineSymbol* line)
{
    auto* s = dynamic_cast<SimpleLineSymbol*>(line);
    return s && s->isPlain() ? s : nullptr;
}

kv::com::ComPtr<ILineSymbol> defaultOutline()
{
    auto l = kv::com::make<SimpleLineSymbol>();
    l->setColor(0x000000);
    l->setWidth(0.4);
    return kv::com::ComPtr<ILineSymbol>(static_cast<ILineSymbol*>(static_cast<ISimpleLineSymbol*>(l.get())));
}
}  // namespace

// Returns false only when the tracker asks to stop, and the area may then be partly painted. The
// fill always comes before the outline, so that the line lies on top.
bool RingPainter::fill(QPainter* p, const QBrush& brush, ILineSymbol* outline, SimpleLineSymbol* plainOutline,
                       const QPointF* pts, const int32_t* counts, int32_t parts, ICancelTracker* tracker)
{
    if (parts <= 0) return true;
    // A solid outline is drawn with the fill in the same call.
    const bool together = plainOutline || !outline;
    const QPen pen = plainOutline ? plainOutline->pen() : QPen(Qt::NoPen);
    bool banded = false;
    if (tracker && brush.style() != Qt::NoBrush) {
        if (!fillInBands(p, brush, pts, counts, parts, tracker, banded)) return false;
        if (banded) {
            if (!tracker->continueDrawing()) return false;
            if (!together) {
                outline->draw(pts, counts, parts);
            } else if (pen.style() != Qt::NoPen) {
                // The outline runs along the whole rings, not the bands, whose cut edges would
                // otherwise be stroked across the area.
                p->setPen(pen);
                p->setBrush(Qt::NoBrush);
                if (parts == 1)
                    p->drawPolygon(pts, counts[0], Qt::OddEvenFill);
                else
                    p->drawPath(path(pts, counts, parts));
            }
            return true;
        }
    }
    if (parts == 1 && together) {
        p->setPen(pen);
        p->setBrush(brush);
        p->drawPolygon(pts, counts[0], Qt::OddEvenFill);
        return true;
    }
    // With an outline that draws itself and no brush there is nothing to fill, so building the
    // path is spared.
    if (together || brush.style() != Qt::NoBrush) {
        p->setPen(together ? pen : QPen(Qt::NoPen));
        p->setBrush(brush);
        p->drawPath(path(pts, counts, parts));
    }
    if (!together) outline->draw(pts, counts, parts);
    return true;
}

// Two results: done tells whether the fill was handled here, the return value whether to go on.
// True with done false means the caller must fill in the ordinary way.
bool RingPainter::fillInBands(QPainter* p, const QBrush& brush, const QPointF* pts, const int32_t* counts,
                              int32_t parts, ICancelTracker* tracker, bool& done)
{
    done = false;
    qsizetype total = 0;
    for (int32_t i = 0; i < parts; ++i) total += counts[i];
    if (total < kBandedVertices) return true;
    // Bands are whole rows of pixels, cut by an exact rectangle: only under
    // a whole-pixel shift of the painter.
    const QTransform& t = p->transform();
    // Anything beyond a translation, or a shift such as 0.5, would put band edges inside pixels.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return true;
    bands_.set(pts, counts, parts);
    const QRectF box = bands_.bounds();
    // Rounded outward with a spare pixel. A box from 10.3 to 500.2 gives rows 10 to 502, the end
    // excluded; one from 20.7 to 99.1 gives left 19 and width 83.
    const int top = static_cast<int>(std::floor(box.top())), bottom = static_cast<int>(std::ceil(box.bottom())) + 1;
    if (bottom - top <= 2 * kBandRows) return true;
    const int left = static_cast<int>(std::floor(box.left())) - 1;
    const int width = static_cast<int>(std::ceil(box.right())) + 2 - left;
    done = true;
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    bool going = true;
    for (int y = top; y < bottom && going; y += kBandRows) {
        bands_.makeBand(y, y + kBandRows, 1);
        if (bands_.parts() > 0) {
            p->save();
            // Limits each band to its own rows. Rows painted twice would show as stripes under a
            // translucent brush.
            p->setClipRect(QRect(left, y, width, kBandRows), Qt::IntersectClip);
            if (bands_.parts() == 1)
                p->drawPolygon(bands_.points(), bands_.counts()[0], Qt::OddEvenFill);
            else
                p->drawPath(path(bands_.points(), bands_.counts(), bands_.parts()));
            p->restore();
        }
        // Asked after the last band as well, so a stop there still keeps the outline from being
        // drawn.
        going = tracker->continueDrawing();
    }
    p->restore();
    return going;
}

// The reference is to path_ and lasts only until the next call. pts moves on by each count, so the
// rings must lie one after another in the array.
const QPainterPath& RingPainter::path(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    path_.clear();  // keeps its memory for the next area
    path_.setFillRule(Qt::OddEvenFill);
    for (int32_t i = 0; i < parts; ++i) {
        const int32_t n = counts[i];
        if (n > 0) {
            path_.moveTo(pts[0]);
            for (int32_t k = 1; k < n; ++k) path_.lineTo(pts[k]);
            path_.closeSubpath();
        }
        pts += n;
    }
    return path_;
}

// Simple fill.

namespace {
// A fill symbol previews as a rectangle two pixels inside the given one.
void drawFillPreview(ISymbol* symbol, QPainter* p, const QRectF& rect)
{
    if (!p || rect.isEmpty()) return;
    auto display = kv::com::make<PreviewDisplay>();
    display->lend(p, 1.0);
    p->save();
    p->setClipRect(rect, Qt::IntersectClip);
    const QRectF r = rect.adjusted(2, 2, -2, -2);
    const QPointF ring[5] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()};
    const int32_t five = 5;
    // The symbol must be set up on the preview display before it draws, and reset while that
    // display still exists.
    symbol->setupDraw(display.get());
    symbol->draw(ring, &five, 1);
    symbol->resetDraw();
    p->restore();
}
}  // namespace

SimpleFillSymbol::SimpleFillSymbol()
{
    color_ = 0xC0C0C0;
    outline_ = defaultOutline();
}

void SimpleFillSymbol::setStyle(int32_t s)
{
    if (s != kFillSolid && s != kFillHollow)
        throw kv::com::ComError(E_INVALIDARG, ISimpleFillSymbol::iid, "Unknown fill style " + std::to_string(s));
    style_ = s;
    dirty_ = true;
}

void SimpleFillSymbol::setupDraw(IDisplay* display)
{
    SymbolBase::setupDraw(display);
    if (outline_) outline_->setupDraw(display);
    // Borrowed from outline_ for the time of drawing; resetDraw clears it so that it cannot
    // outlast a replaced outline.
    plainOutline_ = asPlain(outline_.get());
}

void SimpleFillSymbol::resetDraw()
{
    if (outline_) outline_->resetDraw();
    plainOutline_ = nullptr;
    SymbolBase::resetDraw();
}

void SimpleFillSymbol::prepare()
{
    // NoBrush also tells RingPainter to skip banding, leaving just the outline.
    brush_ = (style_ == kFillHollow || color_ == kNoColor) ? QBrush(Qt::NoBrush) : QBrush(qcolor(color_));
}

void SimpleFillSymbol::draw(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    if (!painter_) return;
    rings_.fill(painter_, brush_, outline_.get(), plainOutline_, pts, counts, parts);
}

bool SimpleFillSymbol::drawInParts(const QPointF* pts, const int32_t* counts, int32_t parts, ICancelTracker* tracker)
{
    // Without a painter nothing was interrupted, so this counts as finished.
    if (!painter_) return true;
    return rings_.fill(painter_, brush_, outline_.get(), plainOutline_, pts, counts, parts, tracker);
}

void SimpleFillSymbol::drawPreview(QPainter* p, const QRectF& rect) { drawFillPreview(this, p, rect); }

void SimpleFillSymbol::saveProps(pugi::xml_node e)
{
    e.append_attribute("style") = style_;
    cartoxml::saveChild(e, "Outline", outline_.get());
}

void SimpleFillSymbol::loadProps(pugi::xml_node e)
{
    const int32_t s = cartoxml::readInt(e, "style", style_);
    // Checked before any member is set, so a bad style leaves style and outline as they were.
    if (s != kFillSolid && s != kFillHollow)
        cartoxml::fail("<" + std::string(e.name()) + ">: unknown fill style " + std::to_string(s) + ".");
    auto outline = cartoxml::loadChildAs<ILineSymbol>(e, "Outline");
    style_ = s;
    outline_ = outline;
}

// Hatching.

LineFillSymbol::LineFillSymbol()
{
    outline_ = defaultOutline();
    auto l = kv::com::make<SimpleLineSymbol>();
    line_ = kv::com::ComPtr<ILineSymbol>(static_cast<ILineSymbol*>(static_cast<ISimpleLineSymbol*>(l.get())));
}

void LineFillSymbol::setSeparation(double v)
{
    // The negated comparison catches NaN as well as zero and negative numbers.
    if (!(v > 0) || !std::isfinite(v))
        throw kv::com::ComError(E_INVALIDARG, ILineFillSymbol::iid, "The hatch separation must be positive.");
    separation_ = v;
    dirty_ = true;
}

void LineFillSymbol::setupDraw(IDisplay* display)
{
    SymbolBase::setupDraw(display);
    if (outline_) outline_->setupDraw(display);
    if (line_) line_->setupDraw(display);
    auto* plain = line_ ? dynamic_cast<SimpleLineSymbol*>(line_.get()) : nullptr;
    // Taken once line_ is set up. A line of another kind, or none, is not drawn itself: the
    // hatching then uses a pen in color_.
    hatchPen_ = plain ? plain->pen() : QPen(qcolor(color_));
}

void LineFillSymbol::resetDraw()
{
    if (outline_) outline_->resetDraw();
    if (line_) line_->resetDraw();
    SymbolBase::resetDraw();
}

void LineFillSymbol::prepare() {}

void LineFillSymbol::draw(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    if (!painter_ || parts <= 0) return;
    const QPainterPath& area = rings_.path(pts, counts, parts);
    const QRectF box = area.boundingRect();
    // At least one pixel, which bounds the number of lines: 0.1 points at 1.5 pixels per point
    // would be 0.15 and becomes 1.
    const double step = std::max(1.0, separation_ * ptpx_);
    painter_->save();
    painter_->setClipPath(area, Qt::IntersectClip);
    painter_->setPen(hatchPen_);
    painter_->translate(box.center());
    // Qt turns clockwise for positive angles, so the minus makes angle_ count counterclockwise.
    painter_->rotate(-angle_);
    // Half the diagonal covers the box at any angle. A box of 300 by 400 with step 10 gives r =
    // 260 and 53 lines.
    const double r = std::hypot(box.width(), box.height()) / 2 + step;
    for (double y = -r; y <= r; y += step) painter_->drawLine(QPointF(-r, y), QPointF(r, y));
    // Removes the clip and the rotation before the outline, which would otherwise be cut along the
    // edge and turned.
    painter_->restore();
    if (outline_) outline_->draw(pts, counts, parts);
}

void LineFillSymbol::drawPreview(QPainter* p, const QRectF& rect) { drawFillPreview(this, p, rect); }

void LineFillSymbol::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "angle", angle_);
    cartoxml::writeDouble(e, "separation", separation_);
    cartoxml::saveChild(e, "Outline", outline_.get());
    cartoxml::saveChild(e, "Line", line_.get());
}

void LineFillSymbol::loadProps(pugi::xml_node e)
{
    const double a = cartoxml::readDouble(e, "angle", angle_);
    const double s = cartoxml::readDouble(e, "separation", separation_);
    if (!(s > 0)) cartoxml::fail("<" + std::string(e.name()) + ">: hatch separation must be positive.");
    auto outline = cartoxml::loadChildAs<ILineSymbol>(e, "Outline");
    auto line = cartoxml::loadChildAs<ILineSymbol>(e, "Line");
    angle_ = a;
    separation_ = s;
    outline_ = outline;
    // A missing line keeps the present one, whereas outline_ takes what was read, even null, since
    // hatching can do without an outline.
    if (line) line_ = line;
}

}  // namespace kv::engine
