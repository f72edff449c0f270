#pragma once
// Symbology files: the drawing rule (renderer) of one layer, tagged with the
// geometry kind it was made for, and the rule that says which layers a
// stored renderer fits.
#include <string>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"

namespace kv::engine {

inline constexpr const char* kSymbologyFileEnding = ".ksy";

struct Symbology {
    // "Point", "LineString", "Polygon", or empty.
    std::string featureType;
    // The stored renderer (IFeatureRenderer or IRasterRenderer); none for an empty file.
    kv::com::ComPtr<IUnknown> renderer;
};

// The name of a geometry kind (1 point, 2 line, 3 polygon); empty for others.
std::string featureTypeName(int32_t kind);
// Writes the renderer of a feature or raster layer (an empty file for any
// other object). Complete or not at all; raises ComError naming the file.
void saveSymbologyFile(const std::string& path, IUnknown* layer);
// Raises ComError naming the file when it is not readable, not a symbology
// file, or names a class outside the allow-list.
Symbology loadSymbologyFile(const std::string& path);

// A feature renderer made for featureType fits a layer of this geometry kind.
bool featureSymbologyFits(int32_t kind, const std::string& featureType);
// A raster renderer fits the layer: three bands need a raster with three;
// a value renderer needs a pixel type other than 3, 4, 65535 and at most 13.
bool rasterSymbologyFits(IRasterLayer* layer, IRasterRenderer* renderer);
// Gives a copy of the stored renderer to the layer when it fits; false (the
// layer unchanged) when it does not or the layer is neither kind. A renderer
// the layer refuses (one naming a field its data lacks) does not fit either;
// the layer's words for why are then in *reason.
bool applySymbology(const Symbology& symbology, IUnknown* layer, std::string* reason = nullptr);

}  // namespace kv::engine
