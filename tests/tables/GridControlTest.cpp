// The grid of the table windows on its own: display positions and data
// columns, hidden and frozen columns, row keys and marks through reordering,
// and the text requests that name display positions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "tables/CKvgrid.h"

namespace {
// A grid of four data columns whose cells read "r<row>c<data column>".
struct Grid {
    CKvgrid grid;
    std::vector<int> drawnFirst;
    Grid()
    {
        grid.resize(500, 300);
        grid.SetColumnCount(5);
        grid.SetRowKeys({10, 20, 30, 40, 50});
        grid.events.cellText = [this](int row, int column) {
            return QStringLiteral("r%1c%2").arg(row).arg(grid.GetDataColumn(column));
        };
        grid.events.drawRange = [this](int first, int, int, int) { drawnFirst.push_back(first); };
    }
};
}  // namespace

TEST(GridControl, DisplayPositionsFollowMovedAndHiddenColumns)
{
    Grid g;
    CKvgrid& grid = g.grid;
    EXPECT_EQ(grid.GetDataColumn(3), 3);
    ASSERT_TRUE(grid.MoveColumn(3, 1));
    EXPECT_EQ(grid.GetDataColumn(1), 3);
    EXPECT_EQ(grid.GetDataColumn(2), 1);
    EXPECT_EQ(grid.GetDisplayPosition(3), 1);
    EXPECT_EQ(grid.GetCellText(2, 1), QStringLiteral("r2c3"));
    grid.SetColumnOrder({4, 3, 2, 1});
    EXPECT_EQ(grid.GetDataColumn(1), 4);
    EXPECT_EQ(grid.GetDataColumn(4), 1);
    // Width -1 hides a column and reads back as -1.
    grid.SetColumnWidth(2, -1);
    EXPECT_EQ(grid.GetColumnWidth(2), -1);
    EXPECT_TRUE(grid.view()->horizontalHeader()->isSectionHidden(2));
    grid.SetColumnWidth(2, 80);
    EXPECT_EQ(grid.GetColumnWidth(2), 80);
    grid.SetColumnWidth(0, 72);
    EXPECT_EQ(grid.GetColumnWidth(0), 72);
    EXPECT_EQ(grid.view()->verticalHeader()->width(), 72);
    EXPECT_EQ(grid.GetDataColumn(5), -1);
}

TEST(GridControl, TheCellsMoveRightWhenTheRecordNumberColumnWidens)
{
    // A large table's record numbers get wider once all its keys are read: the
    // first field must then start where the wider column ends, not beneath it.
    Grid g;
    CKvgrid& grid = g.grid;
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.SetColumnWidth(0, 52);
    EXPECT_EQ(grid.view()->viewport()->geometry().left() - grid.view()->verticalHeader()->geometry().left(), 52);
    grid.SetColumnWidth(0, 72);
    EXPECT_EQ(grid.view()->viewport()->geometry().left() - grid.view()->verticalHeader()->geometry().left(), 72);
    EXPECT_EQ(grid.view()->verticalHeader()->width(), 72);
}

TEST(GridControl, FrozenColumnsStayInTheOverlaidView)
{
    Grid g;
    CKvgrid& grid = g.grid;
    grid.show();
    ASSERT_TRUE(grid.FreezeColumns(2, true));
    EXPECT_EQ(grid.GetFrozenColumnCount(), 2);
    QTableView* frozen = grid.frozenView();
    ASSERT_TRUE(frozen->isVisible());
    QHeaderView* h = frozen->horizontalHeader();
    EXPECT_FALSE(h->isSectionHidden(0));
    EXPECT_FALSE(h->isSectionHidden(1));
    EXPECT_TRUE(h->isSectionHidden(2));
    EXPECT_EQ(frozen->width(), grid.GetColumnWidth(1) + grid.GetColumnWidth(2));
    // The frozen view follows a column moved into the frozen part.
    grid.MoveColumn(4, 1);
    EXPECT_FALSE(h->isSectionHidden(3));
    EXPECT_TRUE(h->isSectionHidden(1));
    // Scrolling the rows scrolls both views together.
    grid.SetRowKeys(std::vector<int32_t>(500, 1));
    grid.ScrollToCell(400, 3);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), grid.view()->verticalScrollBar()->value());
    // Freezing the selected columns moves them to the front.
    ASSERT_TRUE(grid.FreezeColumns(2, false));
    EXPECT_EQ(grid.GetFrozenColumnCount(), 1);
    grid.SetColumnSelected(4, true);
    ASSERT_TRUE(grid.FreezeColumns(-1, true));
    EXPECT_EQ(grid.GetFrozenColumnCount(), 2);
    EXPECT_TRUE(grid.IsColumnSelected(2));
    ASSERT_TRUE(grid.FreezeColumns(0, false));
    EXPECT_EQ(grid.GetFrozenColumnCount(), 0);
    EXPECT_FALSE(frozen->isVisible());
}

