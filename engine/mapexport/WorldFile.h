#pragma once
// The world file of a raster picture: six lines, the x step per column, the
// two rotation terms, the y step per row, and the map coordinates of the
// centre of the top left pixel.
#include <array>
#include <string>

namespace kv::engine {

// The text of the world file of a picture with GDAL's geotransform.
std::string WorldFileText(const std::array<double, 6>& geoTransform);

}  // namespace kv::engine
