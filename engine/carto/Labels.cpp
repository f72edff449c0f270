/*
 * Stores how a layer is labelled and moves it to and from XML. LayerLabels holds one
 * LabelProperties, which in turn holds the text symbol, the placement object and the style field
 * names; saving and loading follow the same nesting through child elements. Both constructors
 * create working defaults, so a symbol and a property set exist before anything is loaded.
 */
#include "engine/carto/Labels.h"

#include <cmath>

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

namespace {
double checkedScale(double d)
{
    // Written as !(d >= 0) so that NaN, which fails every comparison, is refused along with
    // negative numbers.
    if (!(d >= 0) || !std::isfinite(d))
        throw kv::com::ComError(E_INVALIDARG, ILabelProperties::iid, "A scale limit must be 0 or positive.");
    return d;
}
}  // namespace

void LabelProperties::setMinimumScale(double d) { minScale_ = checkedScale(d); }
void LabelProperties::setMaximumScale(double d) { maxScale_ = checkedScale(d); }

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
    e.append_attribute("layerScales") = layerScales_;
    cartoxml::writeDouble(e, "minScale", minScale_);
    cartoxml::writeDouble(e, "maxScale", maxScale_);
    cartoxml::saveChild(e, "TextSymbol", symbol_.get());
    cartoxml::saveChild(e, "Placement", placement_.get());
    // Written only when true; Load takes a missing attribute as false.
    if (asStored_) e.append_attribute("asStored") = true;
    if (style_.any()) {
        pugi::xml_node s = e.append_child("StyleFields");
        s.append_attribute("angle") = style_.angle.c_str();
        s.append_attribute("font") = style_.font.c_str();
        s.append_attribute("size") = style_.size.c_str();
        s.append_attribute("color") = style_.color.c_str();
    }
}

void LabelProperties::Load(pugi::xml_node e)
{
    const bool enabled = cartoxml::readBool(e, "enabled", false);
    const bool layerScales = cartoxml::readBool(e, "layerScales", true);
    const bool asStored = cartoxml::readBool(e, "asStored", false);
    const double mn = cartoxml::readDouble(e, "minScale", 0), mx = cartoxml::readDouble(e, "maxScale", 0);
    // The limits are checked and both children loaded before the first member is assigned, so an
    // exception from these steps leaves the object as it was.
    if (!(mn >= 0) || !(mx >= 0) || !std::isfinite(mn) || !std::isfinite(mx))
        cartoxml::fail("<" + std::string(e.name()) + ">: label scale limits must not be negative.");
    auto symbol = cartoxml::loadChildAs<ITextSymbol>(e, "TextSymbol");
    auto placement = cartoxml::loadChild(e, "Placement", IUnknown::iid);
    enabled_ = enabled;
    field_ = cartoxml::readText(e, "field");
    layerScales_ = layerScales;
    asStored_ = asStored;
    minScale_ = mn;
    maxScale_ = mx;
    // Without a stored symbol the present one stays, which keeps symbol_ from becoming null. The
    // placement has no such rule and is replaced even by null.
    if (symbol) symbol_ = symbol;
    placement_ = placement;
    // Cleared first, so that field names from before the load do not survive when the element is
    // absent.
    style_ = {};
    if (pugi::xml_node s = e.child("StyleFields")) {
        style_.angle = cartoxml::readText(s, "angle");
        style_.font = cartoxml::readText(s, "font");
        style_.size = cartoxml::readText(s, "size");
        style_.color = cartoxml::readText(s, "color");
    }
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
    // Properties that are not stored leave the existing ones in place, so props_ stays non-null.
    if (auto p = cartoxml::loadChildAs<ILabelProperties>(e, "Properties")) props_ = p;
}

}  // namespace kv::engine
