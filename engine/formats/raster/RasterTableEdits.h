#pragma once
// The edit session of a raster's attribute table: values changed through the
// table's rows are kept by row and field, in operations that undo and redo
// take back and make again as a whole, until they are saved. Saving writes
// the band's table into the raster's .aux.xml, where GDAL keeps the tables
// of rasters whose format holds none: the new file is read back and checked
// before it takes the old one's place through the journaled swap, so the
// table on disk is the old one or the new one, never a mix.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/formats/raster/RasterValueTable.h"

namespace kv::engine {

class RasterTableEdits : public std::enable_shared_from_this<RasterTableEdits> {
public:
    RasterTableEdits(std::string rasterPath, std::shared_ptr<const RasterValueTable> table);

    // The file a raster's attribute tables are kept in.
    static std::string auxPath(const std::string& rasterPath);
    // Whether the band's table is kept in the raster's .aux.xml, so that a
    // save can write it there.
    static bool savable(const std::string& rasterPath, int band);

    // A field's value in a row as the session shows it.
    FieldValue value(int32_t row, int32_t field) const;
    // A row whose values can be set and stored into the session.
    kv::com::ComPtr<ITableRow> row(int32_t position);
    kv::com::ComPtr<ITableCursor> rows();

    // The changes stored between these two are one operation; a change
    // stored outside them is one of its own.
    void startOperation();
    void stopOperation();
    void undo(int32_t count);
    void redo(int32_t count);
    // The operations made and not taken back since the last save.
    int32_t pendingEdits() const { return int32_t(applied_); }

    // Checks a value for a field and gives it in the column's type; throws
    // ComError (E_INVALIDARG) naming the field when it does not fit.
    FieldValue fitted(int32_t field, const FieldValue& value) const;
    // Keeps changed values of a row as an operation.
    void keep(int32_t row, const std::map<int32_t, FieldValue>& values);
    // Writes the kept values into the band's table on disk; throws ComError
    // with the reason, the file as it was. The operations are forgotten.
    void save();

private:
    struct Change {
        int32_t row = 0;
        int32_t field = 0;
        FieldValue before;
        FieldValue after;
    };
    void apply(const std::vector<Change>& operation, bool undo);

    std::string rasterPath_;
    std::shared_ptr<const RasterValueTable> table_;
    std::map<std::pair<int32_t, int32_t>, FieldValue> values_;
    std::vector<std::vector<Change>> operations_;
    size_t applied_ = 0;
    int depth_ = 0;
    std::vector<Change> open_;
};

}  // namespace kv::engine
