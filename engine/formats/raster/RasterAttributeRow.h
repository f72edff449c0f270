#pragma once
// The row of a band's raster attribute table that describes a cell value.
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"

namespace kv::engine {

// The columns of the row of band's (0-based) attribute table that holds
// value (a "Value" column, or the table's value ranges), as names and texts.
// False, with nothing added, when the raster (a raster dataset of the
// engine) has no attribute table for the band or no row for the value.
bool rasterAttributeRow(IUnknown* raster, int32_t band, double value, std::vector<std::string>& names,
                        std::vector<std::string>& texts);

}  // namespace kv::engine
