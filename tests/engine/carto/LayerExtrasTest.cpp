// A layer's transparency in its drawing, and what layers keep beside their
// drawing (description, transparency, hyperlinks) in their XML.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sstream>

#include "CartoTestSupport.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/RasterLayer.h"
#include "platform/com/ComError.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
using kv::test::devicePoint;
using kv::test::kWorld;

namespace {

// A colour channel halfway between the layer's and white's, give or take rounding.
void expectHalfway(const QColor& seen, const QColor& layer, const char* what)
{
    // Integer division rounds down: a channel of 0 gives 127 and one of 255 stays 255. The
    // tolerance of 2 takes in a blend that rounds the other way.
    auto mid = [](int c) { return (c + 255) / 2; };
    EXPECT_NEAR(seen.red(), mid(layer.red()), 2) << what;
    EXPECT_NEAR(seen.green(), mid(layer.green()), 2) << what;
    EXPECT_NEAR(seen.blue(), mid(layer.blue()), 2) << what;
}
}  // namespace

TEST(LayerTransparency, AHalfTransparentLayerShowsTheWhiteBelowHalfway)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    // With an outline: where the outline crosses the fill, the layer still
    // shows as one picture, not as the outline seen through the fill.
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(0x0000FF, true).get());
    map->add(world.get());
    const QPoint brazil = devicePoint(720, 360, kWorld, -50, -10);
    const QImage opaque = kv::test::drawMap(map.get(), 720, 360, kWorld);
    // Colours given to symbols hold red in the lowest byte, so 0x0000FF is pure red. The check
    // also makes sure that the chosen point lies on plain fill, not on an outline.
    ASSERT_EQ(opaque.pixelColor(brazil), QColor(255, 0, 0));

    world->setTransparency(50);
    const QImage half = kv::test::drawMap(map.get(), 720, 360, kWorld);
    expectHalfway(half.pixelColor(brazil), QColor(255, 0, 0), "feature layer");
    // Everywhere the layer draws, the half picture is the opaque one over white.
    int compared = 0;
    // Every third pixel in both directions gives 240 x 120 = 28800 samples.
    for (int y = 0; y < 360; y += 3)
        for (int x = 0; x < 720; x += 3) {
            const QColor o = opaque.pixelColor(x, y);
            // White in the opaque picture means that the layer drew nothing there, so transparency
            // must leave the pixel exactly white.
            if (o == QColor(Qt::white)) {
                EXPECT_EQ(half.pixelColor(x, y), QColor(Qt::white));
                continue;
            }
            ++compared;
            // Outlines are where a wrong blend shows. Where fill and outline both have a green of
            // 0, one blend of the finished picture gives 127; blending the outline over a fill
            // already faded to 127 would give about 63, far outside the tolerance.
            const QColor h = half.pixelColor(x, y);
            ASSERT_NEAR(h.red(), (o.red() + 255) / 2, 2) << x << "," << y;
            ASSERT_NEAR(h.green(), (o.green() + 255) / 2, 2) << x << "," << y;
        }
    // White samples are skipped above, so a picture with next to nothing in it would otherwise
    // pass without a comparison.
    EXPECT_GT(compared, 1000);

    world->setTransparency(100);
    EXPECT_EQ(kv::test::drawMap(map.get(), 720, 360, kWorld).pixelColor(brazil), QColor(Qt::white));
    // The percentage runs from 0 to 100. Values just outside are refused, and the 100 set before
    // has to stay in place.
    EXPECT_THROW(world->setTransparency(101), kv::com::ComError);
    EXPECT_THROW(world->setTransparency(-1), kv::com::ComError);
    EXPECT_EQ(world->transparency(), 100);

    // A group is seen through as a whole.
    world->setTransparency(0);
    // The layer leaves the map first, so that it is drawn only through the group. Its own
    // transparency is back at 0, because two halves in a row would take a channel of 0 to about
    // 191 instead of 127.
    map->remove(world.get());
    auto group = kv::com::make<GroupLayer>();
    group->add(world.get());
    map->add(group.get());
    group->setTransparency(50);
    expectHalfway(kv::test::drawMap(map.get(), 720, 360, kWorld).pixelColor(brazil), QColor(255, 0, 0), "group");
}

TEST(LayerTransparency, ARasterLayerIsLaidDownAtItsOpacity)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    auto raster = kv::com::make<RasterLayer>();
    raster->open(kv::test::samplePath("L7_ETMs.tif"));
    map->add(raster.get());
    // The extent is asked for once the raster is in the map, and the picture covers just that
    // extent, so the sample points fall within the raster.
    auto ext = map->fullExtent();
    ASSERT_TRUE(ext);
    const WKSEnvelope e{ext->xMin(), ext->yMin(), ext->xMax(), ext->yMax()};
    // The raster's colours are not known beforehand, so the opaque drawing supplies the expected
    // colour for each sample point.
    const QImage opaque = kv::test::drawMap(map.get(), 200, 200, e);
    raster->setTransparency(50);
    const QImage half = kv::test::drawMap(map.get(), 200, 200, e);
    for (QPoint p : {QPoint(50, 50), QPoint(100, 120), QPoint(150, 30)})
        expectHalfway(half.pixelColor(p), opaque.pixelColor(p), "raster");
}

