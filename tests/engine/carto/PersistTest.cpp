/*
 * Checks that maps, layers, renderers and symbols survive being saved to a pugixml node and loaded
 * back, and that damaged or extreme input is refused clearly or kept within bounds. The round
 * trips save an object, load the same node into a fresh one and compare properties, for whole maps
 * also the drawn pixels. The failure tests edit saved XML or write their own input, then look at
 * the error text and at the state left behind. Tests that read class ids from XML call
 * registerClassesOnce first, directly or through richMap.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <pugixml.hpp>

#include "CartoTestSupport.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/RasterLayer.h"
#include "engine/carto/RasterRenderers.h"
#include "engine/carto/TextSymbol.h"
#include "engine/sources/DataClasses.h"
#include "engine/data/NumberFormat.h"
#include "engine/data/SpatialFilter.h"
#include "engine/persist/LoadNesting.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
using kv::test::kWorld;

namespace {

// Builds a two-layer map for the tests to save: countries coloured by continent under a definition
// query, and labelled cities above them. It mixes a nested renderer, symbols, label settings, a
// title and a scale limit, so that losing one of them in the XML can show. Names, texts and layer
// order set here are repeated as expected values in the tests; change both together.
ComPtr<Map> richMap()
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    map->setName("World");
    map->setDescription("countries and cities");
    auto world = kv::test::featureLayer("world.gpkg");
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("continent");
    // Two continents get fills of their own and the others fall back to the grey default, so a
    // value entry lost on loading would change the picture.
    uv->addValue("Africa", "Africa", kv::test::fillSymbol(0x00A0FF).get());
    uv->addValue("South America", "South America", kv::test::fillSymbol(0x20C020, true).get());
    uv->setDefaultSymbol(kv::test::fillSymbol(0xC0C0C0).get());
    world->setRenderer(static_cast<IFeatureRenderer*>(uv.get()));
    world->setDefinitionQuery("continent <> 'Antarctica'");
    // A layer added later goes on top, at index 0. Once the cities are added, they are layer(0)
    // and the countries layer(1), which is how the tests address them.
    map->add(world.get());
    auto cities = kv::test::featureLayer("naturalearth_cities.shp", kv::test::squareMarker(0xFF0000, 5).get());
    cities->labels()->properties()->setEnabled(true);
    cities->labels()->properties()->setFieldName("name");
    cities->setTitle("Cities");
    cities->setMaximumScale(5e9);
    map->add(cities.get());
    return map;
}
}  // namespace

TEST(MapPersist, SaveThenLoadDrawsTheSameImage)
{
    auto map = richMap();
    pugi::xml_document doc;
    auto node = doc.append_child("Map");
    map->Save(node);

    auto loaded = kv::com::make<Map>();
    loaded->Load(node);
    ASSERT_EQ(loaded->count(), 2);
    EXPECT_EQ(loaded->name(), "World");
    EXPECT_EQ(loaded->description(), "countries and cities");
    EXPECT_EQ(loaded->layer(0)->title(), "Cities");
    EXPECT_EQ(loaded->layer(0)->maximumScale(), 5e9);
    auto fl = loaded->layer(1).query<IFeatureLayer>();
    ASSERT_TRUE(fl);
    EXPECT_EQ(fl->definitionQuery(), "continent <> 'Antarctica'");
    ASSERT_TRUE(loaded->spatialReference());

    // Same size and same extent for both, so QImage equality compares like with like. This also
    // covers what is not read back above, such as the value symbols and the labels.
    const QImage a = kv::test::drawMap(map.get(), 600, 300, kWorld);
    const QImage b = kv::test::drawMap(loaded.get(), 600, 300, kWorld);
    EXPECT_TRUE(a == b) << "the loaded map draws differently";
    // Antarctica is filtered out by the definition query.
    EXPECT_EQ(b.pixelColor(kv::test::devicePoint(600, 300, kWorld, 0, -85)), QColor(Qt::white));
}

TEST(MapPersist, RasterLayerAndRendererRoundTrip)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    auto raster = kv::com::make<RasterLayer>();
    raster->open(kv::test::samplePath("L7_ETMs.tif"));
    auto stretch = kv::com::make<RasterStretchRenderer>();
    stretch->setBand(0, 4);
    stretch->setFromColor(0x000080);
    stretch->setToColor(0x00FFFF);
    raster->setRenderer(static_cast<IRasterRenderer*>(stretch.get()));
    raster->setSurface(true);
    map->add(raster.get());
    pugi::xml_document doc;
    auto node = doc.append_child("Map");
    map->Save(node);
    auto loaded = kv::com::make<Map>();
    loaded->Load(node);
    // Both maps are drawn over the extent of the saved one. If each were framed by its own extent,
    // a shift in the loaded raster could go unseen.
    auto e = map->fullExtent();
    const WKSEnvelope ext{e->xMin(), e->yMin(), e->xMax(), e->yMax()};
    EXPECT_TRUE(kv::test::drawMap(map.get(), 200, 200, ext) == kv::test::drawMap(loaded.get(), 200, 200, ext));
    auto rl = loaded->layer(0).query<IRasterLayer>();
    ASSERT_TRUE(rl);
    EXPECT_EQ(rl->renderer()->band(0), 4);
    EXPECT_TRUE(rl.query<ISurfaceLayer>()->isSurface());
}

// The path is changed in the XML between Save and Load, so no sample file has to be moved. Loading
// must still succeed and keep the broken layer in its place, while the layer beside it goes on
// working.
TEST(BadInput, LayerWhoseFileVanishedDrawsNothingAndSaysWhy)
{
    auto map = richMap();
    pugi::xml_document doc;
    auto node = doc.append_child("Map");
    map->Save(node);
    // Point the countries at a file that is not there.
    const std::string gone = kv::test::scratchDir() + "/gone/world.gpkg";
    // A Layer without a DataSource yields a null pugixml node, whose path reads as an empty string
    // and does not match. The path of the cities ends differently, so that layer stays intact.
    for (auto layer : node.child("Layers").children("Layer"))
        if (auto ds = layer.child("DataSource"); std::string(ds.attribute("path").value()).ends_with("world.gpkg"))
            ds.attribute("path").set_value(gone.c_str());
    auto loaded = kv::com::make<Map>();
    ASSERT_NO_THROW(loaded->Load(node));
    ASSERT_EQ(loaded->count(), 2);
    auto status = loaded->layer(1).query<ILayerStatus>();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->valid());
    // The short text carries the bare file name; the full path comes from dataSource() and the
    // result code from errorDetails().
    EXPECT_EQ(status->errorText(), "world.gpkg: the file does not exist");
    EXPECT_EQ(status->dataSource(), gone) << "kept for a repair";
    EXPECT_NE(status->errorDetails().find("0x80030002"), std::string::npos) << status->errorDetails();
    EXPECT_TRUE(loaded->layer(0).query<ILayerStatus>()->valid());
    const QImage img = kv::test::drawMap(loaded.get(), 600, 300, kWorld);
    // Longitude -55, latitude -12 lies in South America, which richMap fills green. White here
    // means that the country layer drew nothing.
    EXPECT_EQ(img.pixelColor(kv::test::devicePoint(600, 300, kWorld, -55, -12)), QColor(Qt::white));
    // Selecting on the broken layer is a clear error, not a crash.
    auto sel = loaded->layer(1).query<IFeatureSelection>();
    EXPECT_THROW(sel->select(nullptr, kSelectAdd), kv::com::ComError);
}

TEST(BadInput, OpenFailureNamesTheFileAndCarriesGdalsCause)
{
    // GDAL's last message is its general one; the cause comes before it.
    const std::string path = kv::test::scratchDir() + "/bad.geojson";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"a\":}}]}", f);
    // Closing flushes the buffered text. Opening the layer earlier could meet an empty file and
    // fail for another reason than the missing value after "a".
    std::fclose(f);
    auto layer = kv::com::make<FeatureLayer>();
    EXPECT_THROW(layer->openData(path), kv::com::ComError);
    EXPECT_FALSE(layer->valid());
    // rfind limited to position 0 tests the start of the text, so a result of 0 means that it
    // begins with the file name.
    EXPECT_EQ(layer->errorText().rfind("bad.geojson: ", 0), 0u) << layer->errorText();
    EXPECT_NE(layer->errorText().find("Missing value"), std::string::npos) << layer->errorText();
    EXPECT_EQ(layer->dataSource(), path);
}

// A setter that refuses its argument must leave the layer as it was. A renderer on an unknown
// field and a query that does not parse are tried in turn, and the old value is checked after
// each.
TEST(BadInput, RendererFieldThatDoesNotExist)
{
    kv::test::registerClassesOnce();
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(0x0000FF).get());
    // Kept to compare identity later: the very same renderer object has to be in place, not just
    // an equal one.
    auto before = world->renderer();
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("no_such_field");
    try {
        world->setRenderer(static_cast<IFeatureRenderer*>(uv.get()));
        // FAIL returns from the test at once, so the checks after the try block are reached only
        // when the call threw.
        FAIL() << "a renderer on a missing field was accepted";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_INVALIDARG);
        EXPECT_EQ(e.interfaceId(), IFeatureRenderer::iid);
        EXPECT_NE(e.text().find("no_such_field"), std::string::npos) << e.text();
    }
    EXPECT_TRUE(world->renderer() == before) << "the old renderer stays";
    EXPECT_THROW(world->setDefinitionQuery("pop >>> 3"), kv::com::ComError);
    EXPECT_EQ(world->definitionQuery(), "");
}

TEST(BadInput, SymbolXmlWithWrongTypes)
{
    kv::test::registerClassesOnce();
    // xml is one whole element, and mentions is a piece of text the error must contain: the
    // attribute name for a bad value, the reason for a symbol of the wrong kind, the start of the
    // id for an unknown class.
    struct Case {
        const char* xml;
        const char* mentions;
    };
    const Case cases[] = {
        {R"(<S clsid="{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}" color="255" size="big"/>)", "size"},
        {R"(<S clsid="{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}" color="-5"/>)", "color"},
        {R"(<S clsid="{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}" style="9"/>)", "style"},
        {R"(<S clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" width="-1"/>)", "width"},
        {R"(<S clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" color="99999999"/>)", "color"},
        {R"(<S clsid="{6B66F66D-8855-42C5-91FA-A1A445EEFC31}"><Font size="x"/></S>)", "size"},
        {R"(<S clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}"><Outline clsid="{6B66F66D-8855-42C5-91FA-A1A445EEFC31}"/></S>)",
         "wrong kind"},
        {R"(<S clsid="{00000000-1111-2222-3333-444444444444}"/>)", "{00000000"},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        pugi::xml_document holder;
        // loadChild looks for a named child below a parent, so the parsed root is copied under a
        // Holder element. The copy belongs to holder and includes the nested elements.
        holder.append_child("Holder").append_copy(doc.first_child());
        try {
            auto obj = cartoxml::loadChild(holder.child("Holder"), "S", ISymbol::iid);
            // ADD_FAILURE records the problem and lets the loop go on to the next case; FAIL would
            // leave the whole test.
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_INVALIDARG) << c.xml;
            EXPECT_NE(e.text().find(c.mentions), std::string::npos) << c.xml << " -> " << e.text();
        }
    }
    // A failed load leaves the symbol as it was.
    auto m = kv::com::make<SimpleMarkerSymbol>();
    m->setColor(0x123456);
    m->setSize(9);
    pugi::xml_document doc;
    doc.load_string(R"(<S color="255" size="big"/>)");
    // The colour 255 is valid and comes before the bad size. A Load that applied each attribute as
    // it was read could change the colour and then throw, so the values have to be checked before
    // the first one is stored.
    EXPECT_THROW(m->Load(doc.first_child()), kv::com::ComError);
    EXPECT_EQ(m->color(), 0x123456u);
    EXPECT_EQ(m->size(), 9);
}

// A map whose first layer is a group holding a group ... `levels` deep, the
// innermost holding nothing.
std::string nestedGroups(int levels)
{
    // Opening and closing parts are written equally often. With levels = 2 the text holds two
    // Layer elements, one inside the other, and the inner Layers element is empty. Each level is
    // one group but two XML elements.
    const std::string group = "<Layer clsid=\"{4C5B73C7-A86B-4A58-A652-19F956156A8A}\" name=\"g\"><Layers>";
    std::string text = "<Map name=\"Deep\"><Layers>";
    for (int i = 0; i < levels; ++i) text += group;
    for (int i = 0; i < levels; ++i) text += "</Layers></Layer>";
    return text + "</Layers></Map>";
}

TEST(BadInput, NestedGroupLayersLoadToALimitThenFailClearly)
{
    kv::test::registerClassesOnce();
    // Legitimate depth loads, each group holding the next.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(nestedGroups(200).c_str()));
    auto map = kv::com::make<Map>();
    map->Load(doc.first_child());
    int depth = 0;
    // The walk starts at the map, which is an ILayerGroup itself, and goes down while the current
    // group holds one layer. The map and the first 199 groups hold one each and the innermost
    // holds none, which makes 200.
    for (ComPtr<ILayerGroup> g = map.query<ILayerGroup>(); g && g->count() == 1; g = g->layer(0).query<ILayerGroup>())
        ++depth;
    EXPECT_EQ(depth, 200);

    // Thousands of levels are refused before the stack runs out; the map stays.
    for (int levels : {kv::persist::LoadNesting::kMaxLevels + 1, 5000, 50000}) {
        // kMaxLevels + 1 is the first depth past the limit. The larger two stand for depths at
        // which unchecked recursion could exhaust the stack. The trace adds the depth to a failure
        // message.
        SCOPED_TRACE(levels);
        ASSERT_TRUE(doc.load_string(nestedGroups(levels).c_str()));
        try {
            map->Load(doc.first_child());
            ADD_FAILURE() << "loaded";
        } catch (const kv::com::ComError& e) {
            // The limit is spelled out as 256 here, while the first depth of the loop is derived
            // from kMaxLevels, so a change of the limit has to be checked against both.
            EXPECT_NE(e.text().find("nested more than 256 levels"), std::string::npos) << e.text();
        }
        EXPECT_EQ(map->name(), "Deep");
        EXPECT_EQ(map->count(), 1);
    }
}

TEST(BadInput, StoredDefinitionQueryIsCheckedOnLoad)
{
    kv::test::registerClassesOnce();
    // Saves a sound layer, puts the given query into its XML and loads that into a new layer. The
    // query thus reaches Load without passing through setDefinitionQuery, and an exception from
    // Load goes on to the caller.
    auto stored = [](const std::string& where) {
        auto layer = kv::test::featureLayer("naturalearth_cities.shp");
        pugi::xml_document doc;
        pugi::xml_node e = doc.append_child("Layer");
        layer->Save(e);
        // Assigning to a missing attribute does nothing in pugixml, so this relies on Save writing
        // definitionQuery even when the layer has no query.
        e.attribute("definitionQuery") = where.c_str();
        auto loaded = kv::com::make<FeatureLayer>();
        loaded->Load(e);
        // The XML document is destroyed on return, so the loaded layer must not depend on its
        // nodes.
        return loaded;
    };
    std::string chain = "[name] = 'Lima'";
    // Length alone is no reason to refuse a query: 25001 comparisons joined by OR, without
    // brackets, must load and come back character for character.
    for (int i = 0; i < 25000; ++i) chain += " OR [name] = 'x" + std::to_string(i) + "'";
    EXPECT_EQ(stored(chain)->definitionQuery(), chain);
    std::string deep = "[name] = 'Lima'";
    // One comparison inside 30000 pairs of brackets. Each pair is a further level of nesting, and
    // this depth must end in an error, not in a stack overflow.
    for (int i = 0; i < 30000; ++i) deep = "(" + deep + ")";
    // The second query lacks its closing quote. This plain syntax error must be reported as a
    // definition query problem just like the nesting.
    for (const std::string& bad : {deep, std::string("[name] = 'Lima")}) {
        try {
            stored(bad);
            ADD_FAILURE() << "loaded";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find("Definition query"), std::string::npos) << e.text();
        }
    }
}

TEST(BadInput, StoredNumbersAreRangeCheckedBeforeAnyCast)
{
    kv::test::registerClassesOnce();
    // The accepted range is that of an unsigned 32-bit number: 4294967295 loads and 4294967296,
    // one more, does not. 1e10 is too large as well, -1 is negative, 2.5 is not whole and 12abc
    // has text after its digits. Casting an out-of-range double to an integer is undefined in C++,
    // so a check after the cast would come too late.
    struct Case {
        const char* value;
        bool loads;
    } cases[] = {{"0", true}, {"4294967295", true}, {"1e10", false}, {"-1", false}, {"2.5", false}, {"4294967296", false}, {"", false}, {"12abc", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pugi::xml_document doc;
        pugi::xml_node e = doc.append_child("Renderer");
        e.append_attribute("backgroundOn") = "true";
        e.append_attribute("backgroundValue") = c.value;
        auto r = kv::com::make<RasterRGBRenderer>();
        if (c.loads) {
            r->Load(e);
            // Comparing as text shows any clipping or rounding of the stored number.
            EXPECT_EQ(std::to_string(r->backgroundValue()), c.value);
        } else {
            try {
                r->Load(e);
                ADD_FAILURE() << "loaded";
            } catch (const kv::com::ComError& err) {
                EXPECT_NE(err.text().find("backgroundValue"), std::string::npos) << err.text();
            }
        }
    }

    // Stretches over extreme statistics give every cell a colour of the ramp.
    auto stretch = kv::com::make<RasterStretchRenderer>();
    stretch->setFromColor(0x000000);
    stretch->setToColor(0xFFFFFF);
    RasterBandInfo band;
    // The span is 1.7e308 + 1.7e308 = 3.4e308, above the largest double of about 1.8e308. A plain
    // maximum - minimum therefore becomes infinity, and dividing by it gives zero or NaN.
    band.minimum = -1.7e308;
    band.maximum = 1.7e308;
    // The band statistics go in here, before colorize, which is handed just the cell values.
    stretch->prepare({band});
    const double cells[] = {1.7e308, -1.7e308, 0, 1e300};
    const double* channels[] = {cells};
    uint32_t out[4] = {};
    stretch->colorize(channels, nullptr, 4, out);
    // The top byte is alpha, and 0xFF means opaque. out starts as zeros, so a cell that was
    // skipped would fail.
    for (uint32_t c : out) EXPECT_EQ(c >> 24, 0xFFu) << std::hex << c;

    // A marker stored a thousand million points large draws as a bounded sprite.
    pugi::xml_document doc;
    // 1e300 is finite and positive, so loading accepts it and the bound has to come into play when
    // the marker is drawn.
    ASSERT_TRUE(doc.load_string(R"(<Symbol clsid="{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}" color="255" size="1e300"/>)"));
    auto marker = cartoxml::loadElementAs<ISymbol>(doc.first_child());
    ASSERT_TRUE(marker);
    auto cities = kv::test::featureLayer("naturalearth_cities.shp", marker.get());
    auto map = kv::com::make<Map>();
    map->add(cities.get());
    const QImage drawn = kv::test::drawMap(map.get(), 200, 100, kWorld);
    EXPECT_FALSE(drawn.isNull());
}

TEST(Symbols, PreviewStaysInsideItsRectangle)
{
    kv::test::registerClassesOnce();
    auto hatch = kv::com::make<LineFillSymbol>();
    auto text = kv::com::make<TextSymbol>();
    text->setColor(0x000000);
    auto line = kv::com::make<SimpleLineSymbol>();
    line->setWidth(20);
    line->setColor(0x0000FF);
    auto big = kv::com::make<SimpleMarkerSymbol>();
    big->setSize(200);
    big->setColor(0x0000FF);
    // The double casts reach ISymbol by way of each symbol's own interface, which names the base
    // path to take.
    const std::vector<ComPtr<ISymbol>> symbols = {
        kv::test::fillSymbol(0x0000FF, true),
        ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ILineFillSymbol*>(hatch.get()))),
        ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ITextSymbol*>(text.get()))),
        ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ISimpleLineSymbol*>(line.get()))),
        ComPtr<ISymbol>(static_cast<ISymbol*>(static_cast<ISimpleMarkerSymbol*>(big.get()))),
    };
    // The rectangle covers x 10 to 33 and y 10 to 25 of a 44 x 36 image, leaving 10 pixels on each
    // side to catch stray drawing. The line of width 20 and the marker of size 200 are there to
    // press against those borders.
    const QRect rect(10, 10, 24, 16);
    for (size_t i = 0; i < symbols.size(); ++i) {
        QImage img(44, 36, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter is destroyed at the end of this block, so drawing is finished before the
            // pixels are read.
            QPainter p(&img);
            symbols[i]->drawPreview(&p, rect);
        }
        int inside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Anything but pure white counts as drawn, faint antialiased edges included, so
                // even a slight spill over the border fails.
                const bool white = img.pixelColor(x, y) == QColor(Qt::white);
                if (!rect.contains(x, y))
                    ASSERT_TRUE(white) << "symbol " << i << " drew outside at " << x << "," << y;
                else
                    inside += !white;
            }
        EXPECT_GT(inside, 3) << "symbol " << i << " drew nothing";
    }
}

// The symbol reports Tahoma whatever fonts the machine has, and the drawing is judged by its dark
// pixels alone. The test therefore holds with or without that font installed.
TEST(Symbols, TahomaFallsBackToAnInstalledFont)
{
    auto text = kv::com::make<TextSymbol>();
    EXPECT_EQ(text->font().name, "Tahoma");
    QImage img(100, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    text->drawPreview(&p, QRectF(0, 0, 100, 40));
    p.end();
    // Counts pixels darker than middle grey, which leaves out the faint edges of glyphs.
    int dark = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 10);
}

TEST(MapPersist, FieldAliasesHiddenFieldsAndColumnPlacesStayWithTheLayer)
{
    kv::test::registerClassesOnce();
    auto world = kv::test::featureLayer("world.gpkg");
    auto infos = world.query<IFieldInfos>();
    ASSERT_TRUE(infos);
    auto fields = world->featureClass()->fields();
    const int32_t continent = fields->find("continent");
    ASSERT_GE(continent, 0);
    // An entry starts with the field's own name; there is none past the fields.
    EXPECT_EQ(infos->entry(continent)->alias(), "continent");
    EXPECT_FALSE(infos->entry(fields->count()));
    EXPECT_FALSE(infos->entryByName("no such field"));
    // The quotes and the comma make sure that the alias is escaped in the XML and not cut at a
    // separator.
    infos->entry(continent)->setAlias("Kontinent, \"Erdteil\"");
    infos->entryByName(fields->field(0)->name())->setHidden(true);
    infos->setDisplayField("continent");
    // Where the columns stand in table windows: an entry with nothing else set is kept too.
    auto layoutOf = [](IFieldInfos* i, int32_t field) { return kv::com::query<IFieldInfoLayout>(i->entry(field).get()); };
    layoutOf(infos.get(), continent)->setFrozen(true);
    layoutOf(infos.get(), continent)->setWidth(140);
    layoutOf(infos.get(), 1)->setPosition(3);

    pugi::xml_document doc;
    auto node = doc.append_child("Layer");
    world->Save(node);
    auto loaded = kv::com::make<FeatureLayer>();
    loaded->Load(node);
    auto back = loaded.query<IFieldInfos>();
    EXPECT_EQ(back->entry(continent)->alias(), "Kontinent, \"Erdteil\"");
    EXPECT_TRUE(back->entry(0)->hidden());
    // This check and the later ones for position 0 and not frozen make sure that settings do not
    // spill between fields. They need continent to be neither field 0, which is hidden, nor field
    // 1, which has position 3.
    EXPECT_FALSE(back->entry(continent)->hidden());
    EXPECT_EQ(back->displayField(), "continent");
    EXPECT_TRUE(layoutOf(back.get(), continent)->frozen());
    EXPECT_EQ(layoutOf(back.get(), continent)->width(), 140);
    EXPECT_EQ(layoutOf(back.get(), continent)->position(), 0);
    EXPECT_EQ(layoutOf(back.get(), 1)->position(), 3);
    EXPECT_FALSE(layoutOf(back.get(), 1)->frozen());
    // A bad stored value leaves the layer's settings as they were.
    pugi::xml_node stored = node.child("FieldInfos").child("Field");
    // Removing and appending works whether or not Save wrote the attribute, and leaves exactly
    // one. Assigning to a missing attribute would change nothing.
    stored.remove_attribute("hidden");
    stored.append_attribute("hidden") = "maybe";
    // This loads into the layer that already has good settings. back is an interface of that same
    // layer, so the alias read next is the one left after the failure.
    EXPECT_THROW(loaded->Load(node), kv::com::ComError);
    EXPECT_EQ(back->entry(continent)->alias(), "Kontinent, \"Erdteil\"");
}

// The format is stored as a Formatter element with a class id of its own, and loading creates the
// object from that id. The classes of the data module are registered for this, once per process
// thanks to the static, even when the test is repeated.
TEST(MapPersist, AFieldsNumberFormatStaysWithTheLayer)
{
    kv::test::registerClassesOnce();
    // The number format is a class of the data module, as in the program.
    static const bool dataClasses = (kv::engine::registerDataClasses(), true);
    (void)dataClasses;
    auto world = kv::test::featureLayer("world.gpkg");
    auto infos = world.query<IFieldInfos>();
    ASSERT_TRUE(infos);
    auto format = kv::com::make<kv::engine::NumberFormat>();
    format->setDecimals(1);
    format->setThousandsSeparators(true);
    infos->entry(1)->setFormatter(format.query<IUnknown>().get());

    pugi::xml_document doc;
    auto node = doc.append_child("Layer");
    world->Save(node);
    auto loaded = kv::com::make<FeatureLayer>();
    loaded->Load(node);
    auto back = kv::com::query<INumberFormat>(loaded.query<IFieldInfos>()->entry(1)->formatter().get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->decimals(), 1);
    EXPECT_TRUE(back->thousandsSeparators());
    // Its own object, not the one the saved layer shows with.
    EXPECT_NE(static_cast<void*>(back.get()), static_cast<void*>(format.query<INumberFormat>().get()));
    // A field without a format stores none and reads none.
    EXPECT_FALSE(loaded.query<IFieldInfos>()->entry(0)->formatter());

    // A stored format of the wrong kind or with a bad value fails the load and changes nothing.
    pugi::xml_node stored = node.child("FieldInfos").find_child_by_attribute("Field", "name", world->featureClass()->fields()->field(1)->name().c_str());
    // Without this node the edits below would fall on a null element, where pugixml ignores them,
    // and the loads would be tried on unchanged XML.
    ASSERT_TRUE(stored.child("Formatter"));
    stored.child("Formatter").attribute("decimals") = "many";
    EXPECT_THROW(loaded->Load(node), kv::com::ComError);
    // A valid number goes back in, so the class id is the sole fault of the second load. It is 3
    // and not 1 so that the last check would notice if the refused load had applied it.
    stored.child("Formatter").attribute("decimals") = "3";
    stored.child("Formatter").attribute("clsid") = "{00000000-0000-0000-0000-000000000001}";
    EXPECT_THROW(loaded->Load(node), kv::com::ComError);
    EXPECT_EQ(kv::com::query<INumberFormat>(loaded.query<IFieldInfos>()->entry(1)->formatter().get())->decimals(), 1);
}
