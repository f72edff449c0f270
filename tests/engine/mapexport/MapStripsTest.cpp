// A map exported in strips: each strip draws only its part of the map, the
// labels are placed once for the whole picture, and the strips together are
// the picture a single strip gives. A page in strips draws in each strip only
// the elements that meet it, and of a map frame only its part, the frame's
// labels placed once for the whole frame.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/Map.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/PointElements.h"
#include "engine/geometry/Geometries.h"
#include "engine/mapexport/MapExport.h"
#include "engine/mapexport/PictureSources.h"
#include "engine/mapexport/StripPlan.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace kv::engine;
using kv::com::ComPtr;

ComPtr<FeatureLayer> layerOf(const std::string& file, ISymbol* symbol)
{
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(kv::test::samplePath(file));
    auto r = kv::com::make<SimpleRenderer>();
    r->setSymbol(symbol);
    layer->setRenderer(static_cast<IFeatureRenderer*>(r.get()));
    return layer;
}

// Countries with outlines, and cities as squares with their names.
ComPtr<Map> labelledWorld()
{
    static bool registered = false;
    if (!registered) registerCartoClasses();
    registered = true;
    auto map = kv::com::make<Map>();
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x3070E0);
    map->add(layerOf("world.gpkg", static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get()))).get());
    auto marker = kv::com::make<SimpleMarkerSymbol>();
    marker->setColor(0xA02010);
    marker->setStyle(kMarkerSquare);
    marker->setSize(9);
    auto cities = layerOf("naturalearth_cities.shp", static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(marker.get())));
    auto props = cities->labels()->properties();
    props->setEnabled(true);
    props->setFieldName("name");
    map->add(cities.get());
    return map;
}

ComPtr<IDisplayTransformation> viewOf(IMap* map, const QRect& frame, const WKSEnvelope& extent)
{
    auto t = kv::com::make<DisplayTransformation>();
    t->setDeviceFrame(frame);
    if (auto sr = map->spatialReference()) t->setSpatialReference(sr.get());
    t->setVisibleBounds(extent);
    return ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(t.get()));
}

int channelDifference(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

// The largest difference of one colour channel between two pictures, apart
// from the pixels of `besides`.
int worstDifference(const QImage& a, const QImage& b, const QRect& besides = {})
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!besides.contains(x, y)) worst = std::max(worst, channelDifference(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

// The pixels of area in which a colour channel differs by more than 1.
int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += channelDifference(a.pixel(x, y), b.pixel(x, y)) > 1;
    return count;
}

// The pictures at the two paths are of the given size, differ by at most
// worst in a channel, and show the cities' names (black text).
void expectSameWithNames(const std::string& wholePath, const std::string& stripsPath, const QSize& pixels, int worst)
{
    const QImage a(QString::fromStdString(wholePath)), b(QString::fromStdString(stripsPath));
    ASSERT_EQ(a.size(), pixels);
    ASSERT_EQ(b.size(), pixels);
    EXPECT_LE(worstDifference(a, b), worst);
    int black = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) black += qGray(b.pixel(x, y)) < 40;
    EXPECT_GT(black, 200) << "the cities' names are drawn";
}

// A layer that draws nothing and notes what part of the map each drawing asks of it.
class PartsLayer : public kv::com::ComObject<IMapLayer> {
public:
    std::vector<WKSEnvelope> asked;
    void draw(int32_t phase, IDisplay* display, ICancelTracker*) override
    {
        if (phase & kDrawPhaseGeography) asked.push_back(display->transformation()->visibleBounds());
    }
    std::string name() override { return "parts"; }
    void setName(const std::string&) override {}
    bool changed() override { return false; }
    void setChanged(bool) override {}
    std::string title() override { return "parts"; }
    void setTitle(const std::string&) override {}
    bool visible() override { return true; }
    void setVisible(bool) override {}
    double maximumScale() override { return 0; }
    void setMaximumScale(double) override {}
    double minimumScale() override { return 0; }
    void setMinimumScale(double) override {}
    kv::com::ComPtr<IUnknown> displayFilter() override { return {}; }
    void setDisplayFilter(IUnknown*) override {}
};

