// AddLayerToMap against the engine's own map and group layer, with layers on
// the sample data: the kinds come from the data, the insertion from the
// map's legend group.
#include <gtest/gtest.h>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/ISymbol.h"
#include "platform/com/Activation.h"
#include "platform/com/Persist.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/Map.h"
#include "engine/carto/RasterLayer.h"
#include "tests/common/layers/FakeLayers.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// The cast picks the IMapLayer base, and the returned pointer keeps the layer alive once the local
// one is gone. The name given here, not the file name, is what the expected strings list.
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

}  // namespace

// Builds a fresh map for each case and sends every layer through AddLayerToMap. The last row runs
// so: point stands alone, raster goes below it, polygon lands between them, and polygon2 goes
// above polygon, giving point,polygon2,polygon,raster.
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
            // A std::string makes the == tests below compare text; on const char* they would
            // compare addresses.
            const std::string w = what;
            // The last branch takes any word not listed before it, so a new word in the table
            // needs its own branch here or it becomes the elev.tif raster.
            ComPtr<IMapLayer> layer = w == "point"      ? featureLayerOn("naturalearth_cities.shp", "point")
                                      : w == "line"     ? featureLayerOn("rivers.geojson", "line")
                                      : w == "polygon"  ? featureLayerOn("world.shp", "polygon")
                                      : w == "polygon2" ? featureLayerOn("nc.shp", "polygon2")
                                                        : rasterLayerOn("elev.tif", "raster");
            AddLayerToMap(layer.get(), map.get());
        }
        EXPECT_EQ(kv::test::namesOf(map.get()), c.expected) << c.arrival.front();
    }
}

// Follows one map through each insertion: polygon, then point,polygon, then group,point,polygon,
// and last line,group,point,polygon. Without the group, the line would have landed between point
// and polygon.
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
    EXPECT_EQ(kv::test::namesOf(map.get()), "line,group,point,polygon");

    // Inside the group the same ordering holds.
    AddLayerToMap(rasterLayerOn("elev.tif", "raster").get(), group.get());
    // The map around it is unordered, but the group is judged by its own members: point goes above
    // raster, and the polygon then lands between the two.
    AddLayerToMap(featureLayerOn("naturalearth_cities.shp", "point").get(), group.get());
    AddLayerToMap(featureLayerOn("nc.shp", "polygon").get(), group.get());
    EXPECT_EQ(kv::test::namesOf(group.get()), "point,polygon,raster");
}

namespace {

// A renderer of an earlier version, as another program hands it over: the
// older unique-value interface over a set of value classes.
class EarlierUniqueValueRenderer : public kv::com::ComObject<IFeatureRenderer, IUniqueValueRendererOld> {
public:
    // Holds a unique-value renderer and forwards to it, while offering callers just the two
    // interfaces in the base list. A query for IUniqueValueRenderer on this object therefore finds
    // nothing, which is what marks it as the older kind. The classes must be registered before one
    // is made.
    EarlierUniqueValueRenderer() : r_(kv::com::createInstance<IUniqueValueRenderer>(CLSID_UniqueValueRenderer)) {}
    void prepare(IFeatureClass* fc) override { r_.query<IFeatureRenderer>()->prepare(fc); }
    ISymbol* symbolFor(IFeature* f) override { return r_.query<IFeatureRenderer>()->symbolFor(f); }
    std::vector<ComPtr<ISymbol>> symbols() override { return r_.query<IFeatureRenderer>()->symbols(); }
    std::string requiredFields() override { return r_->field(); }
    std::string field() override { return r_->field(); }
    void setField(const std::string& n) override { r_->setField(n); }
    void addValue(const std::string& v, const std::string& l, ISymbol* s) override { r_->addValue(v, l, s); }
    void removeAllValues() override { r_->removeAllValues(); }
    int32_t valueCount() override { return r_->valueCount(); }
    std::string value(int32_t i) override { return r_->value(i); }
    std::string valueLabel(int32_t i) override { return r_->valueLabel(i); }
    void setValueLabel(int32_t i, const std::string& l) override { r_->setValueLabel(i, l); }
    ComPtr<ISymbol> valueSymbol(int32_t i) override { return r_->valueSymbol(i); }
    ComPtr<ISymbol> defaultSymbol() override { return r_->defaultSymbol(); }
    void setDefaultSymbol(ISymbol* s) override { r_->setDefaultSymbol(s); }
    bool useDefaultSymbol() override { return r_->useDefaultSymbol(); }
    void setUseDefaultSymbol(bool on) override { r_->setUseDefaultSymbol(on); }
    std::string defaultLabel() override { return r_->defaultLabel(); }
    void setDefaultLabel(const std::string& l) override { r_->setDefaultLabel(l); }

private:
    ComPtr<IUniqueValueRenderer> r_;
};

// The colour is set through ISimpleFillSymbol but the renderers take ISymbol, hence the query
// before returning. Callers pass the result as a temporary, so a renderer that keeps the symbol
// needs its own reference.
ComPtr<ISymbol> fillOf(uint32_t colour)
{
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(CLSID_SimpleFillSymbol);
    fill->setColor(colour);
    return fill.query<ISymbol>();
}

}  // namespace

