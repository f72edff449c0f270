#pragma once
// The texts of the rows a table window shows now: a block of consecutive grid
// rows, each with one formatted text per data column. Filled page by page as
// the grid scrolls; never read from the source while the grid draws.
#include <QString>
#include <vector>

namespace kv::tables {

class TablePageCache {
public:
    // Empties the cache (its buffer stays for the next page).
    void clear()
    {
        first_ = 0;
        count_ = 0;
    }
    // Drops the buffer as well (the columns changed).
    void reset()
    {
        clear();
        texts_.clear();
        texts_.shrink_to_fit();
    }
    // Makes room for count rows of columns texts from row first on, all empty.
    void prepare(int first, int count, int columns);
    bool holds(int firstRow, int lastRow) const
    {
        return count_ > 0 && firstRow >= first_ && lastRow < first_ + count_;
    }
    bool holdsRow(int row) const { return count_ > 0 && row >= first_ && row < first_ + count_; }
    int firstCachedRow() const { return first_; }
    int count() const { return count_; }
    int columns() const { return columns_; }
    // The text of a row and data column; empty outside the cache.
    const QString& text(int row, int dataColumn) const;
    void setText(int row, int dataColumn, QString text);

private:
    int first_ = 0;
    int count_ = 0;
    int columns_ = 0;
    // Rows one after the other; it grows and never shrinks between pages.
    std::vector<QString> texts_;
};

}  // namespace kv::tables
