#include "engine/geometry/GeometryXml.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"

namespace kv::engine::geometryxml {

void writeDouble(pugi::xml_node e, const char* name, double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    e.append_attribute(name) = buf;
}

std::optional<double> readDouble(pugi::xml_node e, const char* name)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::nullopt;
    const char* text = a.value();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                "<" + std::string(e.name()) + ">: attribute '" + name + "' is not a number: '" + text +
                                    "'");
    return v;
}

void saveSpatialReference(pugi::xml_node e, ISpatialReference* sr)
{
    if (sr) e.append_child("SpatialReference").text() = sr->wkt().c_str();
}

kv::com::ComPtr<ISpatialReference> loadSpatialReference(pugi::xml_node e)
{
    pugi::xml_node n = e.child("SpatialReference");
    if (!n) return {};
    std::string error;
    auto sr = spatialReferenceFromText(n.text().as_string(), &error);
    if (!sr)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                "<" + std::string(e.name()) + ">: the spatial reference cannot be read: " + error);
    return sr;
}

}  // namespace kv::engine::geometryxml
