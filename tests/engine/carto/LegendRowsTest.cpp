// Legend rows under layers: the rows of each renderer, their swatches drawn by
// the engine's symbols, and edits of a row reaching only its own class.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LegendRows.h"
#include "engine/carto/RasterLayer.h"
#include "engine/carto/RasterRenderers.h"
#include "platform/com/ComError.h"
#include "tests/engine/carto/CartoTestSupport.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// Gathers the row labels in order, so that one comparison checks their number, order and text.
std::vector<std::string> labels(ILegendGroup* legend)
{
    std::vector<std::string> out;
    const int32_t n = legend->itemCount();
    for (int32_t i = 0; i < n; ++i) out.push_back(legend->item(i)->label());
    return out;
}

// The colour at the middle of a row's swatch drawn in a 20 x 16 patch;
// white when the row drew nothing.
QColor swatchColour(ILegendItem* row, bool* drawn = nullptr)
{
    // The patch covers x 2 to 21 and y 2 to 17, which leaves a margin on every side. Column 27
    // lies well to the right of it and must stay white.
    QImage img(30, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    const bool d = row->drawSwatch(&p, QRect(2, 2, 20, 16));
    // Painting is ended before the pixels are read, so that everything drawn is in the image.
    p.end();
    if (drawn) *drawn = d;
    for (int y = 0; y < 20; ++y) EXPECT_EQ(img.pixel(27, y), qRgb(255, 255, 255)) << "drawn outside the patch";
    // The middle of the patch: 2 + 20 / 2 = 12 across and 2 + 16 / 2 = 10 down.
    return img.pixelColor(12, 10);
}

ComPtr<ILegendGroup> legendOf(IUnknown* layer) { return kv::com::query<ILegendGroup>(layer); }

}  // namespace

