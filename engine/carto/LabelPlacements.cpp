/*
 * Checks and stores the settings of label placements and creates the placement objects by geometry
 * kind. The setters and Load apply the same bounds, so a position or offset is held to the same
 * range whether a caller sets it or XML supplies it. Load passes the current values as the
 * fallbacks for its reads.
 */
#include "engine/carto/LabelPlacements.h"

#include <cmath>

#include "engine/carto/CartoXml.h"
#include "platform/com/ComError.h"

namespace kv::engine {

template <const CLSID& Clsid, class Iface, int32_t Last>
void PositionedPlacement<Clsid, Iface, Last>::setPosition(int32_t p)
{
    if (p < 0 || p > Last) throw kv::com::ComError(E_INVALIDARG, Iface::iid, "Unknown label position " + std::to_string(p) + ".");
    position_ = p;
}

template <const CLSID& Clsid, class Iface, int32_t Last>
void PositionedPlacement<Clsid, Iface, Last>::setOffset(double points)
{
    // Written as a negated comparison so that NaN is refused too; points < 0 would let it through.
    if (!(points >= 0) || !std::isfinite(points))
        throw kv::com::ComError(E_INVALIDARG, Iface::iid, "A label offset must be 0 or more points.");
    offset_ = points;
}

template <const CLSID& Clsid, class Iface, int32_t Last>
void PositionedPlacement<Clsid, Iface, Last>::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("position") = position_;
    cartoxml::writeDouble(e, "offset", offset_);
}

template <const CLSID& Clsid, class Iface, int32_t Last>
void PositionedPlacement<Clsid, Iface, Last>::Load(pugi::xml_node e)
{
    const int32_t p = cartoxml::readInt(e, "position", position_);
    const double o = cartoxml::readDouble(e, "offset", offset_);
    // Both values are checked as locals before either is stored, so a refused element changes
    // neither.
    if (p < 0 || p > Last || !(o >= 0) || !std::isfinite(o))
        cartoxml::fail("<" + std::string(e.name()) + ">: label position or offset out of range.");
    position_ = p;
    offset_ = o;
}

// The template bodies exist only in this source, so each combination used elsewhere has to be
// instantiated here or it will not link.
template class PositionedPlacement<CLSID_PointLabelPlacement, IPointLabelPlacement, kPointLabelBottomRight>;
template class PositionedPlacement<CLSID_LineLabelPlacement, ILineLabelPlacement, kLineLabelBelow>;

void LineLabelPlacement::Save(pugi::xml_node e)
{
    PositionedPlacement::Save(e);
    e.append_attribute("along") = along_;
}

void LineLabelPlacement::Load(pugi::xml_node e)
{
    const bool along = cartoxml::readBool(e, "along", along_);
    // The base may refuse the element; along_ is stored only afterwards, so a failed load leaves
    // the whole object unchanged.
    PositionedPlacement::Load(e);
    along_ = along;
}

void PolygonLabelPlacement::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("alwaysInside") = inside_;
}

void PolygonLabelPlacement::Load(pugi::xml_node e) { inside_ = cartoxml::readBool(e, "alwaysInside", inside_); }

kv::com::ComPtr<IUnknown> makeLabelPlacement(int32_t kind)
{
    // The cast goes through the placement's own interface because the object inherits IUnknown
    // along several paths, and a direct conversion would be ambiguous.
    switch (kind) {
    case 1: return kv::com::ComPtr<IUnknown>(static_cast<IPointLabelPlacement*>(kv::com::make<PointLabelPlacement>().get()));
    case 2: return kv::com::ComPtr<IUnknown>(static_cast<ILineLabelPlacement*>(kv::com::make<LineLabelPlacement>().get()));
    case 3:
        return kv::com::ComPtr<IUnknown>(static_cast<IPolygonLabelPlacement*>(kv::com::make<PolygonLabelPlacement>().get()));
    default: return {};
    }
}

}  // namespace kv::engine
