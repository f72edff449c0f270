/*
 * Copies the first raster attribute table found in a GDAL dataset into memory and serves it as
 * read-only rows. RasterValueTable::read builds the field list and all cell values up front, after
 * which nothing here goes back to the dataset. Row and cursor objects hold only a position and a
 * shared pointer to that table, so they stay usable after the caller has let go of it. A request
 * for a cell ends in RasterValueTable::value, which checks the position and the index.
 */
#include "engine/formats/raster/RasterValueTable.h"

#include <algorithm>
#include <gdal_priv.h>
#include <gdal_rat.h>

#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// A view of one row: reads go to the table with the stored position, and the calls that would
// write throw. discard does nothing, as there can be no pending change to drop.
class RasterValueTableRow : public kv::com::ComObject<ITableRow> {
public:
    RasterValueTableRow(std::shared_ptr<const RasterValueTable> table, int32_t position)
        : table_(std::move(table)), position_(position)
    {
    }
    FieldValue value(int32_t index) override { return table_->value(position_, index); }
    void setValue(int32_t, const FieldValue&) override { readOnly(); }
    ComPtr<IFields> fields() override { return table_->fields(); }
    int32_t id() override { return position_; }
    void deleteRow() override { readOnly(); }
    void store() override { readOnly(); }
    void discard() override {}

private:
    [[noreturn]] static void readOnly()
    {
        throw ComError(E_ACCESSDENIED, ITableRow::iid, "The attribute table of a raster is read only");
    }
    std::shared_ptr<const RasterValueTable> table_;
    int32_t position_;
};

class RasterValueTableCursor : public kv::com::ComObject<ITableCursor> {
public:
    explicit RasterValueTableCursor(std::shared_ptr<const RasterValueTable> table) : table_(std::move(table)) {}
    // The position moves only while rows remain, so calls after the last row keep giving null.
    // With two rows the calls give row 0, row 1, null, null.
    ComPtr<ITableRow> nextRow() override { return next_ < table_->rowCount() ? table_->row(next_++) : ComPtr<ITableRow>(); }

private:
    std::shared_ptr<const RasterValueTable> table_;
    int32_t next_ = 0;
};

// Column types other than integer and real are shown as text, which matches the default case in
// read that fetches such cells as strings. A new case here needs its counterpart there.
int32_t fieldTypeOfColumn(GDALRATFieldType type)
{
    switch (type) {
    case GFT_Integer:
        return kFieldTypeInt32;
    case GFT_Real:
        return kFieldTypeDouble;
    default:
        return kFieldTypeVarWideText;
    }
}

}  // namespace

std::shared_ptr<const RasterValueTable> RasterValueTable::read(GDALDataset* dataset)
{
    if (!dataset) return {};
    GDALRasterAttributeTable* rat = nullptr;
    // Raised before each look, so it stops on the number of the band that gave the table, counted
    // from 1 as GDAL does. If band 1 has no table and band 2 has one, it ends at 2.
    int band = 0;
    while (!rat && ++band <= dataset->GetRasterCount()) rat = dataset->GetRasterBand(band)->GetDefaultRAT();
    if (!rat || rat->GetColumnCount() == 0) return {};
    auto table = std::make_shared<RasterValueTable>();
    table->band_ = band;
    auto fields = kv::com::make<FieldsEdit>();
    fields->add(kv::com::make<FieldDefinition>("ObjectID", kObjectIdFieldType).query<IField>());
    const int columns = rat->GetColumnCount();
    // The column named "Value", else the first of the minimum-maximum use, holds the cell values.
    int named = -1, minMax = -1;
    for (int c = 0; c < columns; ++c) {
        // Only the first match of each kind is kept. The name wins: once a column is called
        // "Value", a minimum-maximum column keeps its own name below.
        if (named < 0 && kv::com::asciiEqualsNoCase(rat->GetNameOfCol(c), "Value")) named = c;
        if (minMax < 0 && rat->GetUsageOfCol(c) == GFU_MinMax) minMax = c;
    }
    // Equal bins without a value column: the bins' values come first.
    double firstBin = 0, binSize = 0;
    // The binning is asked for only when no column can supply the cell values.
    const bool bins = named < 0 && minMax < 0 && rat->GetLinearBinning(&firstBin, &binSize);
    table->bins_ = bins;
    if (bins) fields->add(kv::com::make<FieldDefinition>("Value", kFieldTypeDouble).query<IField>());
    for (int c = 0; c < columns; ++c) {
        // Without a minimum-maximum column minMax is -1, which no c equals, so the columns keep
        // their names.
        const std::string name = named < 0 && c == minMax ? std::string("Value") : std::string(rat->GetNameOfCol(c));
        fields->add(kv::com::make<FieldDefinition>(name, fieldTypeOfColumn(rat->GetTypeOfCol(c))).query<IField>());
    }
    const int rows = rat->GetRowCount();
    table->rows_.resize(size_t(std::max(0, rows)));
    for (int r = 0; r < rows; ++r) {
        std::vector<FieldValue>& row = table->rows_[size_t(r)];
        row.reserve(size_t(columns) + (bins ? 1 : 0));
        // The value follows from the row number: with firstBin 10 and binSize 5, rows 0, 1 and 2
        // get 10, 15 and 20.
        if (bins) row.emplace_back(firstBin + binSize * r);
        for (int c = 0; c < columns; ++c) {
            switch (rat->GetTypeOfCol(c)) {
            case GFT_Integer:
                row.emplace_back(int64_t(rat->GetValueAsInt(r, c)));
                break;
            case GFT_Real:
                row.emplace_back(rat->GetValueAsDouble(r, c));
                break;
            default:
                // GDAL may reuse the returned text on a later call, so it is copied at once.
                row.emplace_back(std::string(rat->GetValueAsString(r, c)));
                break;
            }
        }
    }
    table->fields_ = fields.query<IFields>();
    return table;
}

// The order of the checks matters. A position outside the table gives an empty value whatever the
// index is, and the key is answered before the range test, which would refuse -2.
FieldValue RasterValueTable::value(int32_t position, int32_t index) const
{
    if (position < 0 || position >= rowCount()) return {};
    if (index == -2) return int64_t(position);
    const auto& row = rows_[size_t(position)];
    if (index < 0 || size_t(index) >= row.size())
        throw ComError(E_INVALIDARG, ITableRow::iid, "No field at that index");
    return row[size_t(index)];
}

// Undoes the shift made by the bin field: with bins, field 0 gives -1 and field 1 gives column 0;
// without them, field and column numbers are equal. A field outside the list gives -1 too.
int RasterValueTable::column(int32_t field) const
{
    const int c = field - (bins_ ? 1 : 0);
    return field >= 0 && field < fields_->count() && c >= 0 ? c : -1;
}

ComPtr<ITableRow> RasterValueTable::row(int32_t position) const
{
    if (position < 0 || position >= rowCount()) return {};
    // shared_from_this needs a table owned by a shared_ptr, as read makes it; on any other table
    // it throws.
    return kv::com::make<RasterValueTableRow>(shared_from_this(), position).query<ITableRow>();
}

ComPtr<ITableCursor> RasterValueTable::rows(IFeatureFilter* filter) const
{
    if (filter) throw ComError(E_NOTIMPL, ITable::iid, "The attribute table of a raster is read whole, without a filter");
    return kv::com::make<RasterValueTableCursor>(shared_from_this()).query<ITableCursor>();
}

}  // namespace kv::engine
