#include "engine/carto/Labels.h"

#include "engine/carto/CartoXml.h"
#include "engine/carto/TextSymbol.h"
#include "platform/com/ComError.h"

namespace kv::engine {

LabelProperties::LabelProperties()
{
    auto t = kv::com::make<TextSymbol>();
    symbol_ = kv::com::ComPtr<ITextSymbol>(static_cast<ITextSymbol*>(t.get()));
}

void LabelProperties::setTextSymbol(ITextSymbol* s)
{
    if (!s) throw kv::com::ComError(E_POINTER, ILabelProperties::iid, "Labels need a text symbol.");
    symbol_ = s;
}

HRESULT LabelProperties::GetClassID(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = CLSID_LabelProperties;
    return S_OK;
}

void LabelProperties::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("enabled") = enabled_;
    e.append_attribute("field") = field_.c_str();
    cartoxml::saveChild(e, "TextSymbol", symbol_.get());
}

void LabelProperties::Load(pugi::xml_node e)
{
    const bool enabled = cartoxml::readBool(e, "enabled", false);
    auto symbol = cartoxml::loadChildAs<ITextSymbol>(e, "TextSymbol");
    enabled_ = enabled;
    field_ = cartoxml::readText(e, "field");
    if (symbol) symbol_ = symbol;
}

LayerLabels::LayerLabels()
{
    auto p = kv::com::make<LabelProperties>();
    props_ = kv::com::ComPtr<ILabelProperties>(static_cast<ILabelProperties*>(p.get()));
}

void LayerLabels::setProperties(ILabelProperties* p)
{
    if (!p) throw kv::com::ComError(E_POINTER, ILayerLabels::iid, "Label properties are required.");
    props_ = p;
}

HRESULT LayerLabels::GetClassID(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = CLSID_LayerLabels;
    return S_OK;
}

void LayerLabels::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    cartoxml::saveChild(e, "Properties", props_.get());
}

void LayerLabels::Load(pugi::xml_node e)
{
    if (auto p = cartoxml::loadChildAs<ILabelProperties>(e, "Properties")) props_ = p;
}

}  // namespace kv::engine
