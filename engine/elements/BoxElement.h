#pragma once
// Elements drawn inside an upright box in page units: pictures and the map
// surrounds. The box is the element's geometry; a fill symbol, when set,
// fills it as the element's background.
#include <cmath>

#include <QRectF>

#include "engine/elements/ElementBase.h"
#include "engine/geometry/Geometries.h"

namespace kv::engine {

namespace elements {
bool usableBox(const WKSEnvelope& e);
// The box stored as "x1 y1 x2 y2"; fails with a message naming `what`.
WKSEnvelope boxFromText(const char* text, const char* what);
std::string boxToText(const WKSEnvelope& e);
// The box's device rectangle on the display (y down).
QRectF deviceBox(IDisplay* display, const WKSEnvelope& box);
// Fills the box with a fill symbol (its outline too).
void fillBox(IDisplay* display, ISymbol* fill, const WKSEnvelope& box);
}  // namespace elements

template <const CLSID& Clsid, class... Ifaces>
class BoxElement : public ElementBase<Clsid, Ifaces...> {
public:
    kv::com::ComPtr<IGeometry> geometry() override { return makeEnvelope(box_.minx, box_.miny, box_.maxx, box_.maxy); }
    void setGeometry(IGeometry* g) override
    {
        if (!g || g->isEmpty()) throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "An element needs a geometry.");
        const WKSEnvelope e = g->extent2D();
        if (kv::com::query<IPoint>(g)) {
            // A point moves the box's centre there.
            applyTransform(QTransform::fromTranslate(e.minx - (box_.minx + box_.maxx) / 2,
                                                     e.miny - (box_.miny + box_.maxy) / 2));
            return;
        }
        if (!elements::usableBox(e)) throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "The element needs an area.");
        box_ = e;
        this->dirty_ = true;
    }
    WKSEnvelope bounds() override { return box_; }
    void applyTransform(const QTransform& t) override
    {
        const QRectF r = t.mapRect(QRectF(QPointF(box_.minx, box_.miny), QPointF(box_.maxx, box_.maxy)));
        box_ = {r.left(), r.top(), r.right(), r.bottom()};
        this->dirty_ = true;
    }

protected:
    bool acceptsSymbol(ISymbol* s) override { return static_cast<bool>(kv::com::query<IFillSymbol>(s)); }
    bool hitShape(double x, double y, double tolerance) override { return elements::contains(box_, x, y, tolerance); }
    void saveProps(pugi::xml_node e) override
    {
        e.append_child("Box").text().set(elements::boxToText(box_).c_str());
        saveOwn(e);
    }
    void loadProps(pugi::xml_node e) override
    {
        const WKSEnvelope box = elements::boxFromText(e.child("Box").text().get(), "box");
        loadOwn(e);
        box_ = box;
    }
    virtual void saveOwn(pugi::xml_node e) = 0;
    // Validates everything before changing anything.
    virtual void loadOwn(pugi::xml_node e) = 0;

    void drawBackground(IDisplay* display)
    {
        if (this->symbol_) elements::fillBox(display, this->symbol_.get(), box_);
    }

    WKSEnvelope box_{0, 0, 50, 50};
};

}  // namespace kv::engine
