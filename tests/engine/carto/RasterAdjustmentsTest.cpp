/*
 * Checks how brightness, contrast, resampling, the display filter and the value selection of a
 * RasterLayer show in drawn pixels. The tests start from a four-cell grey GeoTIFF written by
 * greyCells and put into a map by greyMap, change settings on the layer, draw the map and read the
 * cell centres or count the colours. Two other routes must give the same picture as the direct
 * one: the copy made for a background draw, and the map after saving and loading.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <gdal_priv.h>
#include <pugixml.hpp>

#include "CartoTestSupport.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/carto/RasterLayer.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/display/IBackgroundDraw.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// 40 pixels across an extent of 2 units give each cell a block of 20 x 20 pixels.
constexpr int kSide = 40;
const WKSEnvelope kExtent{0, 0, 2, 2};

// A 2 x 2 three-band raster whose cells are the greys 0, 100 (top row) and
// 200, 255 (bottom row); the RGB renderer stretches 0-255 onto itself.
std::string greyCells()
{
    // Has to come before the driver lookup, which finds GTiff only once the GDAL drivers are
    // registered.
    ensureGdal();
    const std::string path = kv::test::scratchDir() + "/greys.tif";
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = gtiff->Create(path.c_str(), 2, 2, 3, GDT_Byte, nullptr);
    // The origin is x 0, y 2, cells are 1 wide and rows go down by 1, so the raster covers exactly
    // kExtent.
    double gt[6] = {0, 1, 0, 2, 0, -1};
    ds->SetGeoTransform(gt);
    uint8_t cells[4] = {0, 100, 200, 255};
    for (int b = 1; b <= 3; ++b)
        EXPECT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, 2, 2, cells, 2, 2, GDT_Byte, 0, 0), CE_None);
    // Closing writes the data out and frees the dataset; the file must be complete before the
    // layer opens it.
    GDALClose(ds);
    return path;
}

// Holds the layer beside the map that contains it, so a test can change the layer and see the
// effect by drawing the map.
struct Drawn {
    ComPtr<Map> map;
    ComPtr<RasterLayer> layer;
};

Drawn greyMap()
{
    kv::test::registerClassesOnce();
    Drawn d{kv::com::make<Map>(), kv::com::make<RasterLayer>()};
    d.layer->open(greyCells());
    d.map->add(d.layer.get());
    return d;
}

// The red channel at the centre of each cell: top left, top right, bottom left, bottom right.
std::array<int, 4> cellGreys(const QImage& img)
{
    // q is 10, so the samples lie at 10 and 30, the middle of each block. Red alone is enough
    // because the three bands hold the same values.
    const int q = kSide / 4;
    return {qRed(img.pixel(q, q)), qRed(img.pixel(3 * q, q)), qRed(img.pixel(q, 3 * q)), qRed(img.pixel(3 * q, 3 * q))};
}

// The picture of the layer's background-draw copy over the test's extent.
QImage drawnByCopy(RasterLayer& layer, const std::function<void()>& afterCopy = {})
{
    // The copy is made for a given transformation, so frame and bounds are set first. afterCopy
    // runs between making the copy and drawing it, which lets a test change the layer in that gap.
    // A null image means that no copy was made.
    auto display = kv::com::make<ScreenDisplay>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(0, 0, kSide, kSide));
    t->setVisibleBounds(kExtent);
    auto copy = kv::com::query<IBackgroundDraw>(static_cast<IRasterLayer*>(&layer))->drawCopy(t.get()).query<IMapLayer>();
    if (!copy) return {};
    if (afterCopy) afterCopy();
    display->setDrawHandler([&](IDisplay* dd, ICancelTracker* tr) { copy->draw(kDrawPhaseGeography, dd, tr); });
    display->redraw(nullptr);
    return display->picture();
}

size_t distinctColours(const QImage& img)
{
    std::set<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) seen.insert(img.pixel(x, y));
    return seen.size();
}

}  // namespace

TEST(RasterAdjustments, BrightnessAndContrastChangeTheDrawnGreys)
{
    struct Case {
        int brightness, contrast;
        std::array<int, 4> greys;
    };
    // Brightness 40 adds 0.40 * 255 = 102, so 100 becomes 202 and 200 is clipped to 255. Contrast
    // -50 halves the distance from the middle: 127.5 + (100 - 127.5) * 0.5 = 113.75. The values
    // for contrast 50 fit a doubled distance: 127.5 - 27.5 * 2 = 72.5, and 200 would reach 272.5.
    const Case cases[] = {
        {0, 0, {0, 100, 200, 255}},
        {40, 0, {102, 202, 255, 255}},   // brighter by 40 % of the range, clipped at white
        {-40, 0, {0, 0, 98, 153}},       // darker, clipped at black
        {0, -50, {64, 114, 164, 191}},   // half the contrast: toward middle grey
        {0, 50, {0, 73, 255, 255}},      // steeper around the middle
        {0, -100, {128, 128, 128, 128}}, // no contrast left: all middle grey
    };
    auto d = greyMap();
    for (const Case& c : cases) {
        // Both settings are written for each case, since the shared layer keeps those of the case
        // before.
        d.layer->setBrightness(c.brightness);
        d.layer->setContrast(c.contrast);
        const auto greys = cellGreys(kv::test::drawMap(d.map.get(), kSide, kSide, kExtent));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(greys[i], c.greys[i], 2) << "brightness " << c.brightness << " contrast " << c.contrast
                                                 << " cell " << i;
    }
    EXPECT_THROW(d.layer->setBrightness(101), kv::com::ComError);
    EXPECT_THROW(d.layer->setContrast(-101), kv::com::ComError);
}

TEST(RasterAdjustments, DisplayFilterTransparencyShowsTheBackgroundThrough)
{
    auto d = greyMap();
    auto filter = kv::com::make<RasterDisplayFilter>();
    d.layer->setDisplayFilter(static_cast<IDisplayFilter*>(filter.get()));
    struct Case {
        uint8_t transparency;
        int black;  // the black cell over the white background
    };
    // Black at transparency t over white comes out as t itself: 77 lets 77/255 of the white
    // through, which is grey 77. The white cell cannot show a change, so it must stay at 255.
    for (const Case c : {Case{0, 0}, Case{77, 77}, Case{128, 128}, Case{255, 255}}) {
        filter->setTransparency(c.transparency);
        const auto greys = cellGreys(kv::test::drawMap(d.map.get(), kSide, kSide, kExtent));
        EXPECT_NEAR(greys[0], c.black, 2) << "transparency byte " << int(c.transparency);
        EXPECT_EQ(greys[3], 255) << "white stays white";
    }
    // The layer's own transparency and the filter's add up.
    filter->setTransparency(128);
    // The filter counts in bytes, the layer in percent, and the opacities multiply: 127/255 * 0.5
    // is about 0.25, so roughly 0.75 * 255 = 191 of the white shows. Summing both transparencies
    // would give plain white.
    d.layer->setTransparency(50);
    EXPECT_NEAR(cellGreys(kv::test::drawMap(d.map.get(), kSide, kSide, kExtent))[0], 191, 3);
}

TEST(RasterAdjustments, ResamplingMethodReachesTheDrawing)
{
    auto d = greyMap();
    struct Case {
        int32_t kind;
        bool smooth;  // blends neighbouring cells when zoomed in
    };
    for (const Case c : {Case{kResampleNearest, false}, Case{kResampleBilinear, true}, Case{kResampleCubic, true},
                         Case{kResampleMajority, false}}) {
        d.layer->setResampler(MakeResampler(c.kind).get());
        EXPECT_EQ(ResamplingKind(d.layer->resampler().get()), c.kind);
        const QImage img = kv::test::drawMap(d.map.get(), kSide, kSide, kExtent);
        // Nearest and majority repeat cell values, so exactly the four greys appear. Bilinear and
        // cubic add in-between greys along the borders, well over ten.
        if (c.smooth)
            EXPECT_GT(distinctColours(img), 10u) << "kind " << c.kind;
        else
            EXPECT_EQ(distinctColours(img), 4u) << "kind " << c.kind << " keeps the four cells sharp";
        const auto greys = cellGreys(img);
        EXPECT_LT(greys[0], greys[3]) << "kind " << c.kind;
    }
}

TEST(RasterAdjustments, DrawCopyDrawsLikeTheLayer)
{
    auto d = greyMap();
    d.layer->setBrightness(-30);
    d.layer->setContrast(20);
    d.layer->setResampler(MakeResampler(kResampleBilinear).get());
    auto filter = kv::com::make<RasterDisplayFilter>();
    filter->setTransparency(100);
    d.layer->setDisplayFilter(static_cast<IDisplayFilter*>(filter.get()));
    const QImage direct = kv::test::drawMap(d.map.get(), kSide, kSide, kExtent);
    // Changing the layer after the copy was made leaves the copy's drawing alone.
    const QImage copied = drawnByCopy(*d.layer, [&] {
        // The filter object itself is changed, not replaced, so a copy that merely shared it would
        // draw differently.
        filter->setTransparency(0);
        d.layer->setBrightness(0);
    });
    ASSERT_FALSE(copied.isNull());
    // QImage equality also compares the pixel format, hence the conversion.
    EXPECT_TRUE(copied.convertToFormat(QImage::Format_RGB32) == direct);
}

TEST(RasterAdjustments, SettingsRoundTripThroughTheDocument)
{
    auto d = greyMap();
    d.layer->setBrightness(30);
    d.layer->setContrast(-20);
    d.layer->setResampler(MakeResampler(kResampleMajority).get());
    auto filter = kv::com::make<RasterDisplayFilter>();
    filter->setTransparency(77);
    d.layer->setDisplayFilter(static_cast<IDisplayFilter*>(filter.get()));
    pugi::xml_document doc;
    auto node = doc.append_child("Map");
    d.map->Save(node);

    auto loaded = kv::com::make<Map>();
    loaded->Load(node);
    auto layer = loaded->layer(0);
    auto adjust = layer.query<IRasterAdjustment>();
    ASSERT_TRUE(adjust);
    EXPECT_EQ(adjust->brightness(), 30);
    EXPECT_EQ(adjust->contrast(), -20);
    EXPECT_EQ(ResamplingKind(layer.query<IRasterResampling>()->resampler().get()), kResampleMajority);
    auto settings = layer->displayFilter().query<IDisplayFilterSettings>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->transparency(), 77);
    EXPECT_TRUE(kv::test::drawMap(d.map.get(), kSide, kSide, kExtent) ==
                kv::test::drawMap(loaded.get(), kSide, kSide, kExtent));

    // Out-of-range stored values are refused with the element named.
    struct Bad {
        const char* attribute;
        const char* value;
        const char* child;
    };
    for (const Bad b : {Bad{"brightness", "101", nullptr}, Bad{"contrast", "-300", nullptr},
                        Bad{"transparency", "256", "DisplayFilter"}, Bad{"brightness", "bright", nullptr}}) {
        // Each case edits a fresh copy, so a bad value does not carry over to the next one.
        pugi::xml_document copy;
        copy.append_copy(node);
        // Takes the first element with both a class id and a DataSource child, which singles out
        // the layer from the map's other nodes.
        pugi::xml_node layerNode = copy.first_child().find_node([](pugi::xml_node n) { return n.attribute("clsid") && n.child("DataSource"); });
        ASSERT_TRUE(layerNode);
        pugi::xml_node target = b.child ? layerNode.child(b.child) : layerNode;
        ASSERT_TRUE(target) << b.attribute;
        // set_value on a missing attribute does nothing, so one that Save left out is appended
        // instead.
        target.attribute(b.attribute) ? (void)target.attribute(b.attribute).set_value(b.value)
                                      : (void)target.append_attribute(b.attribute).set_value(b.value);
        auto again = kv::com::make<RasterLayer>();
        try {
            again->Load(layerNode);
            ADD_FAILURE() << b.attribute << "=" << b.value << " was accepted";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find(b.child ? b.child : "Layer"), std::string::npos) << e.text();
        }
    }
}

TEST(RasterAdjustments, CellsOfSelectedValuesDrawInTheSelectionColour)
{
    auto d = greyMap();
    auto selection = d.layer.query<ITableSelection>();
    ASSERT_TRUE(selection);
    const int q = kSide / 4;
    // The value read from the first channel's band selects the cell.
    selection->add(100);
    // Adding a value twice keeps one entry, so the single removeValue below is enough to clear it.
    selection->add(100);
    EXPECT_EQ(selection->count(), 1);
    QImage img = kv::test::drawMap(d.map.get(), kSide, kSide, kExtent);
    // The mask drops alpha. The value 100 sits in the top right cell, at pixel (30, 10); the
    // checks after it show that unselected cells keep their greys.
    EXPECT_EQ(img.pixel(3 * q, q) & 0xFFFFFFu, 0x00FFFFu);
    EXPECT_EQ(cellGreys(img)[0], 0);
    EXPECT_EQ(cellGreys(img)[2], 200);

    // The copy a background draw makes keeps the selection.
    const QImage copied = drawnByCopy(*d.layer);
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.pixel(3 * q, q) & 0xFFFFFFu, 0x00FFFFu);

    selection->removeValue(100);
    EXPECT_FALSE(selection->contains(100));
    EXPECT_EQ(cellGreys(kv::test::drawMap(d.map.get(), kSide, kSide, kExtent))[1], 100);
}