// Checks that adding a group swaps the older renderer of a layer inside it for an
// IUniqueValueRenderer, with the field, values, labels, symbols and default settings carried over.
TEST(AddLayerToRealMap, AnEarlierUniqueValueRendererIsReplacedWithItsClassesKept)
{
    registerCartoClasses();
    auto old = kv::com::make<EarlierUniqueValueRenderer>();
    old->setField("continent");
    old->addValue("Africa", "Africa", fillOf(0x0000FF).get());
    old->addValue("Europe", "Europe", fillOf(0x00FF00).get());
    old->setDefaultSymbol(fillOf(0xCCCCCC).get());
    old->setUseDefaultSymbol(false);
    old->setDefaultLabel("Elsewhere");
    auto layer = featureLayerOn("naturalearth_lowres.shp", "countries");
    layer.query<IFeatureLayer>()->setRenderer(static_cast<IFeatureRenderer*>(old.get()));
    // Inside a group layer too.
    auto group = kv::com::createInstance<IMapLayer>(CLSID_GroupLayer);
    // The layer goes into the group before the group goes into the map, and is itself never passed
    // to AddLayerToMap; the swap happens only if that call looks inside groups.
    group.query<ILayerGroup>()->add(layer.get());

    auto map = kv::com::make<Map>();
    AddLayerToMap(group.get(), map.query<ILayerGroup>().get());

    auto renderer = layer.query<IFeatureLayer>()->renderer();
    // The wrapper would answer this query, so an empty result shows that it is no longer the
    // layer's renderer.
    EXPECT_FALSE(renderer.query<IUniqueValueRendererOld>());
    CLSID cls{};
    ASSERT_TRUE(SUCCEEDED(renderer.query<IPersist>()->GetClassID(&cls)));
    EXPECT_TRUE(cls == CLSID_UniqueValueRenderer);
    auto now = renderer.query<IUniqueValueRenderer>();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->field(), "continent");
    ASSERT_EQ(now->valueCount(), 2);
    EXPECT_EQ(now->value(1), "Europe");
    EXPECT_EQ(now->valueLabel(0), "Africa");
    // Equal pointers mean the symbols were handed over rather than cloned. The local old still
    // holds the wrapper and its classes, so they can be read after the swap.
    EXPECT_EQ(now->valueSymbol(0).get(), old->valueSymbol(0).get());
    EXPECT_EQ(now->defaultSymbol().get(), old->defaultSymbol().get());
    EXPECT_FALSE(now->useDefaultSymbol());
    EXPECT_EQ(now->defaultLabel(), "Elsewhere");
}