TEST(LegendRows, FeatureRenderersRowsAndSwatches)
{
    kv::test::registerClassesOnce();
    auto layer = kv::test::featureLayer("world.shp", kv::test::fillSymbol(0x0000FF).get());
    ComPtr<ILegendGroup> legend = legendOf(static_cast<IMapLayer*>(layer.get()));
    ASSERT_TRUE(legend);
    // Two interface pointers of one COM object may differ, but asking for IUnknown gives the same
    // pointer each time. That makes this a test for the same object.
    EXPECT_EQ(kv::com::query<IRendererLegend>(legend.get())->legendRenderer().get(),
              kv::com::query<IUnknown>(layer->renderer().get()).get());

    // Simple: one row, the symbol, labelled as the renderer says.
    kv::com::query<ISimpleRenderer>(layer->renderer().get())->setLabel("Land");
    EXPECT_EQ(labels(legend.get()), std::vector<std::string>{"Land"});
    EXPECT_EQ(swatchColour(legend->item(0).get()), QColor(255, 0, 0));

    // Unique values with the default symbol: default, heading, values.
    auto unique = kv::com::make<UniqueValueRenderer>();
    unique->setField("CONTINENT");
    // An empty label makes the row show the value itself, here "0", while "Asia" shows the label
    // it was given.
    unique->addValue("0", "", kv::test::fillSymbol(0x00FF00).get());
    unique->addValue("Asia", "Asian countries", kv::test::fillSymbol(0xFF0000).get());
    unique->setDefaultSymbol(kv::test::fillSymbol(0x808080).get());
    layer->setRenderer(unique.get());
    // The legend was fetched before the renderer was replaced, and the same pointer now has to
    // give the rows of the new one.
    EXPECT_EQ(labels(legend.get()),
              (std::vector<std::string>{"<all other values>", "CONTINENT", "0", "Asian countries"}));
    EXPECT_EQ(swatchColour(legend->item(0).get()), QColor(128, 128, 128));
    // Starts as true, so the false checked below must have come from the row.
    bool drawn = true;
    EXPECT_EQ(swatchColour(legend->item(1).get(), &drawn), QColor(Qt::white));
    EXPECT_FALSE(drawn) << "a heading has no swatch";
    EXPECT_EQ(swatchColour(legend->item(2).get()), QColor(0, 255, 0));
    EXPECT_EQ(swatchColour(legend->item(3).get()), QColor(0, 0, 255));
    EXPECT_FALSE(legend->item(1).query<ILegendLabel>()) << "the heading is not a class to rename";

    // Without the default symbol the heading comes first.
    unique->setUseDefaultSymbol(false);
    // The change was made on the renderer alone. The legend shows it without the renderer being
    // set on the layer again.
    EXPECT_EQ(labels(legend.get()), (std::vector<std::string>{"CONTINENT", "0", "Asian countries"}));

    // Class breaks: heading, then classes labelled by their range when unnamed.
    auto breaks = kv::com::make<ClassBreaksRenderer>();
    breaks->setField("POP");
    breaks->setMinimumBreak(0);
    // The count is set before any break is given its value, symbol or label by index.
    breaks->setBreakCount(2);
    breaks->setBreakValue(0, 1000.5);
    breaks->setBreakValue(1, 5e6);
    breaks->setBreakSymbol(0, kv::test::fillSymbol(0x00FFFF).get());
    breaks->setBreakSymbol(1, kv::test::fillSymbol(0xFF00FF).get());
    breaks->setBreakLabel(1, "Crowded");
    layer->setRenderer(breaks.get());
    // The first class has no label and shows its range, from the minimum break 0 to its own value
    // 1000.5. The second shows the label it was given.
    EXPECT_EQ(labels(legend.get()), (std::vector<std::string>{"POP", "0 - 1000.5", "Crowded"}));
    // With red in the lowest byte, 0x00FFFF is yellow and 0xFF00FF is magenta.
    EXPECT_EQ(swatchColour(legend->item(1).get()), QColor(255, 255, 0));
    EXPECT_EQ(swatchColour(legend->item(2).get()), QColor(255, 0, 255));

    // The layer's own swatch and row stay one row; its legend takes no items.
    auto self = kv::com::query<ILegendItem>(static_cast<IMapLayer*>(layer.get()));
    EXPECT_EQ(self->rowCount(), 1);
    EXPECT_FALSE(legend->accepts(self.get(), nullptr));
    EXPECT_FALSE(legend->mayLeave(legend->item(1).get()));
    EXPECT_THROW(legend->insert(self.get(), nullptr), kv::com::ComError);
    // The three rows have indexes 0 to 2, so 3 is the first one refused.
    EXPECT_THROW(legend->item(3), kv::com::ComError);
}

