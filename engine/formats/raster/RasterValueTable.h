#pragma once
// The attribute table of a raster (the first band's that has one), read whole
// into memory when asked for: a key field with the row's position, then the
// table's columns. Its field "Value" is the cell value a row describes: the
// column of that name or of the minimum-maximum use, or, for a table of equal
// value bins without such a column, a first field made from the bins.
#include <memory>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"

class GDALDataset;

namespace kv::engine {

class RasterValueTable : public std::enable_shared_from_this<RasterValueTable> {
public:
    // None when no band of the dataset has an attribute table.
    static std::shared_ptr<const RasterValueTable> read(GDALDataset* dataset);

    kv::com::ComPtr<IFields> fields() const { return fields_; }
    int32_t rowCount() const { return int32_t(rows_.size()); }
    // The value of field index (-2 the key, the row's position) of a row.
    FieldValue value(int32_t position, int32_t index) const;
    // Row at position 0..count-1, none past the end; read only.
    kv::com::ComPtr<ITableRow> row(int32_t position) const;
    // Every row in table order; a filter is refused (the table is read whole).
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) const;
    // The band (from 1) whose table this is.
    int band() const { return band_; }
    // The column of the band's table a field shows; -1 for a field made from
    // the table's value bins (none to write to).
    int column(int32_t field) const;

private:
    kv::com::ComPtr<IFields> fields_;
    std::vector<std::vector<FieldValue>> rows_;
    int band_ = 1;
    bool bins_ = false;
};

}  // namespace kv::engine
