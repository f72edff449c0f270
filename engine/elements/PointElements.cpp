#include "engine/elements/PointElements.h"

#include <algorithm>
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
    if (background_ != kTextPlain) {
        const double m = margin_ * pointsToPixels_ * mapPerPixel_;
        hw += m;
        hh += m;
        if (background_ == kTextEllipse) {
            hw *= M_SQRT2;
            hh *= M_SQRT2;
        }
    }
    if (auto ts = symbol_.query<ITextSymbol>(); ts && ts->angle() != 0) {
        const double a = ts->angle() * M_PI / 180;
        const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
        const double rw = hw * c + hh * s, rh = hw * s + hh * c;
        hw = rw;
        hh = rh;
    }
    WKSEnvelope b{anchor_.x - hw, anchor_.y - hh, anchor_.x + hw, anchor_.y + hh};
    if (background_ == kTextCallout) {
        b.minx = std::min(b.minx, leader_.x);
        b.miny = std::min(b.miny, leader_.y);
        b.maxx = std::max(b.maxx, leader_.x);
        b.maxy = std::max(b.maxy, leader_.y);
    }
    return b;
}

void TextElement::draw(IDisplay* display, ICancelTracker*)
{
    auto ts = symbol_.query<ITextSymbol>();
    if (!display || !display->painter() || !ts) return;
    auto t = display->transformation();
    mapPerPixel_ = t->mapUnitsPerPixel();
    pointsToPixels_ = display->pointsToPixels();
    const QPointF centre = t->mapToDevice(anchor_.x, anchor_.y);
    ts->setupDraw(display);
    const QSizeF size = ts->measureText(text_);
    widthPx_ = size.width();
    heightPx_ = size.height();
    if (background_ != kTextPlain && backgroundSymbol_) {
        ts->resetDraw();
        drawBackground(display, centre, widthPx_, heightPx_, ts->angle());
        ts->setupDraw(display);
    }
    ts->drawText(centre, text_);
    ts->resetDraw();
}

void TextElement::backgroundRing(const QPointF& c, double width, double height, double angle, std::vector<QPointF>& ring) const
{
    constexpr int kEllipseSteps = 48;
    const double m = margin_ * pointsToPixels_;
    const double hw = width / 2 + m, hh = height / 2 + m;
    ring.clear();
    if (background_ == kTextEllipse) {
        // The ellipse through the corners of the text's box.
        for (int i = 0; i < kEllipseSteps; ++i) {
            const double a = 2 * M_PI * i / kEllipseSteps;
            ring.emplace_back(hw * M_SQRT2 * std::cos(a), hh * M_SQRT2 * std::sin(a));
        }
    } else {
        ring = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    }
    ring.push_back(ring.front());
    // Device y runs down: a counter-clockwise text turns the other way here.
    QTransform turn;
    turn.translate(c.x(), c.y());
    turn.rotate(-angle);
    for (QPointF& p : ring) p = turn.map(p);
}

void TextElement::drawBackground(IDisplay* display, const QPointF& centre, double width, double height, double angle)
{
    backgroundSymbol_->setupDraw(display);
    if (background_ == kTextCallout) {
        // The leader: a wedge from under the box to the point, drawn first so
        // that the box covers its base.
        const QPointF tip = display->transformation()->mapToDevice(leader_.x, leader_.y);
        const QPointF d = tip - centre;
        const double len = std::hypot(d.x(), d.y());
        if (len > 1) {
            const double base = std::max(2.0, std::min(width, height) * 0.3);
            const QPointF across(-d.y() / len * base, d.x() / len * base);
            const QPointF wedge[] = {centre + across, tip, centre - across, centre + across};
            const int32_t n = 4;
            backgroundSymbol_->draw(wedge, &n, 1);
        }
    }
    backgroundRing(centre, width, height, angle, ring_);
    const auto count = static_cast<int32_t>(ring_.size());
    backgroundSymbol_->draw(ring_.data(), &count, 1);
    backgroundSymbol_->resetDraw();
}

void TextElement::applyTransform(const QTransform& t)
{
    const QPointF p = t.map(QPointF(anchor_.x, anchor_.y));
    anchor_ = {p.x(), p.y()};
    const QPointF l = t.map(QPointF(leader_.x, leader_.y));
    leader_ = {l.x(), l.y()};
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

void TextElement::setBackgroundKind(int32_t kind)
{
    if (kind < kTextPlain || kind > kTextCallout) throw kv::com::ComError(E_INVALIDARG, ITextBackground::iid, "Unknown text background.");
    background_ = kind;
    dirty_ = true;
}

void TextElement::setBackgroundSymbol(IFillSymbol* symbol)
{
    backgroundSymbol_ = symbol;
    dirty_ = true;
}

void TextElement::setLeaderPoint(double x, double y)
{
    checkFinite(x, y, ITextBackground::iid);
    leader_ = {x, y};
    dirty_ = true;
}

void TextElement::setMargin(double points)
{
    if (!(points >= 0 && points <= 72)) throw kv::com::ComError(E_INVALIDARG, ITextBackground::iid, "The margin must be 0 to 72 points.");
    margin_ = points;
    dirty_ = true;
}

bool TextElement::acceptsSymbol(ISymbol* s) { return symbolIs(s, ITextSymbol::iid); }

bool TextElement::hitShape(double x, double y, double tol) { return elements::contains(bounds(), x, y, tol); }

void TextElement::saveProps(pugi::xml_node e)
{
    cartoxml::writeDouble(e, "x", anchor_.x);
    cartoxml::writeDouble(e, "y", anchor_.y);
    e.append_child("Text").text().set(text_.c_str());
    if (background_ == kTextPlain) return;
    e.append_attribute("background") = background_;
    cartoxml::writeDouble(e, "margin", margin_);
    cartoxml::writeDouble(e, "leaderX", leader_.x);
    cartoxml::writeDouble(e, "leaderY", leader_.y);
    if (backgroundSymbol_) cartoxml::saveChild(e, "Background", backgroundSymbol_.get());
}

void TextElement::loadProps(pugi::xml_node e)
{
    const double x = cartoxml::readDouble(e, "x", 0), y = cartoxml::readDouble(e, "y", 0);
    if (!std::isfinite(x) || !std::isfinite(y)) cartoxml::fail("A text element's position must be finite.");
    const int32_t background = cartoxml::readInt(e, "background", kTextPlain);
    if (background < kTextPlain || background > kTextCallout) cartoxml::fail("A text element's background is of no known kind.");
    const double margin = cartoxml::readDouble(e, "margin", 4);
    if (!(margin >= 0 && margin <= 72)) cartoxml::fail("A text element's margin must be 0 to 72 points.");
    const double lx = cartoxml::readDouble(e, "leaderX", x), ly = cartoxml::readDouble(e, "leaderY", y);
    if (!std::isfinite(lx) || !std::isfinite(ly)) cartoxml::fail("A callout's leader point must be finite.");
    auto backgroundSymbol = cartoxml::loadChildAs<IFillSymbol>(e, "Background");
    anchor_ = {x, y};
    text_ = e.child("Text").text().get();
    background_ = background;
    margin_ = margin;
    leader_ = {lx, ly};
    backgroundSymbol_ = backgroundSymbol;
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
