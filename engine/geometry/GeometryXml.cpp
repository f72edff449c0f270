/*
 * Writes and reads the numbers and the spatial reference that geometry elements carry in XML. Each
 * reader separates two cases: something absent gives an empty result, while something present but
 * unreadable throws and names the element, so damaged input never passes for an omitted value.
 */
#include "engine/geometry/GeometryXml.h"

#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"

namespace kv::engine::geometryxml {

void writeDouble(pugi::xml_node e, const char* name, double v)
{
    e.append_attribute(name) = kv::com::doubleToChars(v).c_str();
}

std::optional<double> readDouble(pugi::xml_node e, const char* name)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::nullopt;
    const char* text = a.value();
    // Z and M may be stored as "nan" (no measure).
    const std::optional<double> v = kv::com::doubleFromChars(text, /*acceptNonFinite=*/true);
    if (!v)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                "<" + std::string(e.name()) + ">: attribute '" + name + "' is not a number: '" + text +
                                    "'");
    return v;
}

void saveSpatialReference(pugi::xml_node e, ISpatialReference* sr)
{
    // A null reference writes no child at all, which loadSpatialReference reads back as none.
    if (sr) e.append_child("SpatialReference").text() = sr->wkt().c_str();
}

kv::com::ComPtr<ISpatialReference> loadSpatialReference(pugi::xml_node e)
{
    pugi::xml_node n = e.child("SpatialReference");
    // Only a missing child counts as absent; an element that is there but blank still goes to the
    // parser below.
    if (!n) return {};
    std::string error;
    auto sr = spatialReferenceFromText(n.text().as_string(), &error);
    if (!sr)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                "<" + std::string(e.name()) + ">: the spatial reference cannot be read: " + error);
    return sr;
}

}  // namespace kv::engine::geometryxml
