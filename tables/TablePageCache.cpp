/*
 * Keeps one page of grid texts in a flat array, row after row; prepare() must set the page before
 * setText() stores anything.
 */
#include "tables/TablePageCache.h"

namespace kv::tables {

namespace {
const QString& emptyText()
{
    static const QString empty;
    return empty;
}
}  // namespace

void TablePageCache::prepare(int first, int count, int columns)
{
    first_ = first;
    count_ = count;
    columns_ = columns;
    const size_t needed = size_t(count) * size_t(columns) + 1;
    if (texts_.size() < needed) texts_.resize(needed);
    // Texts left from the previous page would otherwise show in cells not yet set.
    for (size_t i = 0; i < needed; ++i) texts_[i].clear();
}

const QString& TablePageCache::text(int row, int dataColumn) const
{
    if (!holdsRow(row) || dataColumn < 0 || dataColumn >= columns_) return emptyText();
    // With first_ 101 and 5 columns, row 103 and column 2 give element 2 * 5 + 2 = 12.
    return texts_[size_t(row - first_) * size_t(columns_) + size_t(dataColumn)];
}

void TablePageCache::setText(int row, int dataColumn, QString text)
{
    if (!holdsRow(row) || dataColumn < 0 || dataColumn >= columns_) return;
    texts_[size_t(row - first_) * size_t(columns_) + size_t(dataColumn)] = std::move(text);
}

}  // namespace kv::tables
