// Add to Layout of the attribute tables: a layer's records become a table on
// the page, one undo step; before the page is set up the table waits and
// joins the default page.
#include "document/IPageLayout.h"
#include "engine/carto/IFeatureLayer.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::test::LayoutProgram;

namespace {

ComPtr<ITableElement> lastTable(IGraphicsLayer* layer)
{
    return layer->count() > 0 ? layer->element(layer->count() - 1).query<ITableElement>() : ComPtr<ITableElement>();
}

}  // namespace

TEST_F(LayoutProgram, AddToLayoutPutsTheRecordsOnThePageAsOneStep)
{
    paintPage();
    auto squares = kv::test::squaresLayer("Parcels", {{0, 0, 10}, {20, 20, 10}, {40, 0, 5}});
    // As the attribute tables reach the page.
    IPageLayout& tables = pageLayout();
    EXPECT_FALSE(tables.addTableToLayout(nullptr, nullptr, 0, {})) << "nothing to show";
    auto layer = layout->graphicsLayer();
    const int before = layer->count();
    ASSERT_TRUE(tables.addTableToLayout(squares.get(), nullptr, 1, {100, 40}));
    ASSERT_EQ(layer->count(), before + 1);
    auto table = lastTable(layer.get());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 3);
    int column = -1;
    for (int32_t c = 0; c < table->columnCount(); ++c)
        if (table->cell(-1, c) == "n") column = c;
    ASSERT_GE(column, 0) << "the field n is a column";
    EXPECT_EQ(table->cell(0, column), "1");
    EXPECT_EQ(table->cell(2, column), "3");
    // Hanging from the middle of the visible page, 0.85 of the sheet wide and 0.71 high.
    const CKvVovRect v = layout->visibleArea();
    const WKSEnvelope b = layer->element(before)->bounds();
    EXPECT_NEAR(b.minx, (v.left + v.right) / 2, 1e-9);
    EXPECT_NEAR(b.maxy, (v.top + v.bottom) / 2, 1e-9);
    EXPECT_NEAR(b.maxx - b.minx, 0.85 * 210, 1e-9);
    EXPECT_NEAR(b.maxy - b.miny, 0.71 * 297, 1e-9);
    EXPECT_TRUE(layer.query<IElementSelection>()->isSelected(layer->element(before).get()));
    // The records are drawn: the table's box is not blank.
    const QImage page = paintPage();
    const QRect box = layout->PageToDeviceRect({b.minx, b.maxy, b.maxx, b.miny, 0}).intersected(page.rect());
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ink += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(ink, 100);
    ASSERT_TRUE(run(kv::ids::ID_EDIT_UNDO));
    EXPECT_EQ(layer->count(), before) << "undo takes the table away";
}

TEST_F(LayoutProgram, ATableAddedBeforeThePageIsSetUpJoinsTheDefaultPage)
{
    layout->ResetLayout();
    layout->OnInitialUpdate();
    ASSERT_FALSE(layout->pageSetUp());
    auto squares = kv::test::squaresLayer("Parcels", {{0, 0, 10}});
    ASSERT_TRUE(layout->AddTableToLayout(squares.get(), nullptr, 1, {100, 40}));
    EXPECT_EQ(layout->pendingElementCount(), 1u);
    paintPage();
    EXPECT_EQ(layout->pendingElementCount(), 0u);
    auto table = lastTable(layout->graphicsLayer().get());
    ASSERT_TRUE(table) << "after the default elements";
    EXPECT_EQ(table->rowCount(), 1);
}
