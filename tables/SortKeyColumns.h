#pragma once
// The sort keys of many rows, kept by column and prepared once (numbers
// converted, texts folded), and the order they give: the same order as a
// stable sort under CompareSortRecords, reversed whole for a descending sort.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "tables/SortComparison.h"

class SortKeyColumn {
public:
    explicit SortKeyColumn(int32_t kind) : kind_(kind) {}
    int32_t kind() const { return kind_; }
    void reserveRows(size_t rows);
    // Appends the next row's value.
    void add(const kv::engine::FieldValue& value);
    size_t size() const { return ordered_.size(); }
    // An unsigned number whose order is the order of the prepared values
    // (texts: their first eight bytes).
    uint64_t orderedBits(uint32_t row) const { return ordered_[row]; }
    // -1, 0 or 1: the two rows' values by the column's kind.
    int compareRows(uint32_t left, uint32_t right) const;
    bool isText() const { return kind_ != kSortKeyWhole && kind_ != kSortKeyReal; }
    // A text column's folded text of a row: its length, and bytes 8 * chunk
    // to 8 * chunk + 7 as an unsigned number of the same order.
    size_t textSize(uint32_t row) const;
    uint64_t textChunk(uint32_t row, size_t chunk) const;

private:
    int32_t kind_;
    std::vector<uint64_t> ordered_;
    // Folded texts of a text column.
    std::vector<std::string> texts_;
};

// The rows 0..rows-1 in sorted order: keys in turn decide, then the row. For a
// descending sort the whole ascending sequence is reversed (rows with equal
// keys come in reverse load order). Empty when cancel was raised.
std::vector<uint32_t> SortRowOrder(const std::vector<SortKeyColumn>& keys, size_t rows, bool ascending,
                                   const std::atomic<bool>* cancel = nullptr);