TEST(MapStrips, EachStripAsksOnlyItsPartOfTheMap)
{
    auto map = labelledWorld();
    auto parts = kv::com::make<PartsLayer>();
    map->add(static_cast<IMapLayer*>(parts.get()));
    const WKSEnvelope europe{-10, 35, 30, 60};
    auto view = viewOf(map.get(), QRect(0, 0, 400, 250), europe);
    PictureSource source = MapPictureSource(map.get(), view.get(), {}, 96);
    PictureRequest request{kv::test::scratchDir() + "/parts.tif", 96};
    const int overlap = StripOverlap(96);
    request.stripBytes = int64_t(source.pixels.width()) * 4 * (50 + 2 * overlap);  // 5 strips of 50 rows
    ASSERT_TRUE(ExportPicture(request, source).written);
    ASSERT_EQ(parts->asked.size(), 5u);
    // Map units per pixel: the view's 40 degrees over 400 pixels.
    const double upp = 0.1;
    for (size_t k = 0; k < parts->asked.size(); ++k) {
        const WKSEnvelope& e = parts->asked[k];
        const double top = europe.maxy - (double(k) * 50 - overlap) * upp;
        EXPECT_NEAR(e.maxy, top, 1e-9) << "strip " << k;
        EXPECT_NEAR(e.miny, top - (50 + 2 * overlap) * upp, 1e-9) << "strip " << k;
        EXPECT_NEAR(e.minx, europe.minx, 1e-9);
        EXPECT_NEAR(e.maxx, europe.maxx, 1e-9);
    }
}

TEST(MapStrips, StripsOfAMapWithLabelsEqualOneStrip)
{
    // Europe, where many names compete for room and cross strip edges.
    auto map = labelledWorld();
    const QRect frame(0, 0, 400, 250);
    auto view = viewOf(map.get(), frame, {-10, 35, 30, 60});
    struct Case {
        bool antialiasing;
        int dpi;
        int worst;  // the most a channel may differ
    } cases[] = {{false, 96, 0}, {false, 150, 0}, {true, 96, 1}, {true, 150, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "antialiasing " << c.antialiasing << ", " << c.dpi << " dpi");
        PictureSource source = MapPictureSource(map.get(), view.get(), {}, c.dpi);
        source.antialiasing = c.antialiasing;
        const std::string folder = kv::test::scratchDir();
        PictureRequest whole{folder + "/whole.png", c.dpi};
        PictureRequest strips{folder + "/strips.png", c.dpi};
        // 23 rows a strip: every edge of the picture's rows is crossed by something.
        strips.stripBytes = int64_t(source.pixels.width()) * 4 * (23 + 2 * StripOverlap(c.dpi));
        int count = 0;
        ASSERT_TRUE(ExportPicture(whole, source).written);
        ASSERT_TRUE(ExportPicture(strips, source, [&](int, int total) { count = total; }).written);
        EXPECT_GT(count, 10);
        expectSameWithNames(whole.path, strips.path, source.pixels, c.worst);
    }
}

TEST(MapStrips, TheMapsBackgroundLiesUnderItsLayers)
{
    auto map = labelledWorld();
    auto sea = kv::com::make<SimpleFillSymbol>();
    sea->setColor(0xF0C8A0);  // light blue
    sea->setOutline(nullptr);
    kv::com::query<IMapProperties>(static_cast<IMap*>(map.get()))
        ->setBackground(static_cast<IFillSymbol*>(static_cast<ISimpleFillSymbol*>(sea.get())));
    auto view = viewOf(map.get(), QRect(0, 0, 400, 250), {-10, 35, 30, 60});
    PictureSource source = MapPictureSource(map.get(), view.get(), {}, 96);
    for (int64_t stripBytes : {kExportStripBytes, int64_t(400) * 4 * (30 + 2 * StripOverlap(96))}) {
        PictureRequest r{kv::test::scratchDir() + "/sea.png", 96};
        r.stripBytes = stripBytes;
        ASSERT_TRUE(ExportPicture(r, source).written);
        const QImage picture(QString::fromStdString(r.path));
        // The Atlantic west of Ireland, at the top and the bottom strip; France keeps the country fill.
        EXPECT_EQ(picture.pixelColor(2, 2), QColor(0xA0, 0xC8, 0xF0)) << stripBytes;
        EXPECT_EQ(picture.pixelColor(2, 240), QColor(0xA0, 0xC8, 0xF0)) << stripBytes;
        EXPECT_EQ(picture.pixelColor(view->mapToDevice(1, 46).toPoint()), QColor(0xE0, 0x70, 0x30)) << stripBytes;
    }
}

