#pragma once
// The program's own raster cell-type codes, as stored with renderers and
// used to choose a cell reader: 0 unsigned 8-bit, 1 signed 16-bit, 2 signed
// 32-bit, 3 32-bit float, 4 64-bit float, 8 signed 8-bit, 9 unsigned 16-bit,
// 10 unsigned 32-bit, 11 signed 64-bit, 12 unsigned 64-bit, 65535 unknown
// (complex cells included). Datasets report GDAL's type; this translates.
#include <cstdint>

namespace kv::engine {

inline constexpr int32_t kCellTypeUnknown = 65535;

int32_t cellTypeCode(int32_t gdalDataType);

// Cells a renderer can classify value by value: integers of known type.
bool isIntegerCellType(int32_t cellTypeCode);

}  // namespace kv::engine