TEST(LayerExtrasXml, DescriptionTransparencyHyperlinksAndKindSurviveACopy)
{
    kv::test::registerClassesOnce();
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(0x00FF00).get());
    // Line breaks, leading spaces, an empty line and characters that XML must escape are all in
    // the text, so trimming or poor escaping would show in the copy.
    world->setDescription("first line\n  second line, indented\n\nafter a blank line & <marks>");
    world->setTransparency(33);
    world->setHyperlinkField("name_long");
    // Feature 1 gets two links, to show that a second one is added rather than replacing the
    // first.
    world->add(1, "https://example.org/?a=1&b=\"2\"");
    world->add(1, "second");
    world->add(-4, "negative ids are ids too");
    // An unknown field, an empty link text and an index past the end are refused. Feature 1 has
    // links 0 and 1, so 2 is the first bad index. The checks on the copy also show that the
    // refused calls changed nothing.
    EXPECT_THROW(world->setHyperlinkField("no_such_field"), kv::com::ComError);
    EXPECT_THROW(world->add(2, ""), kv::com::ComError);
    EXPECT_THROW(world->link(1, 2), kv::com::ComError);

    auto copy = cartoxml::copyAs<IMapLayer>(static_cast<IMapLayer*>(world.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.query<ILayerDescription>()->description(), world->description());
    EXPECT_EQ(copy.query<ILayerTransparency>()->transparency(), 33);
    EXPECT_EQ(copy.query<IHyperlinkField>()->hyperlinkField(), "name_long");
    auto links = copy.query<ILayerHyperlinks>();
    EXPECT_EQ(links->count(1), 2);
    EXPECT_EQ(links->link(1, 0), "https://example.org/?a=1&b=\"2\"");
    EXPECT_EQ(links->link(-4, 0), "negative ids are ids too");
    // Only the links of feature 1 go; the one of feature -4 remains, which is why the set is not
    // empty yet.
    links->removeFeature(1);
    EXPECT_EQ(links->count(1), 0);
    EXPECT_FALSE(links->isEmpty());
    links->removeAll();
    EXPECT_TRUE(links->isEmpty());
    EXPECT_EQ(world->count(1), 2) << "the original keeps its own";
}

TEST(LayerExtrasXml, BadValuesAreRefusedByName)
{
    kv::test::registerClassesOnce();
    // Pairs an element that must be refused with words that the error has to contain, so that a
    // refusal for some other reason does not pass.
    struct Case {
        const char* xml;
        const char* named;
    };
    const Case cases[] = {
        {R"(<Layer name="a" transparency="150"/>)", "transparency"},
        {R"(<Layer name="a" transparency="half"/>)", "transparency"},
        {R"(<Layer name="a"><Hyperlinks><Link text="x"/></Hyperlinks></Layer>)", "feature id"},
        {R"(<Layer name="a"><Hyperlinks><Link feature="3"/></Hyperlinks></Layer>)", "no text"},
        {R"(<Layer name="a" geometryKind="9"/>)", "geometry kind"},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        // The text itself must parse, so that a refusal can only come from the layer's Load.
        ASSERT_TRUE(doc.load_string(c.xml));
        // Each case gets a new layer, so nothing half loaded carries over into the next one.
        auto layer = kv::com::make<FeatureLayer>();
        try {
            layer->Load(doc.first_child());
            ADD_FAILURE() << c.xml << " was taken";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find(c.named), std::string::npos) << e.text();
        }
    }
}