TEST(LegendRows, RenamingAndRestylingARowChangesOnlyItsClass)
{
    kv::test::registerClassesOnce();
    auto unique = kv::com::make<UniqueValueRenderer>();
    unique->setField("KIND");
    unique->addValue("0", "zero", kv::test::fillSymbol(0x00FF00).get());
    unique->addValue("1", "one", kv::test::fillSymbol(0xFF0000).get());
    unique->setDefaultSymbol(kv::test::fillSymbol(0x808080).get());
    // The rows are made straight from the renderer, without a layer. They act on its classes, so
    // each edit below is checked on the renderer itself.
    LegendRows rows = featureLegendRows(static_cast<IFeatureRenderer*>(unique.get()));
    ASSERT_EQ(rows.size(), 4u);

    // Row 0 is the default, rows 2 and 3 are values 0 and 1: each rename lands
    // on its own class and value 0 keeps its label when another row is renamed.
    rows[0].query<ILegendLabel>()->setLabel("other");
    // The default row and the heading come first, so value i sits in row i + 2, and row 3 is value
    // 1.
    rows[3].query<ILegendLabel>()->setLabel("One");
    EXPECT_EQ(unique->defaultLabel(), "other");
    EXPECT_EQ(unique->valueLabel(0), "zero");
    EXPECT_EQ(unique->valueLabel(1), "One");
    rows[2].query<ILegendLabel>()->setLabel("Zero");
    EXPECT_EQ(unique->valueLabel(0), "Zero");
    EXPECT_EQ(unique->valueLabel(1), "One");

    // A new symbol for value 1 replaces that class's symbol only.
    auto blue = kv::test::fillSymbol(0xFF0000);
    auto yellow = kv::test::fillSymbol(0x00FFFF);
    rows[3].query<ILegendSymbol>()->setSymbol(yellow.get());
    // The pointers are compared, so the class must hold the very symbol that was passed in and not
    // a copy of it.
    EXPECT_EQ(unique->valueSymbol(1).get(), yellow.get());
    EXPECT_EQ(unique->valueSymbol(0)->color(), 0x00FF00u);
    EXPECT_EQ(unique->valueLabel(1), "One");
    // The symbol was exchanged in place: there are still two values, and the label set earlier is
    // kept.
    EXPECT_EQ(unique->valueCount(), 2);
    EXPECT_EQ(swatchColour(rows[3].get()), QColor(255, 255, 0));
    EXPECT_THROW(rows[3].query<ILegendSymbol>()->setSymbol(nullptr), kv::com::ComError);

    // Rows of classes removed since report nothing and refuse edits.
    unique->removeAllValues();
    // The rows are still held here although their classes are gone, so a row has to check that its
    // class exists whenever it is used.
    EXPECT_EQ(rows[2]->label(), "");
    // The painter is null, so the row has to answer false before it tries to draw.
    EXPECT_FALSE(rows[2]->drawSwatch(nullptr, QRect(0, 0, 10, 10)));
    EXPECT_THROW(rows[2].query<ILegendLabel>()->setLabel("x"), kv::com::ComError);
}

