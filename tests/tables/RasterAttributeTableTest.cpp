// Open Table on a raster layer of the map contents whose raster has an
// attribute table: the table's rows show in a stand-alone table window (one
// per layer), and the rows selected there select the layer's cells of their
// "Value"; a selection made on the layer shows in the window when it reloads.
#include <QApplication>
#include <QImage>

#include "engine/carto/IRasterLayer.h"
#include "engine/data/ITableSource.h"
#include "panes/CWorkSpaceTableBar.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/RegisterTableWindows.h"
#include "tests/panes/MapContentsFixture.h"
#include "tests/panes/TestRasters.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class RasterAttributeTableTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        kv::tables::RegisterTableWindows();
        MapContentsTest::SetUp();
    }
    // A raster of 4 x 4 cells: water (1) on the left, forest (2) on the
    // right of the upper half, town (3) below; with or without its table.
    ComPtr<IMapLayer> addClasses(const char* name, bool withTable)
    {
        kv::test::TestRaster r;
        r.name = name;
        r.columns = r.rows = 4;
        r.value = [](int, int column, int row) { return row >= 2 ? 3.0 : column < 2 ? 1.0 : 2.0; };
        if (withTable) r.classes = {{1, "water"}, {2, "forest"}, {3, "town"}};
        const std::string path = kv::test::writeTestRaster(r);
        EXPECT_FALSE(path.empty());
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        for (int i = 0; i < layers->count(); ++i)
            if (layers->layer(i)->title() == std::string(name).substr(0, std::string(name).size() - 4)) return layers->layer(i);
        return {};
    }
    CDlgDBTable* openTable(IMapLayer* layer)
    {
        kv::panes::ClearMarks(tree);
        kv::panes::MarkItem(node(layer));
        if (!pane->CommandEnabled(ID_LAYER_OPEN_TABLE)) return nullptr;
        pane->RunCommand(ID_LAYER_OPEN_TABLE);
        auto* window = qobject_cast<CDlgDBTable*>(kv::panes::TableContentsPane()->WindowOfDataset(layer));
        if (window) {
            window->resize(600, 300);
            window->grab();
        }
        return window;
    }
    static std::vector<int32_t> selectedValues(IMapLayer* layer)
    {
        std::vector<int32_t> out;
        auto selection = kv::com::query<ITableSelection>(layer);
        for (int32_t v = 0; selection && v < 10; ++v)
            if (selection->contains(v)) out.push_back(v);
        return out;
    }
};

}  // namespace

TEST_F(RasterAttributeTableTest, OpenTableShowsTheRastersTableAndItsSelectionSelectsTheCells)
{
    auto plain = addClasses("plain.tif", false);
    auto classes = addClasses("landcover.tif", true);
    ASSERT_TRUE(plain && classes);
    settle();

    // A raster without a table: nothing to open.
    EXPECT_EQ(openTable(plain.get()), nullptr);

    CDlgDBTable* window = openTable(classes.get());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - landcover"));
    CKvgrid* grid = window->grid();
    ASSERT_EQ(grid->GetRowCount(), 4);
    QStringList headings;
    for (int c = 1; c < grid->GetColumnCount(); ++c) headings << grid->GetCellText(0, c);
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Value"), QStringLiteral("Class")}));
    EXPECT_EQ(grid->GetCellText(2, 2), QStringLiteral("forest"));
    // Read only: the window does not edit it, and no record can be added.
    EXPECT_FALSE(window->editing());

    // Open Table again shows the same window.
    window->close();
    EXPECT_EQ(openTable(classes.get()), window);
    EXPECT_TRUE(window->isVisible());

    // Rows marked in the window select their values on the layer, and the
    // map draws those cells in the selection colour.
    grid->SetRowMark(1, true);
    grid->SetRowMark(3, true);
    window->OnGridSelChange();
    EXPECT_EQ(selectedValues(classes.get()), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 3 record(s), 2 record(s) selected"));

    // Switch Selection and Clear Selection of the window reach the layer too.
    window->RunCommand(ID_TABLE_SWITCH_SELECTION);
    EXPECT_EQ(selectedValues(classes.get()), std::vector<int32_t>{2});
    EXPECT_TRUE(grid->GetRowMark(2));
    window->RunCommand(ID_TABLE_CLEAR_SELECTION);
    EXPECT_TRUE(selectedValues(classes.get()).empty());

    // A value selected on the layer elsewhere shows in the window when it reloads.
    kv::com::query<ITableSelection>(classes.get())->add(3);
    kv::panes::TableContentsPane()->ReloadWindowsOfDataset(classes.get());
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{2});
    EXPECT_TRUE(grid->GetRowMark(3));
}

// The window follows the layer's selection as the map changes it: the map's
// Clear Selection and a value selected elsewhere show at once in its marks
// and its count, without a reload asked for; a hidden window shows them when
// it is opened again.
TEST_F(RasterAttributeTableTest, TheOpenWindowFollowsTheLayersSelectionMadeElsewhere)
{
    auto classes = addClasses("landuse.tif", true);
    ASSERT_TRUE(classes);
    settle();
    CDlgDBTable* window = openTable(classes.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    grid->SetRowMark(1, true);
    grid->SetRowMark(3, true);
    window->OnGridSelChange();
    ASSERT_EQ(selectedValues(classes.get()), (std::vector<int32_t>{1, 3}));

    ASSERT_TRUE(program.view->OnCmdMsg(ID_SELECTION_CLEAR));
    EXPECT_TRUE(selectedValues(classes.get()).empty());
    EXPECT_TRUE(window->selectedRecords().empty());
    for (int row = 1; row <= 3; ++row) EXPECT_FALSE(grid->GetRowMark(row)) << row;
    EXPECT_EQ(window->statusText(), QStringLiteral("In 3 record(s), 0 record(s) selected"));

    kv::com::query<ITableSelection>(classes.get())->add(2);
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{1});
    EXPECT_TRUE(grid->GetRowMark(2));
    EXPECT_EQ(window->statusText(), QStringLiteral("In 3 record(s), 1 record(s) selected"));

    // Closed (hidden), the window reads the selection when it shows again.
    window->close();
    kv::com::query<ITableSelection>(classes.get())->removeValue(2);
    kv::com::query<ITableSelection>(classes.get())->add(3);
    ASSERT_EQ(openTable(classes.get()), window);
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{2});
    EXPECT_TRUE(grid->GetRowMark(3));
}
