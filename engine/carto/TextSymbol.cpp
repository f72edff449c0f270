/*
 * Draws centred text through a QPainter, measures it, and reads and writes the font and angle as
 * XML. prepare() scales the font from points to pixels with ptpx_ and builds the metrics from the
 * same QFont, so measuring and drawing agree. drawText() reads both without making them, so
 * prepare() must have run before it. The preview works out its own pixels per point and hands them
 * to withPainter().
 */
#include "engine/carto/TextSymbol.h"

#include <cmath>

namespace kv::engine {

QFont qfontOf(const TextFont& f, double pixelSize)
{
    QFont q(QString::fromStdString(f.name));
    q.setStyleHint(QFont::SansSerif);  // a missing family resolves to a sans font
    q.setPixelSize(symbolPixels(pixelSize));
    // setFont() and loadProps() both let weight 0 through, while QFont takes 1 to 1000, hence the
    // clamp.
    q.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikethrough);
    return q;
}

void TextSymbol::setFont(const TextFont& f)
{
    // Written as a negation so that NaN, for which each comparison is false, is refused too. Both
    // checks come before the first assignment, so a refused font leaves the old one in place.
    if (!(f.size > 0) || !std::isfinite(f.size))
        throw kv::com::ComError(E_INVALIDARG, ITextSymbol::iid, "The font size must be positive.");
    if (f.weight < 0 || f.weight > 1000)
        throw kv::com::ComError(E_INVALIDARG, ITextSymbol::iid, "The font weight must be 0..1000.");
    font_ = f;
    if (font_.name.empty()) font_.name = "Tahoma";
    dirty_ = true;
    // A font changed while drawing (labels of their own style) measures and draws at once.
    if (painter_) prepare();
}

void TextSymbol::prepare()
{
    // At 96/72 pixels per point a 12 point font asks for 16 pixels.
    qfont_ = qfontOf(font_, font_.size * ptpx_);
    metrics_.emplace(qfont_);
}

QSizeF TextSymbol::measureText(const std::string& text)
{
    if (!metrics_) prepare();
    const QString t = QString::fromStdString(text);
    return QSizeF(metrics_->horizontalAdvance(t), metrics_->height());
}

void TextSymbol::drawText(const QPointF& c, const std::string& text)
{
    if (!painter_ || color_ == kNoColor || text.empty()) return;
    const QString t = QString::fromStdString(text);
    painter_->setFont(qfont_);
    painter_->setPen(qcolor(color_));
    const double w = metrics_->horizontalAdvance(t);
    // Qt places text by its baseline, not its middle. With ascent 12 and descent 4 the baseline
    // goes 4 below the centre, and the text reaches from 8 above it to 8 below.
    const double baseline = (metrics_->ascent() - metrics_->descent()) / 2;
    if (angle_ == 0) {
        painter_->drawText(QPointF(c.x() - w / 2, c.y() + baseline), t);
        return;
    }
    painter_->save();
    painter_->translate(c);
    // Device y grows downwards and QPainter turns clockwise, so the minus sign makes positive
    // angles turn counter-clockwise.
    painter_->rotate(-angle_);
    painter_->drawText(QPointF(-w / 2, baseline), t);
    painter_->restore();
}

void TextSymbol::draw(const QPointF* pts, const int32_t* counts, int32_t parts)
{
    int32_t n = 0;
    for (int32_t i = 0; i < parts; ++i) n += counts[i];
    for (int32_t i = 0; i < n; ++i) drawText(pts[i], text_);
}

void TextSymbol::drawPreview(QPainter* p, const QRectF& rect)
{
    if (!p || rect.isEmpty()) return;
    const std::string sample = "AaBb";
    // Shrink the font until the sample fits.
    double ptpx = 96.0 / 72.0;
    QFontMetricsF fm(qfontOf(font_, font_.size * ptpx));
    const double w = fm.horizontalAdvance(QString::fromStdString(sample)), h = fm.height();
    // The tighter side decides. A 30 by 20 sample in a 40 by 10 rectangle gives min(1.33, 0.5) *
    // 0.9 = 0.45, so 1.33 pixels per point become 0.6.
    if (w > rect.width() || h > rect.height()) ptpx *= std::min(rect.width() / w, rect.height() / h) * 0.9;
    withPainter(p, ptpx, [&] {
        p->setClipRect(rect, Qt::IntersectClip);
        drawText(rect.center(), sample);
    });
}

void TextSymbol::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "angle", angle_);
    pugi::xml_node f = e.append_child("Font");
    f.append_attribute("name") = font_.name.c_str();
    cartoxml::writeDouble(f, "size", font_.size);
    f.append_attribute("weight") = font_.weight;
    f.append_attribute("italic") = font_.italic;
    f.append_attribute("underline") = font_.underline;
    f.append_attribute("strikethrough") = font_.strikethrough;
    f.append_attribute("charset") = font_.charset;
}

void TextSymbol::loadProps(pugi::xml_node e)
{
    const double angle = cartoxml::readDouble(e, "angle", angle_);
    // Values are read into copies and reach the members only after the range check. An attribute
    // that is absent falls back to the present value.
    TextFont f = font_;
    if (pugi::xml_node n = e.child("Font")) {
        f.name = cartoxml::readText(n, "name", f.name);
        f.size = cartoxml::readDouble(n, "size", f.size);
        f.weight = cartoxml::readInt(n, "weight", f.weight);
        f.italic = cartoxml::readBool(n, "italic", f.italic);
        f.underline = cartoxml::readBool(n, "underline", f.underline);
        f.strikethrough = cartoxml::readBool(n, "strikethrough", f.strikethrough);
        f.charset = cartoxml::readInt(n, "charset", f.charset);
        if (!(f.size > 0) || f.weight < 0 || f.weight > 1000) cartoxml::fail("<Font>: size or weight out of range.");
    }
    angle_ = angle;
    font_ = f;
    if (font_.name.empty()) font_.name = "Tahoma";
}

}  // namespace kv::engine