// Adds to page a frame at box (page millimetres) showing the labelled world
// and counter over extent (empty: the map's full extent).
void addWorldFrame(GraphicsLayer& page, const WKSEnvelope& box, IMapLayer* counter, const WKSEnvelope& extent)
{
    static const bool registered = (registerElementClasses(), true);
    (void)registered;
    auto map = labelledWorld();
    map->add(counter);
    auto frame = kv::com::make<MapFrameElement>();
    frame->setGeometry(makeEnvelope(box.minx, box.miny, box.maxx, box.maxy).get());
    frame->setMap(static_cast<IMap*>(map.get()));
    if (!extent.isEmpty()) frame->setMapExtent(extent);
    page.add(static_cast<IMapElement*>(frame.get()));
}

// A page of 200 x 150 mm with a map frame beside the sheet (as a page keeps
// one it does not print), one at the top of the sheet, a box round the
// sheet and texts over strip edges.
TEST(MapStrips, AStripOfAPageDrawsOnlyTheElementsThatMeetIt)
{
    auto page = kv::com::make<GraphicsLayer>();
    auto frameOf = [&](const WKSEnvelope& box, IMapLayer* counter) { addWorldFrame(*page, box, counter, {}); };
    auto box = kv::com::make<RectangleElement>();
    box->setBox({5, 5, 195, 145});
    page->add(static_cast<IMapElement*>(box.get()));
    auto beside = kv::com::make<PartsLayer>(), top = kv::com::make<PartsLayer>();
    frameOf({220, 20, 300, 120}, static_cast<IMapLayer*>(beside.get()));
    frameOf({10, 115, 190, 140}, static_cast<IMapLayer*>(top.get()));
    for (int i = 0; i < 6; ++i) {
        auto text = kv::com::make<TextElement>();
        text->setText("Strip edge " + std::to_string(i));
        text->setAnchor(60 + 15 * i, 100 - 14 * i);
        page->add(static_cast<IMapElement*>(text.get()));
    }
    const PictureSource source = PagePictureSource(page.get(), 200, 150, 96);
    const std::string folder = kv::test::scratchDir();
    PictureRequest whole{folder + "/page-whole.png", 96};
    ASSERT_TRUE(ExportPicture(whole, source).written);
    beside->asked.clear();
    top->asked.clear();
    PictureRequest strips{folder + "/page-strips.png", 96};
    strips.stripBytes = int64_t(source.pixels.width()) * 4 * (40 + 2 * StripOverlap(96));
    int count = 0;
    ASSERT_TRUE(ExportPicture(strips, source, [&](int, int total) { count = total; }).written);
    ASSERT_GE(count, 10);
    EXPECT_EQ(beside->asked.size(), 0u) << "the frame beside the sheet is not drawn";
    EXPECT_GE(top->asked.size(), 1u);
    EXPECT_LE(top->asked.size(), size_t(count / 2)) << "the frame at the top is drawn only by the strips near it, of " << count;
    const QImage a(QString::fromStdString(whole.path)), b(QString::fromStdString(strips.path));
    ASSERT_EQ(a.size(), source.pixels);
    ASSERT_EQ(b.size(), source.pixels);
    // The frame at the top (its box in pixels, with its border) is drawn in
    // each strip from the strip's part of its map: an antialiased outline cut
    // elsewhere may take a little more or less of a pixel; everything else is
    // as one strip draws it.
    const QRect topMm = QRect(QPoint(10, 10), QPoint(190, 35)).adjusted(-1, -1, 1, 1);
    const QRect topPixels(int(topMm.left() / 25.4 * 96), int(topMm.top() / 25.4 * 96), int(topMm.width() / 25.4 * 96) + 2,
                          int(topMm.height() / 25.4 * 96) + 2);
    EXPECT_LE(worstDifference(a, b, topPixels), 1);
    EXPECT_LT(differingPixels(a, b, topPixels), topPixels.width() * topPixels.height() / 500);
    // The frame at the top shows its map: the countries' fill is in the strips' picture.
    int filled = 0;
    for (int y = 45; y < 130; ++y)
        for (int x = 40; x < 710; ++x) filled += std::abs(qRed(b.pixel(x, y)) - qBlue(b.pixel(x, y))) > 60;
    EXPECT_GT(filled, 1000);
}

