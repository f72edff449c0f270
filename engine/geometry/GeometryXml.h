#pragma once
// The XML form of geometry values: numbers as attributes in full precision and
// the spatial reference as a <SpatialReference> child holding its WKT.
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "engine/geometry/ISpatialReference.h"

namespace kv::engine::geometryxml {

void writeDouble(pugi::xml_node e, const char* name, double v);
// Absent: nullopt. Present but not a number: ComError(E_INVALIDARG, IPersistXML)
// naming the element and the value.
std::optional<double> readDouble(pugi::xml_node e, const char* name);
void saveSpatialReference(pugi::xml_node e, ISpatialReference* sr);
// None when absent; unreadable text raises ComError(E_INVALIDARG, IPersistXML).
kv::com::ComPtr<ISpatialReference> loadSpatialReference(pugi::xml_node e);

}  // namespace kv::engine::geometryxml
