#pragma once
// Shared part of the symbol classes: colour, the painter of the drawing in
// progress, the point-to-pixel factor, class id, XML and copies.
#include <QPainter>

#include "engine/carto/CartoXml.h"
#include "engine/carto/ISymbol.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

QColor qcolor(uint32_t colorref);

// A symbol's size in whole pixels, at least 1 and at most kMaxSymbolPixels,
// whatever size a file stored (a huge double must never be cast to int).
inline constexpr int kMaxSymbolPixels = 4096;
inline int symbolPixels(double pixels)
{
    if (!(pixels >= 1.0)) return 1;
    return pixels >= kMaxSymbolPixels ? kMaxSymbolPixels : static_cast<int>(pixels + 0.5);
}

template <const CLSID& Clsid, class... Ifaces>
class SymbolBase : public kv::com::ComObject<Ifaces..., IPersist, IPersistXML, IObjectCopy> {
public:
    uint32_t color() override { return color_; }
    void setColor(uint32_t c) override
    {
        color_ = c == kNoColor ? c : (c & 0xFFFFFF);
        dirty_ = true;
    }
    void setupDraw(IDisplay* display) override
    {
        if (!display || !display->painter())
            throw kv::com::ComError(E_INVALIDARG, ISymbol::iid, "A symbol draws only while a display draws.");
        painter_ = display->painter();
        ptpx_ = display->pointsToPixels();
        prepare();
    }
    void resetDraw() override { painter_ = nullptr; }

    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = Clsid;
        return S_OK;
    }
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    void Save(pugi::xml_node e) override
    {
        e.append_attribute("version") = "1.0.0.0";
        cartoxml::writeColor(e, "color", color_);
        saveProps(e);
        dirty_ = false;
    }
    void Load(pugi::xml_node e) override
    {
        const uint32_t c = cartoxml::readColor(e, "color", color_);
        loadProps(e);  // validates before anything else changes where it can
        color_ = c;
        dirty_ = false;
    }
    kv::com::ComPtr<IUnknown> Copy() override { return cartoxml::copyThroughXml(this->identity()); }

protected:
    // Builds pens, brushes and sprites for the current painter and factor.
    virtual void prepare() = 0;
    virtual void saveProps(pugi::xml_node e) = 0;
    virtual void loadProps(pugi::xml_node e) = 0;

    // Draws a preview with a temporary painter binding.
    template <class F>
    void withPainter(QPainter* p, double ptpx, F&& f)
    {
        QPainter* old = painter_;
        const double oldPtpx = ptpx_;
        painter_ = p;
        ptpx_ = ptpx;
        p->save();
        prepare();
        f();
        p->restore();
        painter_ = old;
        ptpx_ = oldPtpx;
        if (painter_) prepare();
    }

    uint32_t color_ = 0;
    QPainter* painter_ = nullptr;
    double ptpx_ = 96.0 / 72.0;
    bool dirty_ = false;
};

}  // namespace kv::engine
