// The attributes pane and an open attribute table follow what the editing
// commands do: after a feature command that writes a new feature, and after
// a finished sketch that makes one, both show the features as they now are
// (the new feature, which the command selects).
#include "document/MapEditState.h"
#include "tests/editing/TableInSessionFixture.h"

#include "editing/CAttWnd.h"
#include "editing/EditPanes.h"
#include "document/IFrameEditing.h"
#include "engine/data/SpatialFilter.h"
#include "engine/editing/IGeometryEditTool.h"
#include <QTreeWidget>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include "tables/CDlgTable.h"

using namespace kv::ids;

namespace {

class AttributeViewsRefreshTest : public TableInSessionTest {
protected:
    static std::vector<int32_t> rows(CDlgTable* window)
    {
        std::vector<int32_t> keys = window->grid()->rowKeys();
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

}  // namespace

TEST_F(AttributeViewsRefreshTest, TheOpenTableShowsTheFeaturesACommandOrAFinishedSketchWrote)
{
    auto nc = addCopy("nc.gpkg", "nc");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(nc.get());
    ASSERT_TRUE(window);
    const auto before = oids(nc);
    ASSERT_GT(before.size(), 2u);
    ASSERT_EQ(rows(window), before);

    // Union of two selected counties: a new feature of the target layer.
    select(nc, {before[0], before[1]});
    ASSERT_TRUE(run(ID_EDITOR_EDIT_ATTRIBUTES));
    CAttWnd* pane = kv::editing::AttributePane();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->listedCount(), 2);
    ASSERT_TRUE(enabled(ID_EDITOR_UNION));
    ASSERT_TRUE(run(ID_EDITOR_UNION));
    const auto united = oids(nc);
    ASSERT_EQ(united.size(), before.size() + 1);
    EXPECT_EQ(rows(window), united) << "the table after the command";
    EXPECT_EQ(pane->listedCount(), 1) << "the pane lists the new feature alone";

    select(nc, {before[0], before[1], before[2]});
    pane->RefreshAttributeWindow(*program.view);
    ASSERT_EQ(pane->listedCount(), 3);

    // A polygon sketch finished under Create New Feature.
    IGeometryEditTool* editor = program.view->editState().geometryEditTool().get();
    editor->startSketch(3, false, false, nullptr);
    for (auto [x, y] : {std::pair{-80.0, 35.0}, {-79.9, 35.0}, {-79.9, 35.1}})
        editor->insertVertex(-1, -1, SketchVertex{x, y, 0, 0});
    ASSERT_TRUE(enabled(ID_SKETCH_FINISH));
    ASSERT_TRUE(run(ID_SKETCH_FINISH));
    const auto sketched = oids(nc);
    ASSERT_EQ(sketched.size(), united.size() + 1);
    EXPECT_EQ(rows(window), sketched) << "the table after the finished sketch";
    EXPECT_EQ(pane->listedCount(), 1) << "the pane lists the sketched feature alone";
}

// The refresh after an edit reaches what its flags name: bit 0 the
// Attributes pane, bits 1 and 2 the open attribute tables; none, nothing.
TEST_F(AttributeViewsRefreshTest, EachRefreshFlagReachesTheViewsItNames)
{
    auto nc = addCopy("nc.gpkg", "nc");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(nc.get());
    ASSERT_TRUE(window);
    CKvgrid* grid = window->grid();
    int nameColumn = -1;
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("NAME")) nameColumn = c;
    ASSERT_GT(nameColumn, 0);
    const int32_t key = grid->GetRowData(1);
    const QString before = grid->GetCellText(1, nameColumn);
    select(nc, {key});
    ASSERT_TRUE(run(ID_EDITOR_EDIT_ATTRIBUTES));
    CAttWnd* pane = kv::editing::AttributePane();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->listedCount(), 1);
    // The pane's layer row marked, to see whether the pane is filled anew.
    QTreeWidget* tree = pane->tree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    const QString layerRow = tree->topLevelItem(0)->text(0);
    tree->topLevelItem(0)->setText(0, QStringLiteral("marked"));

    // Another program renames the county in the file.
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[nc.get()].c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        std::unique_ptr<OGRFeature> f(layer->GetFeature(key));
        ASSERT_TRUE(f);
        f->SetField("NAME", "Elsewhere");
        ASSERT_EQ(layer->SetFeature(f.get()), OGRERR_NONE);
    }
    IFrameEditing& services = frameEditing();
    services.refreshAttributeViews(0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("marked")) << "flags 0: the pane stays";
    EXPECT_EQ(grid->GetCellText(1, nameColumn), before) << "flags 0: the table stays";
    services.refreshAttributeViews(1);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), layerRow) << "bit 0 fills the pane anew";
    EXPECT_EQ(grid->GetCellText(1, nameColumn), before) << "bit 0 leaves the table";
    tree->topLevelItem(0)->setText(0, QStringLiteral("marked"));
    services.refreshAttributeViews(2);
    window->grab();
    ASSERT_EQ(grid->GetRowData(1), key);
    EXPECT_EQ(grid->GetCellText(1, nameColumn), QStringLiteral("Elsewhere")) << "bit 1 reloads the table";
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("marked")) << "bit 1 leaves the pane";
    // Bits 1 and 2 together reload the table too.
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[nc.get()].c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        OGRLayer* layer = ds->GetLayer(0);
        std::unique_ptr<OGRFeature> f(layer->GetFeature(key));
        f->SetField("NAME", "Further");
        ASSERT_EQ(layer->SetFeature(f.get()), OGRERR_NONE);
    }
    services.refreshAttributeViews(6);
    window->grab();
    EXPECT_EQ(grid->GetCellText(1, nameColumn), QStringLiteral("Further"));
}