// Rows handed over in batches while the table is scrolled: the rows in
// view stay, the frozen columns show the same rows from the moment they
// are frozen (rows added since included), and unfreezing leaves the table
// where it is.
TEST(GridControl, RowsAddedLaterKeepTheViewWithAndWithoutFrozenColumns)
{
    Grid g;
    CKvgrid& grid = g.grid;
    grid.show();
    auto append = [&](int count) {
        std::vector<int32_t> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) keys[size_t(i)] = 100 + grid.GetRowCount() + i;
        grid.AppendRowKeys(keys);
    };
    for (int i = 0; i < 5; ++i) append(1000);
    QScrollBar* bar = grid.view()->verticalScrollBar();
    QTableView* frozen = grid.frozenView();
    auto shows = [&](int row) {
        int first = 0, last = 0;
        grid.VisibleRows(first, last);
        return first <= row && row <= last;
    };
    grid.ScrollToCell(3000, 2);
    ASSERT_TRUE(shows(3000));
    const int at = bar->value();
    append(1000);
    EXPECT_EQ(bar->value(), at);
    EXPECT_TRUE(shows(3000));

    ASSERT_TRUE(grid.FreezeColumns(1, true));
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->verticalScrollBar()->value(), at);
    append(1000);
    EXPECT_EQ(frozen->model()->rowCount(), grid.GetRowCount() - 1);
    grid.ScrollToCell(grid.GetRowCount() - 1, 3);
    EXPECT_TRUE(shows(grid.GetRowCount() - 1));
    EXPECT_EQ(frozen->verticalScrollBar()->value(), bar->value());

    const int end = bar->value();
    ASSERT_TRUE(grid.FreezeColumns(0, false));
    EXPECT_FALSE(frozen->isVisible());
    append(1000);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), end);
    EXPECT_TRUE(shows(6999));
    // Frozen again further down: the frozen view starts where the table is.
    ASSERT_TRUE(grid.FreezeColumns(1, true));
    QApplication::processEvents();
    EXPECT_EQ(frozen->verticalScrollBar()->value(), end);
    EXPECT_EQ(bar->value(), end);
}

TEST(GridControl, MarksFollowTheirKeysWhenRowsAreReordered)
{
    Grid g;
    CKvgrid& grid = g.grid;
    grid.SetRowMark(2, true);
    grid.SetRowMark(5, true);
    // Former rows in their new order, after one entry for the heading row.
    grid.ReorderRows({0, 5, 4, 3, 2, 1});
    EXPECT_EQ(grid.rowKeys(), (std::vector<int32_t>{50, 40, 30, 20, 10}));
    EXPECT_EQ(grid.MarkedRows(), (std::vector<int>{1, 4}));
    ASSERT_TRUE(grid.ReorderRowsByKeys({30, 10, 50, 20, 40}));
    EXPECT_EQ(grid.MarkedRows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(grid.GetMarkedRowCount(), 2);
    // Keys that are not the rows' change nothing.
    EXPECT_FALSE(grid.ReorderRowsByKeys({30, 10, 50, 20, 41}));
    EXPECT_EQ(grid.rowKeys(), (std::vector<int32_t>{30, 10, 50, 20, 40}));
    // A sort hook gives the order; the grid keeps the sorted column.
    grid.events.sortRows = [](int, bool, std::vector<int32_t>& order) {
        order = {2, 4, 1, 5, 3};
        return true;
    };
    grid.SortByColumn(2, false);
    EXPECT_EQ(grid.rowKeys(), (std::vector<int32_t>{10, 20, 30, 40, 50}));
    EXPECT_EQ(grid.GetSortColumn(), 2);
    EXPECT_FALSE(grid.IsSortAscending());
}

TEST(GridControl, DrawingAnnouncesTheRowsInView)
{
    Grid g;
    CKvgrid& grid = g.grid;
    grid.SetRowKeys(std::vector<int32_t>(1000, 7));
    grid.show();
    grid.grab();
    ASSERT_FALSE(g.drawnFirst.empty());
    EXPECT_EQ(g.drawnFirst.back(), 1);
    grid.ScrollToCell(900, 1);
    grid.grab();
    int first = 0, last = 0;
    grid.VisibleRows(first, last);
    EXPECT_LE(first, 900);
    EXPECT_GE(last, 900);
    EXPECT_EQ(g.drawnFirst.back(), first);
}

// Rows read in later are painted when they show (a grid not yet full) and
// cost no repaint of the cells when they land below the view.
TEST(GridControl, RowsAddedRepaintTheCellsOnlyWhenTheyShow)
{
    Grid g;
    CKvgrid& grid = g.grid;
    grid.show();
    QApplication::processEvents();
    const std::pair<const char*, bool> steps[] = {{"the grid fills", true}, {"rows below the view", false}};
    for (const auto& [name, shows] : steps) {
        SCOPED_TRACE(name);
        g.drawnFirst.clear();
        grid.AppendRowKeys(std::vector<int32_t>(500, 9));
        QApplication::processEvents();
        EXPECT_EQ(!g.drawnFirst.empty(), shows);
    }
    int first = 0, last = 0;
    grid.VisibleRows(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(grid.view()->verticalScrollBar()->maximum() + (last - first + 1), grid.GetRowCount() - 1);
}

TEST(GridControl, AHeadingClickSelectsItsColumnShiftARangeAndCtrlIsLeftToTheWindow)
{
    Grid g;
    CKvgrid& grid = g.grid;
    std::vector<std::pair<int, bool>> heard;  // column, Ctrl held
    grid.events.headingClick = [&](int button, int row, int column, Qt::KeyboardModifiers keys) {
        if (button == 1 && row == 0) heard.emplace_back(column, bool(keys & Qt::ControlModifier));
    };
    grid.show();
    QHeaderView* h = grid.view()->horizontalHeader();
    const auto click = [&](int column, Qt::KeyboardModifiers keys) {
        const int logical = column - 1;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, keys,
                          QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2));
    };

    click(2, Qt::NoModifier);
    EXPECT_EQ(grid.SelectedColumns(), (std::vector<int>{2}));
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(grid.SelectedColumns(), (std::vector<int>{2, 3, 4}));
    // Ctrl + click turns a field off in the window: the selection stays as it is.
    click(1, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    EXPECT_EQ(grid.SelectedColumns(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{2, false}, {4, false}, {1, true}, {3, true}}));
    // A plain click starts again from that column; Shift ranges from it.
    click(4, Qt::NoModifier);
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(grid.SelectedColumns(), (std::vector<int>{3, 4}));
}
