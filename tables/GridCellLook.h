#pragma once
// What the cell painter needs of the grid whose cells it paints: a row's
// background (marked or plain), the text of a cell by its data column, how a
// data column's text is aligned and the colour of the texts. The grid
// (CKvgrid) implements it and hands itself to its painters, so the painter
// never reaches back into the grid that owns it.
#include <QColor>
#include <QString>
#include <Qt>

namespace kv::tables {

class GridCellLook {
public:
    virtual ~GridCellLook() = default;

    // Rows count from 1 (row 0 is the heading), data columns from 1 (column
    // 0 is the record selectors), as the grid counts them.
    virtual QColor backgroundOf(int row) const = 0;
    virtual QString textOfDataCell(int row, int dataColumn) = 0;
    virtual Qt::Alignment alignmentOfData(int dataColumn) const = 0;
    virtual QColor textColor() const = 0;
};

}  // namespace kv::tables