TEST(LegendRows, SymbolsDrawAlongAPatchShapeAsOnTheMap)
{
    kv::test::registerClassesOnce();
    // The default patch shapes of the contents, moved into a 40 x 30 picture.
    const QPolygonF box(QList<QPointF>{{10, 8}, {29, 8}, {29, 23}, {10, 23}, {10, 8}});
    // A level line from x 10 to 30 at y 17. The box above repeats its first point at the end and
    // so is a closed ring.
    const QPolygonF stroke(QList<QPointF>{{10, 17}, {30, 17}});
    auto draw = [](ISymbol* symbol, const QPolygonF& path) {
        QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        EXPECT_TRUE(drawSymbolAlongPath(symbol, &p, path));
        return img;
    };
    // Pixels of the area that the test takes (drawing is antialiased).
    auto countIf = [](const QImage& img, const QRect& area, auto&& test) {
        int n = 0;
        // Both bounds are included, because bottom() and right() of a QRect name the last row and
        // column inside it.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += test(QColor(img.pixel(x, y))) ? 1 : 0;
        return n;
    };
    auto count = [&](const QImage& img, const QRect& area, QRgb colour) {
        return countIf(img, area, [colour](const QColor& c) { return c.rgb() == colour; });
    };
    // Antialiased hatch lines are blue mixed with white, so an exact match could miss them. White
    // has equal channels and fails the margin of 60.
    auto bluish = [](const QColor& c) { return c.blue() > c.red() + 60; };
    // Columns 13 to 26 and rows 11 to 20, three pixels in from each side of the box, so that the
    // outline and its soft edge stay out. That makes 14 x 10 = 140 pixels.
    const QRect inside(13, 11, 14, 10);

    auto redLine = kv::com::make<SimpleLineSymbol>();
    redLine->setColor(0x0000FF);
    redLine->setWidth(1);
    auto hollow = kv::com::make<SimpleFillSymbol>();
    // The green is set although the style is hollow: if the fill were drawn after all, the count
    // of white pixels below would fall short.
    hollow->setColor(0x00FF00);
    hollow->setStyle(kFillHollow);
    hollow->setOutline(redLine.get());
    QImage img = draw(hollow.get(), box);
    EXPECT_EQ(count(img, inside, qRgb(255, 255, 255)), inside.width() * inside.height()) << "a hollow fill stays open";
    // The pixel at x 10 lies on the left side of the box, and its pure red shows that the outline
    // was not smeared over two columns.
    EXPECT_EQ(img.pixel(10, 15), qRgb(255, 0, 0)) << "its outline is drawn sharp along the shape";

    auto hatch = kv::com::make<LineFillSymbol>();
    auto blue = kv::com::make<SimpleLineSymbol>();
    blue->setColor(0xFF0000);
    blue->setWidth(1);
    hatch->setLineSymbol(blue.get());
    hatch->setAngle(0);
    hatch->setSeparation(4);
    img = draw(hatch.get(), box);
    // Only the presence of lines and of gaps is asked for, so the test does not depend on where
    // exactly the hatch lines fall.
    EXPECT_GT(countIf(img, inside, bluish), 0) << "hatch lines inside";
    EXPECT_GT(count(img, inside, qRgb(255, 255, 255)), 0) << "with room between them";

    auto solid = kv::com::make<SimpleFillSymbol>();
    solid->setColor(0x00FF00);
    img = draw(solid.get(), box);
    EXPECT_EQ(count(img, inside, qRgb(0, 255, 0)), inside.width() * inside.height());

    auto dashed = kv::com::make<SimpleLineSymbol>();
    dashed->setColor(0x000000);
    dashed->setWidth(1);
    dashed->setStyle(kLineDash);
    img = draw(dashed.get(), stroke);
    const QRect along(10, 17, 20, 1);
    // The area is widened by one row to y 16 and 17, since a line one pixel wide centred on y 17
    // can touch both. Of these 2 x 20 = 40 pixels, from 3 to 37 must be white.
    EXPECT_GT(count(img, along.adjusted(0, -1, 0, 0), qRgb(255, 255, 255)), 2) << "the dashes leave gaps";
    EXPECT_LT(count(img, along.adjusted(0, -1, 0, 0), qRgb(255, 255, 255)), 38) << "and draw dashes";

    QImage none(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&none);
    // A missing symbol and a path of a single point draw nothing and are reported as false rather
    // than as an error.
    EXPECT_FALSE(drawSymbolAlongPath(nullptr, &p, box));
    EXPECT_FALSE(drawSymbolAlongPath(solid.get(), &p, QPolygonF({{1, 1}})));
}

