#pragma once
// The grid of the table windows: a table view over a virtual model that holds
// no record data. Per row it keeps one 32-bit key and a mark flag; every cell
// text is asked of the owning window, which answers from its page cache.
//
// Coordinates follow the windows' protocol: row 0 is the heading row and
// column 0 the record-selector column (shown by the vertical header); data
// rows and columns count from 1. A column has a display position (where it
// stands now; the events and most calls use it) and a data column index (its
// place in the order the window loaded its fields). Frozen columns stay at
// the left of the data area, drawn by a second view laid over the first.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tables/GridCellLook.h"

class QTableView;
class QHeaderView;

namespace kv::tables {
class GridModel;
class GridView;
}  // namespace kv::tables

// What the grid asks of and tells its window. Every member may be empty.
struct GridEvents {
    // A click on a cell: button 1 left, 2 right (event 1).
    std::function<void(int button, int row, int column)> click;
    // The user changed the marks or the selected range (event 3).
    std::function<void()> selectionChanged;
    // An in-place edit is about to start; set cancel to refuse it (event 4).
    std::function<void(int row, int column, bool& cancel)> beforeEdit;
    // An in-place edit has ended; GetEditText gives its text (event 5).
    // False: the text was refused (the window has told the user why, maybe
    // with a message, whose own event loop may change the rows meanwhile).
    std::function<bool(int row, int column)> afterEdit;
    // The range of cells about to be drawn (event 6).
    std::function<void(int firstRow, int firstColumn, int lastRow, int lastColumn)> drawRange;
    // The text of a cell (event 7): display position, not data column.
    std::function<QString(int row, int column)> cellText;
    // The text an in-place editor starts with; unset: the cell's text.
    std::function<QString(int row, int column)> editText;
    // A click on a heading (event 9): button, row 0, display position.
    std::function<void(int button, int row, int column, Qt::KeyboardModifiers keys)> headingClick;
    // Sorting by a column: fill order with the rows' former row numbers in
    // their new order (one entry per data row, rows from 1); false leaves
    // the rows as they are.
    std::function<bool(int column, bool ascending, std::vector<int32_t>& order)> sortRows;
};

class CKvgrid : public QWidget, public kv::tables::GridCellLook {
    Q_OBJECT
public:
    explicit CKvgrid(QWidget* parent = nullptr);
    ~CKvgrid() override;

    GridEvents events;

    // Column count (record selector included) and row count (heading row
    // included). Setting the row count keeps the keys and marks of the rows
    // that remain; new rows get key 0, unmarked.
    int GetColumnCount() const;
    void SetColumnCount(int count);
    int GetRowCount() const;
    void SetRowCount(int count);
    // Always 1; kept for callers that read them.
    int GetFixedColumnCount() const { return 1; }
    int GetFixedRowCount() const { return 1; }

    // The cell text as the window answers it (row 0: the heading).
    QString GetCellText(int row, int column) const;
    // Writes the text as an edit ended there (the paste command): the
    // window's after-edit handler takes it.
    void SetCellText(int row, int column, const QString& text);

    // The key of a data row (0 out of range) and setting it.
    int32_t GetRowData(int row) const;
    void SetRowData(int row, int32_t key);
    // All keys at once: row i + 1 takes keys[i]; the row count follows.
    void SetRowKeys(std::vector<int32_t> keys);
    // Adds rows of those keys after the last (rows read later); the rows
    // there stay where they are, and so does the view.
    void AppendRowKeys(const std::vector<int32_t>& keys);
    const std::vector<int32_t>& rowKeys() const { return keys_; }
    // Changes whenever rows are set, dropped or reordered: what a window
    // keeps per row (cached texts, a key-to-row lookup) is stale once it moves.
    uint32_t rowsVersion() const { return rowsVersion_; }
    // The bytes the keys and marks take.
    size_t keyIndexBytes() const { return keys_.capacity() * sizeof(int32_t) + marks_.capacity(); }

    // Marks (property 7 at column 1).
    bool GetRowMark(int row) const;
    void SetRowMark(int row, bool mark);
    void ClearMarks();
    int GetMarkedRowCount() const { return markedCount_; }
    // The marked rows in ascending order.
    std::vector<int> MarkedRows() const;
    // Heading selection (property 7 at row 0).
    bool IsColumnSelected(int column) const;
    void SetColumnSelected(int column, bool selected);
    int GetSelectedColumnCount() const;
    // Display positions of the selected columns, ascending.
    std::vector<int> SelectedColumns() const;
    void GetSelectedColumnRange(int& first, int& last) const;
    void ClearColumnSelection();

    int GetRowHeight(int row) const;
    void SetRowHeight(int row, int height);
    // Width in pixels by display position; -1 hides the column (and reads
    // back as -1 while hidden).
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    void SetTextColor(QColor color);
    void SetMarkColor(QColor color);
    void SetCellBackground(QColor color);
    // Text alignment of the headings and record selectors.
    void SetFixedCellAlignment(Qt::Alignment alignment);

    bool IsEditable() const { return editable_; }
    // True while an in-place editor is open.
    bool IsEditingCell() const;
    void SetEditable(bool editable) { editable_ = editable; }