TEST(LayerSourceRepair, ABrokenLayerTakesDataOfItsKindOnlyAndKeepsWhatItHad)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    // A copy at another path stands for data that was moved; the layer is pointed at it further
    // down.
    const QString moved = dir.filePath("moved.gpkg");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("world.gpkg")), moved));
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(0x00FF00).get());
    world->setDefinitionQuery("continent = 'Europe'");
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("Layer");
    world->Save(e);
    // The saved element is changed to name a file that does not exist, which makes a broken layer
    // without touching the sample data.
    e.child("DataSource").attribute("path") = dir.filePath("gone.gpkg").toStdString().c_str();
    // Documents written before the kind was stored: the symbols tell it.
    for (bool withKind : {true, false}) {
        // The attribute is removed from the element that both rounds share, so the round that
        // needs it has to come first.
        if (!withKind) e.remove_attribute("geometryKind");
        auto layer = kv::com::make<FeatureLayer>();
        layer->Load(e);
        ASSERT_FALSE(layer->valid());
        try {
            layer->setDataSource(kv::test::samplePath("naturalearth_cities.shp"));
            ADD_FAILURE() << "points were taken for polygons";
        } catch (const kv::com::ComError& err) {
            EXPECT_NE(err.text().find("naturalearth_cities.shp"), std::string::npos) << err.text();
        }
        // A path with nothing behind it is refused as well. After both refusals the layer must
        // still be broken and still name its old path, so that the user can try again.
        EXPECT_THROW(layer->setDataSource(dir.filePath("nothing.shp").toStdString()), kv::com::ComError);
        EXPECT_FALSE(layer->valid());
        EXPECT_NE(layer->dataSource().find("gone.gpkg"), std::string::npos);

        layer->setDataSource(moved.toStdString());
        EXPECT_TRUE(layer->valid());
        EXPECT_EQ(layer->dataSource(), moved.toStdString());
        EXPECT_EQ(layer->definitionQuery(), "continent = 'Europe'");
        EXPECT_EQ(layer->renderer()->symbols().front()->color(), 0x00FF00u);
        // Without a filter everything that the layer shows is selected, so the count tells whether
        // the definition query works on the new data.
        layer->select(nullptr, kSelectReplace);
        EXPECT_EQ(layer->count(), 39) << "the query still limits the layer";
    }

    // Data lacking a field the layer's query reads does not fit either.
    auto cities = kv::test::featureLayer("naturalearth_cities.shp");
    cities->setDefinitionQuery("name = 'Paris'");
    const QString other = dir.filePath("points.geojson");
    QFile json(other);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // One point with only the field "label": the geometry kind matches the cities, which leaves
    // the missing "name" as the reason to refuse.
    json.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"label":"x"},)"
               R"("geometry":{"type":"Point","coordinates":[1,2]}}]})");
    // Closing writes out what is still buffered, which has to happen before the layer opens the
    // file by its path.
    json.close();
    try {
        cities->setDataSource(other.toStdString());
        ADD_FAILURE() << "a query of a missing field was kept";
    } catch (const kv::com::ComError& err) {
        EXPECT_NE(err.text().find("points.geojson"), std::string::npos) << err.text();
        EXPECT_NE(err.text().find("name"), std::string::npos) << err.text();
    }
    // This layer was working before, so the refused change must leave it open on its own data.
    EXPECT_TRUE(cities->valid());
    EXPECT_NE(cities->dataSource().find("naturalearth_cities.shp"), std::string::npos);
}

TEST(LayerSourceRepair, ABrokenRasterTakesARasterWithTheBandsItDraws)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    const QString moved = dir.filePath("moved.tif");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("L7_ETMs.tif")), moved));
    auto original = kv::com::make<RasterLayer>();
    original->open(kv::test::samplePath("L7_ETMs.tif"));
    // Kept for the end of the test, where the repaired layer's bands are compared with these.
    auto rgb = original->renderer();
    ASSERT_EQ(rgb->channelCount(), 3);
    original->setTransparency(10);
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("Layer");
    original->Save(e);
    e.child("DataSource").attribute("path") = dir.filePath("gone.tif").toStdString().c_str();
    auto layer = kv::com::make<RasterLayer>();
    layer->Load(e);
    ASSERT_FALSE(layer->valid());
    struct Refused {
        std::string path;
        const char* named;
    };
    // The first file holds features instead of a raster. The second is a raster but has too few
    // bands for the three channels.
    const Refused refused[] = {
        {kv::test::samplePath("world.gpkg"), "world.gpkg"},
        {kv::test::samplePath("elev.tif"), "elev.tif"},  // one band for an RGB renderer
    };
    for (const Refused& r : refused) {
        try {
            layer->setDataSource(r.path);
            ADD_FAILURE() << r.path << " was taken";
        } catch (const kv::com::ComError& err) {
            EXPECT_NE(err.text().find(r.named), std::string::npos) << err.text();
        }
        // The same layer goes through all the refusals, so each must leave it broken but still
        // able to take the right file.
        EXPECT_FALSE(layer->valid());
    }
    layer->setDataSource(moved.toStdString());
    EXPECT_TRUE(layer->valid());
    EXPECT_EQ(layer->renderer()->channelCount(), 3);
    // A matching channel count is not enough: each channel must read the same band as before, or
    // the colours would be swapped.
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(layer->renderer()->band(c), rgb->band(c));
    EXPECT_EQ(layer->transparency(), 10);
    EXPECT_EQ(layer->dataSource(), moved.toStdString());
}
