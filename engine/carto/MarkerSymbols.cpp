/*
 * Draws point markers, either a built-in shape or one character of a font. prepare() works out the
 * pixel size for the current painter, then renders a sprite or, when the device does not paint
 * pixels, readies vector drawing; draw() puts the result at every point. prepare() has to come
 * before draw(), because it sets vectors_, the sprite and the sprite's offset. Sprites and glyph
 * outlines are kept under a key of what they were made from and rebuilt only when that key
 * changes.
 */
#include "engine/carto/MarkerSymbols.h"

#include <cmath>

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QRawFont>

namespace kv::engine {

// Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue. The top byte is dropped,
// so callers test for kNoColor themselves.
QColor qcolor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

namespace {
void checkSize(double v, const IID& iid, const char* what)
{
    // Written as !(v >= 0) so that NaN is refused along with negative values; isfinite() refuses
    // infinity.
    if (!(v >= 0) || !std::isfinite(v))
        throw kv::com::ComError(E_INVALIDARG, iid, std::string("The ") + what + " must be 0 or positive.");
}

// Renders f into a square transparent image centred on the returned offset.
template <class F>
QImage renderSprite(double extent, bool antialias, QPointF& offset, F&& f)
{
    // The 2 extra pixels leave a margin for soft edges. Where symbolPixels() leaves 10 as it is,
    // an extent of 9.2 gives a side of 12 and a centre at 6, 6.
    const int side = symbolPixels(std::ceil(extent)) + 2;
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    f(p, QPointF(side / 2.0, side / 2.0));
    offset = QPointF(side / 2.0, side / 2.0);
    return img;
}

// Whether the painter paints pixels (images, pixmaps, windows); any other
// device (PDF, SVG, a printer) gets vector shapes.
bool paintsPixels(QPainter* painter)
{
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    return engine && engine->type() == QPaintEngine::Raster;
}

// The points of all parts lie one after the other, so markers need only the sum: counts of 2 and 3
// mean 5 points.
int32_t pointCount(const int32_t* counts, int32_t parts)
{
    int32_t n = 0;
    for (int32_t i = 0; i < parts; ++i) n += counts[i];
    return n;
}

// Draws the sprite centred at every point of the parts.
void blitSprite(QPainter* painter, const QImage& sprite, QPointF offset, const QPointF* pts, const int32_t* counts,
                int32_t parts)
{
    const int32_t n = pointCount(counts, parts);
    for (int32_t i = 0; i < n; ++i) {
        // Whole-pixel positions keep the sprite crisp and fast to blit.
        painter->drawImage(QPoint(static_cast<int>(std::lround(pts[i].x() - offset.x())),
                                  static_cast<int>(std::lround(pts[i].y() - offset.y()))),
                           sprite);
    }
}
}  // namespace

void SimpleMarkerSymbol::setSize(double v)
{
    checkSize(v, ISimpleMarkerSymbol::iid, "marker size");
    size_ = v;
    dirty_ = true;
}

void SimpleMarkerSymbol::setOutlineWidth(double v)
{
    checkSize(v, ISimpleMarkerSymbol::iid, "outline width");
    outlineWidth_ = v;
    dirty_ = true;
}

void SimpleMarkerSymbol::setStyle(int32_t s)
{
    // The range test relies on the style constants being consecutive from circle to diamond.
    if (s < kMarkerCircle || s > kMarkerDiamond)
        throw kv::com::ComError(E_INVALIDARG, ISimpleMarkerSymbol::iid, "Unknown marker style " + std::to_string(s));
    style_ = s;
    dirty_ = true;
}

// Moves and turns the painter without undoing it, so the caller must save and restore it or, as
// for the sprite, pass a painter that is used once.
void SimpleMarkerSymbol::paintShape(QPainter& p, const QPointF& c, double px)
{
    const double h = px / 2;
    const bool hasFill = color_ != kNoColor;
    QPen pen = Qt::NoPen;
    if (outlineColor_ != kNoColor && outlineWidth_ > 0) pen = QPen(qcolor(outlineColor_), outlineWidth_ * ptpx_);
    p.translate(c);
    // Qt turns clockwise for positive degrees; the minus makes angle_ count counter-clockwise.
    if (angle_ != 0) p.rotate(-angle_);
    switch (style_) {
    case kMarkerSquare:
        p.setPen(pen);
        p.setBrush(hasFill ? QBrush(qcolor(color_)) : QBrush());
        p.drawRect(QRectF(-h, -h, px, px));
        break;
    case kMarkerCross:
    case kMarkerX: {
        // These two are strokes with no area to fill, so the fill colour becomes the pen, or the
        // outline colour when there is no fill. The stroke is a sixth of the size, at least 1
        // pixel: 12 pixels give a stroke of 2.
        p.setPen(QPen(hasFill ? qcolor(color_) : qcolor(outlineColor_), std::max(1.0, px / 6)));
        if (style_ == kMarkerX) p.rotate(45);
        p.drawLine(QPointF(-h, 0), QPointF(h, 0));
        p.drawLine(QPointF(0, -h), QPointF(0, h));
        break;
    }
    case kMarkerDiamond: {
        const QPointF d[4] = {{0, -h}, {h, 0}, {0, h}, {-h, 0}};
        p.setPen(pen);
        p.setBrush(hasFill ? QBrush(qcolor(color_)) : QBrush());
        p.drawPolygon(d, 4);
        break;
    }
    default:
        p.setPen(pen);
        p.setBrush(hasFill ? QBrush(qcolor(color_)) : QBrush());
        p.drawEllipse(QPointF(0, 0), h, h);
        break;
    }
}

void SimpleMarkerSymbol::prepare()
{
    if (!painter_) return;
    // The default 6 points at 96 dots per inch (ptpx_ 96/72) give 8 pixels; tiny markers are kept
    // at 1 pixel.
    const double px = std::max(1.0, size_ * ptpx_);
    px_ = px;
    vectors_ = !paintsPixels(painter_);
    if (vectors_) return;
    const bool aa = painter_->testRenderHint(QPainter::Antialiasing);
    // The sprite is kept while nothing it is drawn from changed.
    const SpriteKey key{ptpx_, size_, angle_, outlineWidth_, color_, outlineColor_, style_, aa, {}};
    if (!sprite_.isNull() && key == spriteKey_) return;
    spriteKey_ = key;
    // The factor 1.5 covers a turned square, whose diagonal is about 1.41 times its side, and the
    // outline is added for both sides. 8 pixels with an outline of 0.4 points at 96/72 give about
    // 13.1.
    const double extent = px * 1.5 + outlineWidth_ * ptpx_ * 2;
    sprite_ = renderSprite(extent, aa, spriteOffset_, [&](QPainter& p, QPointF c) { paintShape(p, c, px); });
}

void SimpleMarkerSymbol::draw(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    // Size 0 has to be stopped here, since prepare() raises it to 1 pixel.
    if (!painter_ || size_ <= 0) return;
    if (!vectors_) {
        blitSprite(painter_, sprite_, spriteOffset_, pts, counts, parts);
        return;
    }
    const int32_t n = pointCount(counts, parts);
    for (int32_t i = 0; i < n; ++i) {
        painter_->save();
        paintShape(*painter_, pts[i], px_);
        painter_->restore();
    }
}

void SimpleMarkerSymbol::drawPreview(QPainter* p, const QRectF& rect)
{
    if (!p || rect.isEmpty()) return;
    const double maxPx = std::min(rect.width(), rect.height()) * 0.8;
    // Shown at 96 dots per inch unless that is too big for the box. Size 6 with outline 0.4 spans
    // 9.8 points; in a 10 by 10 box maxPx is 8, so the scale drops from 1.33 to about 0.82. Size 0
    // takes scale 1 to keep it out of the division.
    const double ptpx = size_ > 0 ? std::min(96.0 / 72.0, maxPx / (size_ * 1.5 + outlineWidth_ * 2)) : 1;
    withPainter(p, ptpx, [&] {
        p->setClipRect(rect, Qt::IntersectClip);
        const QPointF c = rect.center();
        const int32_t one = 1;
        draw(&c, &one, 1);
    });
}

kv::com::ComPtr<IUnknown> SimpleMarkerSymbol::Copy()
{
    // The settings only; the copy builds its own drawing state.
    auto c = kv::com::make<SimpleMarkerSymbol>();
    c->color_ = color_;
    c->size_ = size_;
    c->angle_ = angle_;
    c->style_ = style_;
    c->outlineColor_ = outlineColor_;
    c->outlineWidth_ = outlineWidth_;
    return kv::com::ComPtr<IUnknown>(c->identity());
}

void SimpleMarkerSymbol::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "size", size_);
    cartoxml::writeDouble(e, "angle", angle_);
    e.append_attribute("style") = style_;
    cartoxml::writeColor(e, "outlineColor", outlineColor_);
    cartoxml::writeDouble(e, "outlineWidth", outlineWidth_);
}

