#pragma once
// Reads the sort keys of the records a table window shows: one pass of a
// cursor that fetches only the key fields (no shapes), recording each
// record's row key and its key values by column. The reader is used by one
// thread at a time; its data object must not be shared with another thread
// while it reads.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"
#include "tables/SortKeyColumns.h"

// Special fields of a sort key: the record's identifier, and no field at all
// (a column that shows no field sorts by the row number).
inline constexpr int32_t kSortFieldIdentifier = -2;
inline constexpr int32_t kSortFieldNone = -99;

struct SortKeySource {
    int32_t kind = 0;
    int32_t field = kSortFieldNone;
};

class SortKeyReader {
public:
    // The records of a feature class that a filter (none: all) and a
    // definition query pass, in cursor order; a row's key is the record's
    // identifier, or its place in the cursor order when it has none.
    static SortKeyReader overFeatures(kv::com::ComPtr<IFeatureClass> featureClass, IFeatureFilter* rowSource,
                                      const std::string& definitionQuery, std::vector<SortKeySource> keys);
    // The rows of a table in table order, each keyed by its position; with
    // positions (ascending), only the rows at those positions.
    static SortKeyReader overTableRows(kv::com::ComPtr<ITable> table, std::vector<SortKeySource> keys,
                                       std::vector<int32_t> positions = {}, bool onlyPositions = false);

    // The number of records expected (for progress; the window knows how many
    // rows it shows), -1 when unknown.
    int64_t expected() const { return expected_; }
    void setExpected(int64_t rows) { expected_ = rows; }
    // Reads up to limit more records; false once the last one was read.
    bool readSome(size_t limit);
    size_t rowsRead() const { return rowKeys_.size(); }
    const std::vector<int32_t>& rowKeys() const { return rowKeys_; }
    const std::vector<SortKeyColumn>& columns() const { return columns_; }

private:
    SortKeyReader(std::vector<SortKeySource> keys);
    void open();
    void addValues(IFeature* feature, ITableRow* row, int32_t identifier);

    std::vector<SortKeySource> keys_;
    kv::com::ComPtr<IFeatureClass> featureClass_;
    kv::com::ComPtr<IFeatureFilter> filter_;
    kv::com::ComPtr<ITable> table_;
    std::vector<int32_t> positions_;
    bool onlyPositions_ = false;
    std::vector<bool> dateField_;
    kv::com::ComPtr<IFeatureCursor> features_;
    kv::com::ComPtr<ITableCursor> rows_;
    bool opened_ = false;
    bool done_ = false;
    int64_t expected_ = -1;
    int32_t position_ = 0;
    size_t nextPosition_ = 0;
    std::vector<int32_t> rowKeys_;
    std::vector<SortKeyColumn> columns_;
};
