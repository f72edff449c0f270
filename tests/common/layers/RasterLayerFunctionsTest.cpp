// The raster helpers on fakes and on the engine's own map, raster layer and
// raster: collecting raster layers, adding an operation's raster result, and
// naming a layer after the container its raster lives in.
#include <gtest/gtest.h>

#include "common/layers/IActiveMapSource.h"
#include "common/layers/RasterLayerFunctions.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/carto/RasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/raster/RasterDataset.h"
#include "tests/common/layers/FakeLayers.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::test;

namespace {
std::string namesOf(const LayerArray& a)
{
    std::string s;
    for (size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + a[i]->name();
    return s;
}
}  // namespace

TEST(RasterLayerFunctions, CountRasterLayersWalksAsTheFeatureLayerCollectorDoes)
{
    // Map: R1, P (point), G (hidden group: gR raster, gL line), H (hidden raster).
    auto map = kv::com::make<FakeMap>();
    auto group = groupLayer("G");
    group->vis = false;
    group->members = {ComPtr<IMapLayer>(asLayer(rasterLayer("gR"))), ComPtr<IMapLayer>(asLayer(featureLayer("gL", 2)))};
    auto hidden = rasterLayer("H");
    hidden->vis = false;
    map->members = {ComPtr<IMapLayer>(asLayer(rasterLayer("R1"))), ComPtr<IMapLayer>(asLayer(featureLayer("P", 1))),
                    ComPtr<IMapLayer>(asLayer(group)), ComPtr<IMapLayer>(asLayer(hidden))};
    struct Case {
        bool recurse, skipHidden;
        const char* expected;
    } cases[] = {
        {true, false, "R1,gR,H"},
        {false, false, "R1,H"},
        {true, true, "R1"},
    };
    for (const Case& c : cases) {
        LayerArray found;
        CountRasterLayers(map.get(), found, c.recurse, c.skipHidden);
        EXPECT_EQ(namesOf(found), c.expected) << c.recurse << c.skipHidden;
    }
    LayerArray none;
    CountRasterLayers(nullptr, none, true, false);
    EXPECT_TRUE(none.empty());
}

TEST(RasterLayerFunctions, AddRasterResultTakesRasterLayersAndRastersOnly)
{
    kv::engine::registerCartoClasses();
    auto map = kv::com::make<kv::engine::Map>();
    auto group = map.query<ILayerGroup>();

    // Neither a raster layer nor a raster: refused, the map unchanged.
    auto feature = kv::com::make<kv::engine::FeatureLayer>();
    feature->openData(samplePath("world.shp"));
    EXPECT_EQ(AddRasterResultToMap(static_cast<IMapLayer*>(feature.get()), "x", group.get()), 0);
    EXPECT_EQ(AddRasterResultToMap(nullptr, "x", group.get()), 0);
    EXPECT_EQ(group->count(), 0);

    // A raster layer without a name keeps its own.
    auto layer = kv::com::make<kv::engine::RasterLayer>();
    layer->open(samplePath("elev.tif"));
    EXPECT_EQ(AddRasterResultToMap(static_cast<IRasterLayer*>(layer.get()), "", group.get()), 1);
    ASSERT_EQ(group->count(), 1);
    EXPECT_EQ(group->layer(0)->name(), "elev");

    // A raster gets a layer of its own, named as asked.
    auto raster = kv::engine::openRasterDataset(samplePath("olinda_dem_utm25s.tif"));
    EXPECT_EQ(AddRasterResultToMap(static_cast<IRaster*>(raster.get()), "Slope", group.get()), 1);
    ASSERT_EQ(group->count(), 2);
    ComPtr<IRasterLayer> added;
    for (int32_t i = 0; i < group->count(); ++i)
        if (group->layer(i)->name() == "Slope") added = group->layer(i).query<IRasterLayer>();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->path(), samplePath("olinda_dem_utm25s.tif"));
    EXPECT_EQ(added.query<IMapLayer>()->title(), "Slope");

    // No collection: the active map, and none there refuses. This program has
    // no document; the test stands in for it with the map it works on.
    struct TestActiveMap : IActiveMapSource {
        ComPtr<IMap> map;
        ComPtr<IMap> activeMap() override { return map; }
    } active;
    const kv::framework::ScopedInterface<IActiveMapSource> installed(activeMapSourceSlot(), active);
    auto another = kv::com::make<kv::engine::RasterLayer>();
    another->open(samplePath("elev.tif"));
    EXPECT_EQ(AddRasterResultToMap(static_cast<IRasterLayer*>(another.get()), "A", nullptr), 0);
    active.map = ComPtr<IMap>(static_cast<IMap*>(map.get()));
    EXPECT_EQ(AddRasterResultToMap(static_cast<IRasterLayer*>(another.get()), "A", nullptr), 1);
    EXPECT_EQ(group->count(), 3);
}
