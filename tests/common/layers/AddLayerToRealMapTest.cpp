// AddLayerToMap against the engine's own map and group layer, with layers on
// the sample data: the kinds come from the data, the insertion from the
// map's legend group.
#include <gtest/gtest.h>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/Map.h"
#include "engine/carto/RasterLayer.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

ComPtr<IMapLayer> featureLayerOn(const char* file, const char* name)
{
    auto l = kv::com::make<FeatureLayer>();
    l->openData(kv::test::samplePath(file));
    l->setName(name);
    return ComPtr<IMapLayer>(static_cast<IMapLayer*>(l.get()));
}

ComPtr<IMapLayer> rasterLayerOn(const char* file, const char* name)
{
    auto l = kv::com::make<RasterLayer>();
    l->open(kv::test::samplePath(file));
    l->setName(name);
    return ComPtr<IMapLayer>(static_cast<IMapLayer*>(l.get()));
}

std::string namesOf(ILayerGroup* g)
{
    std::string s;
    for (int32_t i = 0; i < g->count(); ++i) s += (i ? "," : "") + g->layer(i)->name();
    return s;
}

}  // namespace

TEST(AddLayerToRealMap, KindsGoToTheirBlocksInEveryArrivalOrder)
{
    registerCartoClasses();
    struct Case {
        std::vector<const char*> arrival;
        const char* expected;
    } cases[] = {
        {{"raster", "polygon", "line", "point"}, "point,line,polygon,raster"},
        {{"point", "line", "polygon", "raster"}, "point,line,polygon,raster"},
        {{"polygon", "raster", "point", "line"}, "point,line,polygon,raster"},
        {{"line", "point", "raster", "polygon"}, "point,line,polygon,raster"},
        // A second layer of a kind goes to the top of its kind's block.
        {{"point", "raster", "polygon", "polygon2"}, "point,polygon2,polygon,raster"},
    };
    for (const Case& c : cases) {
        auto map = kv::com::make<Map>();
        for (const char* what : c.arrival) {
            const std::string w = what;
            ComPtr<IMapLayer> layer = w == "point"     ? featureLayerOn("naturalearth_cities.shp", "point")
                                      : w == "line"    ? featureLayerOn("rivers.geojson", "line")
                                      : w == "polygon" ? featureLayerOn("world.shp", "polygon")
                                      : w == "polygon2" ? featureLayerOn("nc.shp", "polygon2")
                                                       : rasterLayerOn("elev.tif", "raster");
            AddLayerToMap(layer.get(), map.get());
        }
        EXPECT_EQ(namesOf(map.get()), c.expected) << c.arrival.front();
    }
}

TEST(AddLayerToRealMap, GroupLayersAndGroupsAsTargets)
{
    auto map = kv::com::make<Map>();
    AddLayerToMap(featureLayerOn("world.shp", "polygon").get(), map.get());
    AddLayerToMap(featureLayerOn("naturalearth_cities.shp", "point").get(), map.get());
    // A group has no kind: it goes first, and then every new layer goes first too.
    auto group = kv::com::make<GroupLayer>();
    group->setName("group");
    AddLayerToMap(static_cast<IMapLayer*>(group.get()), map.get());
    AddLayerToMap(featureLayerOn("rivers.geojson", "line").get(), map.get());
    EXPECT_EQ(namesOf(map.get()), "line,group,point,polygon");

    // Inside the group the same ordering holds.
    AddLayerToMap(rasterLayerOn("elev.tif", "raster").get(), group.get());
    AddLayerToMap(featureLayerOn("naturalearth_cities.shp", "point").get(), group.get());
    AddLayerToMap(featureLayerOn("nc.shp", "polygon").get(), group.get());
    EXPECT_EQ(namesOf(group.get()), "point,polygon,raster");
}
