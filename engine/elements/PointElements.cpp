#include "engine/elements/PointElements.h"

#include <cmath>

#include <QFont>
#include <QFontMetricsF>

#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/TextSymbol.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace {

WKSPoint pointOf(IGeometry* g, const IID& iid)
{
    if (!g || g->isEmpty()) throw kv::com::ComError(E_INVALIDARG, iid, "An element needs a geometry.");
    const WKSEnvelope e = g->extent2D();
    return {(e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2};
}

bool symbolIs(ISymbol* s, const IID& iid)
{
    void* pv = nullptr;
    if (FAILED(s->QueryInterface(iid, &pv)) || !pv) return false;
    static_cast<IUnknown*>(pv)->Release();
    return true;
}

void checkFinite(double x, double y, const IID& iid)
{
    if (!std::isfinite(x) || !std::isfinite(y)) throw kv::com::ComError(E_INVALIDARG, iid, "Coordinates must be finite.");
}

}  // namespace

// ---- TextElement ----

TextElement::TextElement() { symbol_ = kv::com::make<TextSymbol>(); }

kv::com::ComPtr<IGeometry> TextElement::geometry() { return makePoint(anchor_.x, anchor_.y); }

void TextElement::setGeometry(IGeometry* g)
{
    const WKSPoint p = pointOf(g, IMapElement::iid);
    setAnchor(p.x, p.y);
}

WKSEnvelope TextElement::bounds()
{
    double w = widthPx_, h = heightPx_;
    if (w < 0) {
        // Not drawn at this size yet: the font's own measure at the display's resolution.
        const TextFont f = font();
        QFontMetricsF fm(qfontOf(f, f.size * pointsToPixels_));
        w = fm.horizontalAdvance(QString::fromStdString(text_));
        h = fm.height();
    }
    double hw = w * mapPerPixel_ / 2, hh = h * mapPerPixel_ / 2;
    if (auto ts = symbol_.query<ITextSymbol>(); ts && ts->angle() != 0) {
        const double a = ts->angle() * M_PI / 180;
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        const double rw = hw * c + hh * s, rh = hw * s + hh * c;
        hw = rw;
        hh = rh;
    }
    return {anchor_.x - hw, anchor_.y - hh, anchor_.x + hw, anchor_.y + hh};
}

void TextElement::draw(IDisplay* display, ICancelTracker*)
{
    auto ts = symbol_.query<ITextSymbol>();
    if (!display || !display->painter() || !ts) return;
    auto t = display->transformation();
    mapPerPixel_ = t->mapUnitsPerPixel();
    pointsToPixels_ = display->pointsToPixels();
    ts->setupDraw(display);
    const QSizeF size = ts->measureText(text_);
    widthPx_ = size.width();
    heightPx_ = size.height();
    ts->drawText(t->mapToDevice(anchor_.x, anchor_.y), text_);
    ts->resetDraw();
}

void TextElement::applyTransform(const QTransform& t)
{
    const QPointF p = t.map(QPointF(anchor_.x, anchor_.y));
    anchor_ = {p.x(), p.y()};
    const double rot = elements::rotationOf(t);
    if (auto ts = symbol_.query<ITextSymbol>(); ts && std::abs(rot) > 1e-9) {
        double a = std::fmod(ts->angle() + rot, 360.0);
        if (a < 0) a += 360;
        ts->setAngle(a);
    }
    dirty_ = true;
}

void TextElement::setText(const std::string& text)
{
    text_ = text;
    widthPx_ = heightPx_ = -1;
    dirty_ = true;
}

void TextElement::setAnchor(double x, double y)
{
    checkFinite(x, y, ITextElement::iid);
    anchor_ = {x, y};
    dirty_ = true;
}

TextFont TextElement::font()
{
    auto ts = symbol_.query<ITextSymbol>();
    return ts ? ts->font() : TextFont{};
}

void TextElement::setFont(const TextFont& font)
{
    auto ts = symbol_.query<ITextSymbol>();
    if (!ts) {
        ts = kv::com::make<TextSymbol>().query<ITextSymbol>();
        symbol_ = ts;
    }
    ts->setFont(font);
    widthPx_ = heightPx_ = -1;
    dirty_ = true;
}