    // 0 text, 1 whole number, 2 real number; by data column index.
    int GetColumnKind(int dataColumn) const;
    void SetColumnKind(int dataColumn, int kind);
    // 0 left, 2 right; by data column index.
    void SetColumnAlignment(int dataColumn, int alignment);
    // The heading text by data column index (row 0 asks the window otherwise).

    // The data column index at a display position (0 at 0, -1 out of range).
    int GetDataColumn(int column) const;
    // The display position of a data column (-1 out of range).
    int GetDisplayPosition(int dataColumn) const;
    // Moves the column at one display position to another.
    bool MoveColumn(int from, int to);
    // Sets the display order: order[p - 1] is the data column shown at position p.
    void SetColumnOrder(const std::vector<int>& order);

    // Frozen columns stay in view at the left while the rest scroll.
    int GetFrozenColumnCount() const { return frozen_; }
    // Freezes (or unfreezes) the columns up to that display position; -1
    // stands for the selected columns. False when nothing could change.
    bool FreezeColumns(int column, bool freeze);

    // Sorting: the display position sorted by (negative: unsorted) and
    // direction. The sort stays with its column when columns move.
    int GetSortColumn() const { return sortColumn_ < 0 ? -1 : GetDisplayPosition(sortColumn_); }
    bool IsSortAscending() const { return sortAscending_; }
    // Asks the window for the new row order and applies it.
    void SortByColumn(int column, bool ascending);
    // Reorders the rows: order lists the former row numbers in their new
    // order, preceded by one entry for the heading row. Marks follow keys.
    void ReorderRows(const std::vector<int32_t>& order);
    void SetSortState(int column, bool ascending);
    // Puts the rows in the order of sortedKeys (the same keys, reordered);
    // marks follow their keys. False, changing nothing, when the keys differ.
    bool ReorderRowsByKeys(const std::vector<int32_t>& sortedKeys);

    void Redraw();
    // Repaints one data row where the views show it (nothing when out of view).
    void RedrawRow(int row);
    // Drop rows (keep columns and layout), or rows and columns.
    void ClearRows();
    void ClearAll();
    // Suspends drawing (false) and resumes and repaints (true).
    void SetRedraw(bool on);
    void ScrollToCell(int row, int column);
    // (-1, -1) leaves no current cell.
    void SetCurrentCell(int row, int column);
    void GetCurrentCell(int& row, int& column) const;
    // The selected range of cells; the marked rows count as selected.
    void GetSelectedRange(int& firstRow, int& firstColumn, int& lastRow, int& lastColumn) const;
    // The text of the in-place edit that has just ended.
    QString GetEditText() const { return editText_; }

    // The rows in view, first and last (0 when none).
    void VisibleRows(int& first, int& last) const;

    QTableView* view() const;
    QTableView* frozenView() const;

    // Column 0's width (the record selectors).
    int selectorWidth() const { return selectorWidth_; }

    // Called by the model and views.
    void noteDrawRange();
    QString textOf(int row, int displayColumn);
    QString editTextOf(int row, int displayColumn);
    QColor backgroundOf(int row) const override;
    QString textOfDataCell(int row, int dataColumn) override { return textOf(row, GetDisplayPosition(dataColumn)); }
    QColor textColor() const override { return textColor_; }
    Qt::Alignment alignmentOfData(int dataColumn) const override;
    bool beginEdit(int row, int displayColumn);
    // False when the window refused the text.
    bool endEdit(int row, int displayColumn, const QString& text);
    void onSelectorPress(int row, Qt::MouseButton button, Qt::KeyboardModifiers keys, bool drag);
    void onCellPress(int row, int displayColumn, Qt::MouseButton button);
    void onHeadingPress(int displayColumn, Qt::MouseButton button, Qt::KeyboardModifiers keys);
    void onCornerPress(Qt::MouseButton button);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFrozen();
    // Gives the frozen view the model (and the main view's selection) or takes them.
    void attachFrozen(bool attach);
    void placeFrozen();
    void resetModel();
    int logicalOf(int column) const;
    void markRange(int from, int to, bool mark);

    kv::tables::GridModel* model_ = nullptr;
    kv::tables::GridView* view_ = nullptr;
    kv::tables::GridView* frozenView_ = nullptr;
    int columns_ = 1;
    std::vector<int32_t> keys_;
    uint32_t rowsVersion_ = 0;
    std::vector<uint8_t> marks_;
    int markedCount_ = 0;
    int anchorRow_ = 0;
    // The data column of the last heading clicked without Shift (0 none).
    int anchorColumn_ = 0;
    std::vector<int> kinds_;
    std::vector<int> alignments_;
    std::vector<uint8_t> columnSelected_;
    std::vector<int> hiddenWidth_;
    int frozen_ = 0;
    int selectorWidth_ = 52;
    // The data column sorted by.
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    bool editable_ = false;
    bool redraw_ = true;
    bool syncing_ = false;
    QColor textColor_ = Qt::black;
    QColor markColor_ = QColor(0xcc, 0xe8, 0xff);
    QColor cellBackground_ = Qt::white;
    QString editText_;
    bool inDrawRange_ = false;
};