void SimpleMarkerSymbol::loadProps(pugi::xml_node e)
{
    // Everything is read and checked before the first field is stored, so a refused element does
    // not leave half of its values behind.
    const double size = cartoxml::readDouble(e, "size", size_);
    const double angle = cartoxml::readDouble(e, "angle", angle_);
    const int32_t style = cartoxml::readInt(e, "style", style_);
    const uint32_t oc = cartoxml::readColor(e, "outlineColor", outlineColor_);
    const double ow = cartoxml::readDouble(e, "outlineWidth", outlineWidth_);
    if (size < 0 || ow < 0) cartoxml::fail("<" + std::string(e.name()) + ">: marker sizes must not be negative.");
    if (style < kMarkerCircle || style > kMarkerDiamond)
        cartoxml::fail("<" + std::string(e.name()) + ">: unknown marker style " + std::to_string(style) + ".");
    size_ = size;
    angle_ = angle;
    style_ = style;
    outlineColor_ = oc;
    outlineWidth_ = ow;
}

// Character markers.

void CharacterMarkerSymbol::setSize(double v)
{
    checkSize(v, ICharacterMarkerSymbol::iid, "marker size");
    size_ = v;
    dirty_ = true;
}

void CharacterMarkerSymbol::setCharacterIndex(int32_t code)
{
    // 0x10FFFF is the last Unicode code point.
    if (code < 0 || code > 0x10FFFF)
        throw kv::com::ComError(E_INVALIDARG, ICharacterMarkerSymbol::iid, "Character code out of range.");
    char_ = code;
    dirty_ = true;
}

