#pragma once
// Shared part of the element classes: name, flags, symbol, class id, XML and
// copies. A class supplies its shape, drawing and the XML of its own settings.
#include <pugixml.hpp>

#include "engine/carto/CartoXml.h"
#include "engine/elements/ElementShapes.h"
#include "engine/elements/IElements.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

template <const CLSID& Clsid, class... Ifaces>
class ElementBase : public kv::com::ComObject<IMapElement, Ifaces..., IPersist, IPersistXML, IObjectCopy> {
public:
    std::string name() override { return name_; }
    void setName(const std::string& name) override
    {
        name_ = name;
        dirty_ = true;
    }
    uint32_t flags() override { return flags_; }
    void setFlags(uint32_t flags) override
    {
        flags_ = flags & 0xFFFF;
        dirty_ = true;
    }
    kv::com::ComPtr<ISymbol> symbol() override { return symbol_; }
    void setSymbol(ISymbol* symbol) override
    {
        if (symbol && !acceptsSymbol(symbol))
            throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "The symbol does not suit this element.");
        symbol_ = symbol;
        dirty_ = true;
    }
    int32_t hitTest(double x, double y, double tolerance, bool selected) override
    {
        if (selected) {
            const int h = elements::hitHandle(this->bounds(), x, y, tolerance);
            if (h >= 0) return h;
        }
        return hitShape(x, y, tolerance) ? kHitBody : kHitMiss;
    }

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
        if (!name_.empty()) e.append_attribute("name") = name_.c_str();
        e.append_attribute("flags") = flags_;
        if (symbol_) cartoxml::saveChild(e, "Symbol", symbol_.get());
        saveProps(e);
        dirty_ = false;
    }
    void Load(pugi::xml_node e) override
    {
        const std::string name = cartoxml::readText(e, "name");
        const int32_t flags = cartoxml::readInt(e, "flags", 0);
        kv::com::ComPtr<ISymbol> symbol = cartoxml::loadChildAs<ISymbol>(e, "Symbol");
        if (symbol && !acceptsStoredSymbol(symbol.get(), e)) cartoxml::fail("The element's symbol is of the wrong kind.");
        loadProps(e);  // validates before the common settings change
        name_ = name;
        flags_ = static_cast<uint32_t>(flags) & 0xFFFF;
        // Save writes a symbol whenever there is one: none stored means none.
        symbol_ = symbol;
        dirty_ = false;
    }
    kv::com::ComPtr<IUnknown> Copy() override { return cartoxml::copyThroughXml(this->identity()); }

protected:
    // Gives a new element of the class the settings every element has, the
    // symbol as a copy of its own (the two never share one). False when the
    // symbol cannot be copied.
    bool copyCommonTo(ElementBase& to)
    {
        to.name_ = name_;
        to.flags_ = flags_;
        to.symbol_ = nullptr;
        if (!symbol_) return true;
        auto own = symbol_.template query<IObjectCopy>();
        to.symbol_ = own ? own->Copy().template query<ISymbol>() : cartoxml::copyAs<ISymbol>(symbol_.get());
        return static_cast<bool>(to.symbol_);
    }

    virtual bool acceptsSymbol(ISymbol* symbol) = 0;
    // Whether a stored symbol suits the element as stored in e: checked before
    // anything is loaded, so an element whose kind follows its stored shape
    // judges by the stored one, not by the shape it has now.
    virtual bool acceptsStoredSymbol(ISymbol* symbol, pugi::xml_node) { return acceptsSymbol(symbol); }
    virtual bool hitShape(double x, double y, double tolerance) = 0;
    virtual void saveProps(pugi::xml_node e) = 0;
    virtual void loadProps(pugi::xml_node e) = 0;

    std::string name_;
    uint32_t flags_ = 0;
    kv::com::ComPtr<ISymbol> symbol_;
    bool dirty_ = true;
};

namespace elements {
// xy pairs as text "x y x y ..." and back; reading checks every number.
std::string pointsToText(const double* xy, size_t vertexCount);
std::vector<double> pointsFromText(const char* text);
// The element stored in an object node; a node of an unknown class or of a
// class that is no element raises ComError(E_INVALIDARG, IPersistXML).
kv::com::ComPtr<IMapElement> loadElementNode(pugi::xml_node node);
// A stored element in words for a message: "Element 3 (a GeometryElement
// named "Area")", position counted from 1.
std::string describeStoredElement(pugi::xml_node node, size_t position);
// Whether the symbol implements iid: what acceptsSymbol asks of a symbol.
inline bool symbolIs(ISymbol* s, const IID& iid)
{
    void* pv = nullptr;
    if (FAILED(s->QueryInterface(iid, &pv)) || !pv) return false;
    static_cast<IUnknown*>(pv)->Release();
    return true;
}
}  // namespace elements

}  // namespace kv::engine
