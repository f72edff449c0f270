// The column layout of table windows: the order and frozen columns a layer
// keeps, and keeping the user's layout across reloads.
#include "tables/StoredColumnOrder.h"
#include "tests/tables/TableWindowFixture.h"

using kv::com::ComPtr;
using namespace kv::ids;

// The order lists load columns, counted from 1, as they are displayed. In the taken place case
// column 1 gets place 2, column 2 also wants 2 and moves on to 3, and column 3 gets 1, which reads
// {3, 1, 2}. Past the end, the first column takes the last place and the second the one before it.
TEST(ColumnLayout, StoredPlacesGiveTheFirstOrder)
{
    struct Case {
        const char* what;
        std::vector<StoredColumnPlace> columns;
        std::vector<int> order;
        int frozen;
    } cases[] = {
        {"nothing stored keeps the load order", {{}, {}, {}}, {1, 2, 3}, 0},
        {"positions as stored", {{true, 3}, {true, 1}, {true, 2}}, {2, 3, 1}, 0},
        {"a taken place gives the next free one", {{true, 2}, {true, 2}, {true, 1}}, {3, 1, 2}, 0},
        {"past the end: the last free places, closed up", {{true, 40}, {true, 40}, {true, 1}}, {3, 2, 1}, 0},
        {"gaps close up", {{true, 5}, {true, 9}, {true, 7}}, {1, 3, 2}, 0},
        {"unknown fields follow in load order", {{}, {true, 1}, {}}, {2, 1, 3}, 0},
        {"positions below 1 count as 1", {{true, 2}, {true, -4}}, {2, 1}, 0},
        {"frozen columns counted", {{true, 2, true}, {true, 1, true}, {true, 3}}, {2, 1, 3}, 2},
        {"never all frozen", {{true, 1, true}, {true, 2, true}}, {1, 2}, 1},
    };
    for (const auto& c : cases) {
        // No case expects -1, so a call that leaves the count unset fails.
        int frozen = -1;
        EXPECT_EQ(StoredColumnOrder(c.columns, frozen), c.order) << c.what;
        EXPECT_EQ(frozen, c.frozen) << c.what;
    }
}

namespace {

// The user's arrangement: population first and frozen, a wider name column
// and a taller heading row.
void arrange(CDlgTable* window)
{
    CKvgrid* grid = window->grid();
    // The move comes before the freeze, so that pop already stands at position 1 when the column
    // is frozen.
    grid->MoveColumn(TableWindowTest::columnOf(window, "pop"), 1);
    // A failed ASSERT leaves only this function; the calling test goes on without the width and
    // the height.
    ASSERT_TRUE(grid->FreezeColumns(1, true));
    // The column is looked up by its heading again, since moving pop has shifted display
    // positions.
    grid->SetColumnWidth(TableWindowTest::columnOf(window, "name_long"), 170);
    grid->SetRowHeight(0, 40);
}

}  // namespace

TEST_F(TableWindowTest, AReloadKeepsTheUsersColumnLayout)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    arrange(window);
    const int name = columnOf(window, "name_long");
    ASSERT_TRUE(choose(window, 0, name, ID_TABLE_SORT_DESCENDING));
    grid->SetColumnSelected(columnOf(window, "continent"), true);
    // This is a copy, so the reloads below cannot change what they are compared with.
    const auto sorted = grid->rowKeys();
    const int count = grid->GetColumnCount();

    // Both kinds of reload run on the same window, so the second starts from the layout that the
    // first one restored.
    for (bool rebuild : {true, false}) {
        window->ReloadTableGrid(rebuild);
        EXPECT_EQ(grid->GetColumnCount(), count);
        EXPECT_EQ(grid->GetCellText(0, 1), QStringLiteral("pop")) << rebuild;
        EXPECT_EQ(grid->GetCellText(0, 2), QStringLiteral("iso_a2")) << rebuild;
        EXPECT_EQ(grid->GetFrozenColumnCount(), 1);
        EXPECT_EQ(grid->GetColumnWidth(columnOf(window, "name_long")), 170);
        // Nothing here sets the width of column 0, so it must not pick up a width from a moved
        // neighbour.
        EXPECT_EQ(grid->GetColumnWidth(0), 52);
        EXPECT_TRUE(grid->IsColumnSelected(columnOf(window, "continent")));
        EXPECT_EQ(grid->GetSelectedColumnCount(), 1);
        EXPECT_EQ(grid->GetRowHeight(0), 40);
        // The sort is made again on the reloaded rows.
        EXPECT_EQ(grid->GetSortColumn(), columnOf(window, "name_long"));
        EXPECT_FALSE(grid->IsSortAscending());
        EXPECT_EQ(grid->rowKeys(), sorted);
    }

    // An ascending sort on the identifiers is the load order already: not made again.
    grid->ClearColumnSelection();
    ASSERT_TRUE(choose(window, 0, 0, ID_TABLE_SORT_ASCENDING));
    EXPECT_EQ(grid->GetSortColumn(), 0);
    window->ReloadTableGrid(true);
    // A negative sort column means that no sort is in force. The rows must still be in ascending
    // order of their keys, which the next line checks.
    EXPECT_LT(grid->GetSortColumn(), 0);
    EXPECT_TRUE(std::is_sorted(grid->rowKeys().begin(), grid->rowKeys().end()));
}

TEST_F(TableWindowTest, TheColumnLayoutGoesWithTheLayerIntoTheDocument)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    arrange(window);
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/layout.kvd");
    // The window opened before is not used after this. The layout is read from a new window on the
    // reopened layer, so it can only pass if it went through the saved file.
    ASSERT_TRUE(saveAndReopen(path));

    ComPtr<IMapLayer> reopened = layers->layer(0);
    ASSERT_TRUE(reopened);
    CDlgTable* again = openTable(reopened.get());
    ASSERT_TRUE(again);
    CKvgrid* grid = again->grid();
    EXPECT_EQ(grid->GetCellText(0, 1), QStringLiteral("pop"));
    EXPECT_EQ(grid->GetCellText(0, 2), QStringLiteral("iso_a2"));
    EXPECT_EQ(grid->GetFrozenColumnCount(), 1);
    EXPECT_EQ(grid->GetColumnWidth(columnOf(again, "name_long")), 170);
}