TEST(LegendRows, RasterRenderersRowsAndSwatches)
{
    kv::test::registerClassesOnce();
    std::vector<RasterBandInfo> bands(3);
    // Only the first band gets statistics; the stretched and classified rows below take their 10
    // and 250 from it.
    bands[0].minimum = 10;
    bands[0].maximum = 250;

    auto rgb = kv::com::make<RasterRGBRenderer>();
    // Channels count from 0 but bands from 1: channel 0, red, reads Band_3 and channel 2, blue,
    // reads Band_1. The order is reversed so that a label made from the channel number would be
    // noticed.
    rgb->setBand(0, 3);
    rgb->setBand(2, 1);
    LegendRows rows = rasterLegendRows(static_cast<IRasterRenderer*>(rgb.get()), bands);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->label(), "Red: Band_3");
    EXPECT_EQ(rows[2]->label(), "Blue: Band_1");
    EXPECT_EQ(swatchColour(rows[0].get()), QColor(255, 0, 0));
    EXPECT_EQ(swatchColour(rows[1].get()), QColor(0, 255, 0));
    EXPECT_EQ(rows[2].query<IColorLegendItem>()->color(), 0xFF0000u);

    auto stretch = kv::com::make<RasterStretchRenderer>();
    stretch->setFromColor(0x000080);
    stretch->setToColor(0x00FFFF);
    rows = rasterLegendRows(static_cast<IRasterRenderer*>(stretch.get()), bands);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->label(), "Value");
    // High stands above low: the upper row shows the band's maximum with the "to" colour, the
    // lower its minimum with the "from" colour.
    EXPECT_EQ(rows[1]->label(), "High : 250");
    EXPECT_EQ(rows[2]->label(), "Low : 10");
    EXPECT_EQ(swatchColour(rows[1].get()), QColor(255, 255, 0));
    EXPECT_EQ(swatchColour(rows[2].get()), QColor(128, 0, 0));

    auto unique = kv::com::make<RasterValueRenderer>();
    unique->addValue(1, 0x0000FF);
    unique->addValue(2.5, 0x00FF00);
    rows = rasterLegendRows(static_cast<IRasterRenderer*>(unique.get()), bands);
    ASSERT_EQ(rows.size(), 2u);
    // The number is written without padding zeros.
    EXPECT_EQ(rows[1]->label(), "2.5");
    EXPECT_EQ(swatchColour(rows[1].get()), QColor(0, 255, 0));
    unique->setDefaultColor(0x808080);
    // The rows are built anew to take in the default colour. For rasters the row of all other
    // values comes last, whereas for features it comes first.
    rows = rasterLegendRows(static_cast<IRasterRenderer*>(unique.get()), bands);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]->label(), "<all other values>");

    auto classes = kv::com::make<RasterClassifyRenderer>();
    // Each class is given by its upper end and begins where the one before it ends. The first
    // begins at the band's minimum, which gives 10 - 100 and 100 - 200.
    classes->addClass(100, 0x0000FF);
    classes->addClass(200, 0xFF0000);
    rows = rasterLegendRows(static_cast<IRasterRenderer*>(classes.get()), bands);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->label(), "10 - 100");
    EXPECT_EQ(rows[1]->label(), "100 - 200");
    EXPECT_EQ(swatchColour(rows[1].get()), QColor(0, 0, 255));
    // Without band information there is no lower end to show, so the first label names only the
    // upper one.
    EXPECT_EQ(rasterLegendRows(static_cast<IRasterRenderer*>(classes.get()), {})[0]->label(), "up to 100");
    // Classes that begin at a lowest break say so, whatever the band's minimum.
    classes->setLowestBreak(50);
    EXPECT_EQ(rasterLegendRows(static_cast<IRasterRenderer*>(classes.get()), bands)[0]->label(), "50 - 100");
}

TEST(LegendRows, RasterLayerLegendFollowsItsRenderer)
{
    kv::test::registerClassesOnce();
    auto raster = kv::com::make<RasterLayer>();
    raster->open(kv::test::samplePath("elev.tif"));
    ComPtr<ILegendGroup> legend = legendOf(static_cast<IMapLayer*>(raster.get()));
    ASSERT_TRUE(legend);
    ASSERT_EQ(legend->itemCount(), 3) << "a one-band raster is stretched";
    EXPECT_EQ(legend->item(0)->label(), "Value");
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // raster's own maximum open.
    EXPECT_EQ(legend->item(1)->label().rfind("High : ", 0), 0u);

    auto classes = kv::com::make<RasterClassifyRenderer>();
    classes->addClass(500, 0x00FF00);
    classes->addClass(9000, 0x0000FF);
    raster->setRenderer(classes.get());
    // The legend fetched before the change now counts the two classes instead of the three rows of
    // the stretch.
    ASSERT_EQ(legend->itemCount(), 2);
    EXPECT_EQ(kv::com::query<IRendererLegend>(legend.get())->legendRenderer().get(),
              kv::com::query<IUnknown>(static_cast<IRasterRenderer*>(classes.get())).get());
    // The layer's swatch shows the class colours side by side.
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&img);
        EXPECT_TRUE(kv::com::query<ILegendItem>(static_cast<IMapLayer*>(raster.get()))->drawSwatch(&p, QRect(0, 0, 40, 20)));
    }
    // Two classes share the 40 pixels, 20 each, so x 10 is the middle of the first colour and x 30
    // the middle of the second.
    EXPECT_EQ(img.pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(30, 10), QColor(255, 0, 0));
}
