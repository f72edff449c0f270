// The field and tool entries of a stand-alone table's window, in the shown
// program on a copy of a dBase table: Add Field shows the new column; the
// statistics tool gets the positions of the rows marked in the grid.
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "tests/tables/ForwardingTableTools.h"
#include "tests/tables/AddFieldAnswer.h"
#include "tests/tables/StandaloneTableFixture.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

// The folder name keeps this file's copy of the table apart from the one in "dbselect", so fields
// added here do not show up in the selection tests.
class StandaloneTableFieldCommandsTest : public StandaloneTableTest {
protected:
    StandaloneTableFieldCommandsTest() : StandaloneTableTest(QStringLiteral("dbfields")) {}
};

}  // namespace

// The answer has to be in place before choose(), because triggering the menu entry runs the
// command at once.
TEST_F(StandaloneTableFieldCommandsTest, AddFieldShowsTheNewColumn)
{
    const int columns = window->grid()->GetColumnCount();
    answerAddField(QStringLiteral("NOTE"), {}, 0);
    ASSERT_TRUE(choose(135, ID_TABLE_ADD_FIELD));
    EXPECT_EQ(window->grid()->GetColumnCount(), columns + 1);
    EXPECT_GE(window->table()->tableFields()->find("NOTE"), 0);
    // Columns count from 0, so the old count is the index of the appended column: with 10 columns
    // before, the new one is at 10.
    EXPECT_EQ(window->grid()->GetCellText(0, columns), QStringLiteral("NOTE"));
}

TEST_F(StandaloneTableFieldCommandsTest, StatisticsGetTheMarkedRows)
{
    // The list starts as {-1} so that an empty one later proves the tool was called with no rows,
    // rather than not called at all.
    struct Watch : ForwardingTableTools {
        void tableStatistics(IUnknown*, int32_t, const std::vector<int32_t>& r) override { rows = r; }
        std::vector<int32_t> rows{-1};
    } watch;
    // Declared after watch, so it is destroyed first and watch outlives its use as the table
    // tools.
    ScopedInterface<ITableTools> watching(tableToolsSlot(), watch);
    const std::vector<int32_t>& rows = watch.rows;
    // Looks for the first column whose kind is not 0; column 0 is skipped because the fields start
    // at 1. It stays -1 when there is none, and the assertion then ends the test.
    int numeric = -1;
    for (int c = 1; c < window->grid()->GetColumnCount() && numeric < 0; ++c)
        if (window->grid()->GetColumnKind(window->grid()->GetDataColumn(c)) != 0) numeric = c;
    ASSERT_GT(numeric, 0);
    // A right click on the heading row (row 0) sets the column that the next menu command works
    // on.
    window->OnGridClick(2, 0, numeric);
    ASSERT_TRUE(choose(141, ID_TABLE_STATISTICS));
    EXPECT_TRUE(rows.empty());
    // The marks are those the grid keeps with its rows.
    window->grid()->SetRowMark(3, true);
    window->grid()->SetRowMark(5, true);
    window->OnGridClick(2, 0, numeric);
    ASSERT_TRUE(choose(141, ID_TABLE_STATISTICS));
    // The tool gets table positions, not grid rows: unsorted, rows 3 and 5 stand for positions 2
    // and 4.
    EXPECT_EQ(rows, (std::vector<int32_t>{window->grid()->GetRowData(3), window->grid()->GetRowData(5)}));
}

namespace {

// The fields the table keeps turned off (with its other field display settings).
std::vector<int> turnedOff(CDlgDBTable* window)
{
    // Gives field indexes in table order. If the settings or the fields cannot be had the list is
    // empty, which reads the same as no field turned off.
    std::vector<int> off;
    auto infos = kv::com::query<IFieldInfos>(window->GetTableSource().get());
    kv::com::ComPtr<IFields> fields = window->table() ? window->table()->tableFields() : kv::com::ComPtr<IFields>();
    for (int i = 0; infos && fields && i < fields->count(); ++i)
        if (kv::com::ComPtr<IFieldInfo> e = infos->entry(i); e && e->hidden()) off.push_back(i);
    return off;
}

}  // namespace

TEST_F(StandaloneTableFieldCommandsTest, TurnFieldOffLeavesTheFieldOutOfTheColumns)
{
    CKvgrid& grid = *window->grid();
    const int columns = grid.GetColumnCount();
    const QString second = grid.GetCellText(0, 2);
    // Taken before the command, since display column 1 belongs to another field once this one has
    // gone.
    const int field = window->FieldOfColumn(1);
    ASSERT_GE(field, 0);
    window->OnGridClick(2, 0, 1);
    ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(grid.GetColumnCount(), columns - 1);
    EXPECT_EQ(grid.GetCellText(0, 1), second);
    ASSERT_EQ(turnedOff(window).size(), 1u);
    EXPECT_EQ(turnedOff(window)[0], field);

    // Selected headings all go, whichever heading was clicked.
    grid.SetColumnSelected(1, true);
    // Column 2 is clicked but not selected, so it stays: one field went before and two go now,
    // which makes columns - 3.
    grid.SetColumnSelected(3, true);
    window->OnGridClick(2, 0, 2);
    ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(grid.GetColumnCount(), columns - 3);
    EXPECT_EQ(turnedOff(window).size(), 3u);
    EXPECT_EQ(grid.GetSelectedColumnCount(), 0);

    // A frozen field is unfrozen as it goes.
    window->OnGridClick(2, 0, 1);
    ASSERT_TRUE(choose(141, ID_TABLE_FREEZE_FIELD));
    ASSERT_EQ(grid.GetFrozenColumnCount(), 1);
    window->OnGridClick(2, 0, 1);
    ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    EXPECT_EQ(grid.GetFrozenColumnCount(), 0);
    EXPECT_EQ(grid.GetColumnCount(), columns - 4);

    // The last field shown is not offered.
    while (grid.GetColumnCount() > 2) {
        window->OnGridClick(2, 0, 1);
        ASSERT_TRUE(choose(141, ID_TABLE_TURN_FIELD_OFF));
    }
    window->OnGridClick(2, 0, 1);
    EXPECT_FALSE(choose(141, ID_TABLE_TURN_FIELD_OFF));
}

TEST_F(StandaloneTableFieldCommandsTest, ADatasetOpenedForEditingKeepsItsValueAndCountFields)
{
    answerAddField(QStringLiteral("Count"), {}, 2);
    ASSERT_TRUE(choose(135, ID_TABLE_ADD_FIELD));
    const int column = window->grid()->GetColumnCount() - 1;
    ASSERT_EQ(window->grid()->GetCellText(0, column), QStringLiteral("Count"));
    // Builds the heading's menu without triggering anything, so asking deletes no field. It uses
    // the fixture's menu pointer, which lets the next call or TearDown free it.
    auto deleteOffered = [&](int c) {
        window->OnGridClick(2, 0, c);
        delete menu;
        menu = window->BuildPopupMenu(141);
        for (QAction* a : menu->actions())
            if (a->data().toInt() == ID_TABLE_DELETE_FIELD) return a->isEnabled();
        return false;
    };
    EXPECT_TRUE(deleteOffered(column));
    window->SetDataset(window->table().get());
    // Count is the last column and is refused while column 1 is still offered, so the position
    // alone does not decide.
    EXPECT_FALSE(deleteOffered(column));
    EXPECT_TRUE(deleteOffered(1));
    window->SetDataset(nullptr);
}