void TextElement::setDisplayScale(double mapUnitsPerPixel, double pointsToPixels)
{
    if (!(mapUnitsPerPixel > 0) || !(pointsToPixels > 0) || !std::isfinite(mapUnitsPerPixel) || !std::isfinite(pointsToPixels))
        return;
    mapPerPixel_ = mapUnitsPerPixel;
    // Another resolution sets the font at another pixel size: measured afresh.
    if (pointsToPixels != pointsToPixels_) widthPx_ = heightPx_ = -1;
    pointsToPixels_ = pointsToPixels;
}

bool TextElement::acceptsSymbol(ISymbol* s) { return symbolIs(s, ITextSymbol::iid); }

bool TextElement::hitShape(double x, double y, double tol) { return elements::contains(bounds(), x, y, tol); }

void TextElement::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "x", anchor_.x);
    cartoxml::writeDouble(e, "y", anchor_.y);
    e.append_child("Text").text().set(text_.c_str());
}

void TextElement::loadProps(pugi::xml_node e)
{
    const double x = cartoxml::readDouble(e, "x", 0), y = cartoxml::readDouble(e, "y", 0);
    if (!std::isfinite(x) || !std::isfinite(y)) cartoxml::fail("A text element's position must be finite.");
    anchor_ = {x, y};
    text_ = e.child("Text").text().get();
    widthPx_ = heightPx_ = -1;
}

// ---- MarkerElement ----

MarkerElement::MarkerElement() { symbol_ = kv::com::make<SimpleMarkerSymbol>(); }

kv::com::ComPtr<IGeometry> MarkerElement::geometry() { return makePoint(position_.x, position_.y); }

void MarkerElement::setGeometry(IGeometry* g)
{
    const WKSPoint p = pointOf(g, IMapElement::iid);
    setPosition(p.x, p.y);
}

WKSEnvelope MarkerElement::bounds()
{
    auto ms = symbol_.query<IMarkerSymbol>();
    const double size = ms ? ms->size() : 8;
    const double half = size * pointsToPixels_ * mapPerPixel_ / 2;
    return {position_.x - half, position_.y - half, position_.x + half, position_.y + half};
}

void MarkerElement::draw(IDisplay* display, ICancelTracker*)
{
    if (!display || !display->painter() || !symbol_) return;
    auto t = display->transformation();
    mapPerPixel_ = t->mapUnitsPerPixel();
    pointsToPixels_ = display->pointsToPixels();
    const QPointF d = t->mapToDevice(position_.x, position_.y);
    const int32_t one = 1;
    symbol_->setupDraw(display);
    symbol_->draw(&d, &one, 1);
    symbol_->resetDraw();
}

void MarkerElement::applyTransform(const QTransform& t)
{
    const QPointF p = t.map(QPointF(position_.x, position_.y));
    position_ = {p.x(), p.y()};
    const double rot = elements::rotationOf(t);
    if (auto ms = symbol_.query<IMarkerSymbol>(); ms && std::abs(rot) > 1e-9) ms->setAngle(std::fmod(ms->angle() + rot, 360.0));
    dirty_ = true;
}

void MarkerElement::setPosition(double x, double y)
{
    checkFinite(x, y, IMarkerElement::iid);
    position_ = {x, y};
    dirty_ = true;
}

void MarkerElement::setDisplayScale(double mapUnitsPerPixel, double pointsToPixels)
{
    if (!(mapUnitsPerPixel > 0) || !(pointsToPixels > 0) || !std::isfinite(mapUnitsPerPixel) || !std::isfinite(pointsToPixels))
        return;
    mapPerPixel_ = mapUnitsPerPixel;
    pointsToPixels_ = pointsToPixels;
}

bool MarkerElement::acceptsSymbol(ISymbol* s) { return symbolIs(s, IMarkerSymbol::iid); }

bool MarkerElement::hitShape(double x, double y, double tol) { return elements::contains(bounds(), x, y, tol); }

void MarkerElement::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "x", position_.x);
    cartoxml::writeDouble(e, "y", position_.y);
}

void MarkerElement::loadProps(pugi::xml_node e)
{
    const double x = cartoxml::readDouble(e, "x", 0), y = cartoxml::readDouble(e, "y", 0);
    if (!std::isfinite(x) || !std::isfinite(y)) cartoxml::fail("A marker element's position must be finite.");
    position_ = {x, y};
}

}  // namespace kv::engine