// A page whose map frame (with named cities) crosses many strips: every
// strip draws only its own part of the frame's map, the labels are placed
// once for the whole frame, and the strips together are the page one strip
// gives. A frame beside the sheet is drawn by no export of the page.
TEST(MapStrips, AMapFrameInStripsDrawsEachStripsPartWithLabelsPlacedOnce)
{
    auto page = kv::com::make<GraphicsLayer>();
    // Europe, where many names compete for room and cross strip edges.
    auto frameOf = [&](const WKSEnvelope& box, IMapLayer* counter) {
        addWorldFrame(*page, box, counter, {-10, 35, 30, 60});
    };
    auto inside = kv::com::make<PartsLayer>(), beside = kv::com::make<PartsLayer>();
    frameOf({10, 10, 190, 140}, static_cast<IMapLayer*>(inside.get()));
    frameOf({220, 20, 300, 120}, static_cast<IMapLayer*>(beside.get()));
    for (const int dpi : {96, 150}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        const PictureSource source = PagePictureSource(page.get(), 200, 150, dpi);
        const std::string folder = kv::test::scratchDir();
        PictureRequest whole{folder + "/frame-whole.png", dpi};
        ASSERT_TRUE(ExportPicture(whole, source).written);
        inside->asked.clear();
        PictureRequest strips{folder + "/frame-strips.png", dpi};
        const int overlap = StripOverlap(dpi);
        strips.stripBytes = int64_t(source.pixels.width()) * 4 * (23 + 2 * overlap);
        int count = 0;
        ASSERT_TRUE(ExportPicture(strips, source, [&](int, int total) { count = total; }).written);
        ASSERT_GT(count, 10);
        // Each strip that meets the frame asks only its rows of the map (and
        // the overlap): the frame's 25 degrees of latitude over its pixels.
        ASSERT_GE(inside->asked.size(), 2u);
        const double degreesPerRow = std::max(40 / (180 / 25.4 * dpi), 25 / (130 / 25.4 * dpi));
        double lowest = 90, highest = -90;
        for (const WKSEnvelope& e : inside->asked) {
            EXPECT_LE(e.maxy - e.miny, (23 + 2 * overlap + 2) * degreesPerRow) << "a strip drew more than its part";
            lowest = std::min(lowest, e.miny);
            highest = std::max(highest, e.maxy);
        }
        EXPECT_LE(lowest, 35 + 1e-6);
        EXPECT_GE(highest, 60 - 1e-6);
        EXPECT_TRUE(beside->asked.empty()) << "the frame beside the sheet is drawn";
        // Antialiased: a channel may differ by 1.
        expectSameWithNames(whole.path, strips.path, source.pixels, 1);
    }
    // Drawn whole as vectors, the page leaves out the frame beside the sheet too.
    const PictureSource vectors = PagePictureSource(page.get(), 200, 150, 96);
    ASSERT_TRUE(ExportPicture({kv::test::scratchDir() + "/frame.svg", 96}, vectors).written);
    EXPECT_TRUE(beside->asked.empty()) << "the frame beside the sheet is drawn as a vector";
}

}  // namespace
