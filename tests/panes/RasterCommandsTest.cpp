// Zoom To Raster Resolution from a raster layer's menu in the shown program:
// one cell row of the raster covers one screen pixel, around the same centre.
#include <QMenu>

#include "document/CKestrava3View.h"
#include "document/RasterResolution.h"
#include "engine/control/IMapCtrl.h"
#include "engine/display/IDisplayTransformation.h"
#include "panes/TreeFunctions.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"
#include "tests/panes/TestRasters.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

// The extent reaches half the window's pixels times the cell size to either side of the centre, on
// both axes. In the second case 100 pixels of 0.5 units are 50 units, so x runs from -25 to 25,
// and 40 pixels give 20 units, so y runs from -10 to 10.
TEST(RasterResolution, TheWindowShowsOneCellPerPixel)
{
    struct Case {
        double cellSize;
        int width, height;
        WKSEnvelope expected;
    } cases[] = {
        // 1000 rows over 2000 units in 800 x 600 pixels: 1600 x 1200 units.
        {2000.0 / 1000, 800, 600, {-800, -600, 800, 600}},
        {0.5, 100, 40, {-25, -10, 25, 10}},
    };
    for (const Case& c : cases) {
        const WKSEnvelope e = RasterResolutionExtent({0, 0}, c.cellSize, c.width, c.height);
        EXPECT_DOUBLE_EQ(e.minx, c.expected.minx);
        EXPECT_DOUBLE_EQ(e.miny, c.expected.miny);
        EXPECT_DOUBLE_EQ(e.maxx, c.expected.maxx);
        EXPECT_DOUBLE_EQ(e.maxy, c.expected.maxy);
    }
}

TEST_F(MapContentsTest, ZoomToRasterResolutionShowsOneRowPerPixelAroundTheCentre)
{
    // 1000 rows 2 units high: 2000 units; the columns are wider than the rows are high.
    kv::test::TestRaster r;
    r.name = "tall.tif";
    r.columns = 50;
    r.rows = 1000;
    // Cells 7 wide and 2 high tell the two sizes apart: taken from the column width, 800 pixels
    // would span 5600 units instead of the 1600 checked below.
    r.cellWidth = 7;
    const QString path = QString::fromStdString(kv::test::writeTestRaster(r));
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
    auto world = add("world.shp");
    settle();
    ComPtr<IMapLayer> raster;
    // Adding a file reports success but not the layer, so the raster is picked out by the
    // interface it answers.
    for (int i = 0; i < layers->count(); ++i)
        if (layers->layer(i).query<IRasterLayer>()) raster = layers->layer(i);
    ASSERT_TRUE(raster);
    // The fixed size makes the expected extent computable: 800 pixels at 2 units are 1600, 600 are
    // 1200. The centre is read after this resize, so that a shift seen below comes from the
    // command.
    program.view->mapControl()->widget()->resize(800, 600);
    settle();
    ComPtr<IDisplayTransformation> t = program.view->displayTransformation();
    ASSERT_EQ(t->deviceFrame().size(), QSize(800, 600));
    const WKSPoint centre = t->centre();

    // Only the raster's row offers it, enabled.
    ClearMarks(tree);
    MarkItem(node(world.get()));
    EXPECT_FALSE(pane->CommandEnabled(ID_LAYER_ZOOM_TO_RASTER_RESOLUTION));
    ClearMarks(tree);
    MarkItem(node(raster.get()));
    QMenu* menu = pane->BuildContextMenu();
    ASSERT_TRUE(menu);
    QAction* zoom = nullptr;
    // Menu items carry their command id as data, which finds the item whatever its text says.
    for (QAction* a : menu->actions())
        if (a->data().toInt() == ID_LAYER_ZOOM_TO_RASTER_RESOLUTION) zoom = a;
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(zoom->isEnabled());
    zoom->trigger();
    delete menu;
    settle();

    const WKSEnvelope shown = t->visibleBounds();
    EXPECT_NEAR(shown.maxx - shown.minx, 1600, 1e-6);
    EXPECT_NEAR(shown.maxy - shown.miny, 1200, 1e-6);
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, centre.x, 1e-6);
    EXPECT_NEAR((shown.miny + shown.maxy) / 2, centre.y, 1e-6);
    EXPECT_NEAR(t->mapUnitsPerPixel(), 2.0, 1e-9);
}
