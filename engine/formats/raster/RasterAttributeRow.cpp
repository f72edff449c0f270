/*
 * Looks up the attribute table row for one cell value and appends its columns to two parallel
 * lists, names and texts. The checks that can fail come before the first append, so false leaves
 * both lists as they were.
 */
#include "engine/formats/raster/RasterAttributeRow.h"

#include <charconv>
#include <gdal_priv.h>
#include <gdal_rat.h>

#include "engine/data/IRaster.h"
#include "engine/formats/raster/RasterDataset.h"

namespace kv::engine {

bool rasterAttributeRow(IUnknown* raster, int32_t band, double value, std::vector<std::string>& names,
                        std::vector<std::string>& texts)
{
    auto source = kv::com::query<IRasterDataset>(raster);
    auto* dataset = dynamic_cast<RasterDataset*>(source.get());
    GDALDataset* ds = dataset ? dataset->dataset() : nullptr;
    if (!ds || band < 0 || band >= ds->GetRasterCount()) return false;
    // GDAL counts bands from 1, so band 0 here is its band 1.
    GDALRasterAttributeTable* rat = ds->GetRasterBand(band + 1)->GetDefaultRAT();
    if (!rat) return false;
    const int row = rat->GetRowOfValue(value);
    if (row < 0 || row >= rat->GetRowCount()) return false;
    for (int c = 0; c < rat->GetColumnCount(); ++c) {
        names.emplace_back(rat->GetNameOfCol(c));
        if (rat->GetTypeOfCol(c) == GFT_Real) {
            // The fewest digits that give the number back, in any locale.
            char buffer[32];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, rat->GetValueAsDouble(row, c));
            // to_chars writes no terminating zero; r.ptr marks where the text ends.
            texts.emplace_back(buffer, r.ptr);
        } else {
            texts.emplace_back(rat->GetValueAsString(row, c));
        }
    }
    return true;
}

}  // namespace kv::engine
