/*
 * Translates GDAL's cell types into the program's own codes and tells which of those codes stand
 * for integers.
 */
#include "engine/formats/raster/RasterCellTypes.h"

#include <gdal.h>

namespace kv::engine {

int32_t cellTypeCode(int32_t gdalDataType)
{
    switch (GDALDataType(gdalDataType)) {
    case GDT_Byte: return 0;
    case GDT_Int16: return 1;
    case GDT_Int32: return 2;
    case GDT_Float32: return 3;
    case GDT_Float64: return 4;
    case GDT_UInt16: return 9;
    case GDT_UInt32: return 10;
    case GDT_Int64: return 11;
    case GDT_UInt64: return 12;
    default: return kCellTypeUnknown;
    }
}

// Codes 3 and 4 are the two float types, so they are ruled out by number.
bool isIntegerCellType(int32_t code) { return code != 3 && code != 4 && code != kCellTypeUnknown && code <= 13; }

}  // namespace kv::engine