void CharacterMarkerSymbol::prepare()
{
    if (!painter_) return;
    const double px = std::max(1.0, size_ * ptpx_);
    QFont f(QString::fromStdString(font_));
    f.setPixelSize(symbolPixels(px));
    vectors_ = !paintsPixels(painter_);
    if (vectors_) {
        // The glyph's outline at the exact size, not a whole-pixel font size.
        const SpriteKey key{ptpx_, size_, 0, 0, 0, static_cast<uint32_t>(char_), 0, false, font_};
        if (key == glyphKey_) return;
        // Stored before the glyph is looked up: if the font gives none, glyph_ stays empty, draw()
        // paints nothing and the lookup is not repeated for the same key.
        glyphKey_ = key;
        glyph_ = QPainterPath();
        QRawFont raw = QRawFont::fromFont(f);
        if (!raw.isValid()) return;
        // QRawFont takes fractional sizes, so 8 points at 96/72 stay 10.67 pixels.
        raw.setPixelSize(std::min(px, double(kMaxSymbolPixels)));
        const char32_t ch = static_cast<char32_t>(char_);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
        if (glyphs.isEmpty()) return;
        glyph_ = raw.pathForGlyph(glyphs.first());
        // Centred by its bounding box instead of the baseline, so the middle of the glyph lands on
        // the point and turning does not shift it.
        glyph_.translate(-glyph_.boundingRect().center());
        return;
    }
    const bool aa = painter_->testRenderHint(QPainter::Antialiasing);
    // Here colour and angle are part of the key, as both are painted into the sprite.
    const SpriteKey key{ptpx_, size_, angle_, 0, color_, static_cast<uint32_t>(char_), 0, aa, font_};
    if (!sprite_.isNull() && key == spriteKey_) return;
    spriteKey_ = key;
    const char32_t ch = static_cast<char32_t>(char_);
    const QString text = QString::fromUcs4(&ch, 1);
    sprite_ = renderSprite(px * 1.6, aa, spriteOffset_, [&](QPainter& p, QPointF c) {
        p.setFont(f);
        p.setPen(qcolor(color_));
        p.translate(c);
        if (angle_ != 0) p.rotate(-angle_);
        QFontMetricsF fm(f);
        const QRectF br = fm.boundingRect(text);
        // drawText() starts at the baseline and br is measured from that start, so stepping back
        // by its centre puts the middle of the text on c.
        p.drawText(QPointF(-br.center().x(), -br.center().y()), text);
    });
}

void CharacterMarkerSymbol::draw(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    if (!painter_) return;
    if (!vectors_) {
        blitSprite(painter_, sprite_, spriteOffset_, pts, counts, parts);
        return;
    }
    if (glyph_.isEmpty()) return;
    const QBrush brush(qcolor(color_));
    const int32_t n = pointCount(counts, parts);
    for (int32_t i = 0; i < n; ++i) {
        painter_->save();
        // Moving comes before turning, so that the glyph turns about its own point and not about
        // the painter's origin.
        painter_->translate(pts[i]);
        if (angle_ != 0) painter_->rotate(-angle_);
        painter_->fillPath(glyph_, brush);
        painter_->restore();
    }
}

void CharacterMarkerSymbol::drawPreview(QPainter* p, const QRectF& rect)
{
    if (!p || rect.isEmpty()) return;
    const double maxPx = std::min(rect.width(), rect.height()) * 0.6;
    // No outline to allow for here: size 12 in a 20 by 20 box has maxPx 12 and gets scale 1
    // instead of 1.33.
    const double ptpx = size_ > 0 ? std::min(96.0 / 72.0, maxPx / size_) : 1;
    withPainter(p, ptpx, [&] {
        p->setClipRect(rect, Qt::IntersectClip);
        const QPointF c = rect.center();
        const int32_t one = 1;
        draw(&c, &one, 1);
    });
}

void CharacterMarkerSymbol::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "size", size_);
    cartoxml::writeDouble(e, "angle", angle_);
    e.append_attribute("font") = font_.c_str();
    e.append_attribute("character") = char_;
}

void CharacterMarkerSymbol::loadProps(pugi::xml_node e)
{
    const double size = cartoxml::readDouble(e, "size", size_);
    const double angle = cartoxml::readDouble(e, "angle", angle_);
    const int32_t ch = cartoxml::readInt(e, "character", char_);
    if (size < 0) cartoxml::fail("<" + std::string(e.name()) + ">: marker size must not be negative.");
    if (ch < 0 || ch > 0x10FFFF) cartoxml::fail("<" + std::string(e.name()) + ">: character code out of range.");
    size_ = size;
    angle_ = angle;
    char_ = ch;
    font_ = cartoxml::readText(e, "font", font_);
}

}  // namespace kv::engine
