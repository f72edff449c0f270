#pragma once
// A CAD drawing in the map: one group layer named after the drawing, holding
// a feature layer per kind of entity (texts, points, lines, polygons, in
// that order from the top), each drawn, identified and selected as any
// feature layer is. Texts show their words as labels.
#include <string>

#include "engine/carto/IMapLayer.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

// Throws ComError with the reason when the drawing cannot be read.
kv::com::ComPtr<IMapLayer> makeCadLayer(const std::string& path);

}  // namespace kv::engine
