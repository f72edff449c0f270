// The attributes pane and an open attribute table follow what the editing
// commands do: after a feature command that writes a new feature, and after
// a finished sketch that makes one, both show the features as they now are
// (the new feature, which the command selects).
#include "tests/editing/TableInSessionFixture.h"

#include "editing/CAttWnd.h"
#include "editing/EditPanes.h"
#include "engine/data/SpatialFilter.h"
#include "engine/editing/IGeometryEditTool.h"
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
    IGeometryEditTool* editor = program.view->m_pGeometryEditTool.get();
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
