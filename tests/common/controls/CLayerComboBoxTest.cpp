/*
 * Checks which layers of a map reach the layer combo box, and how its items are found, chosen and
 * removed. Each test builds its own map of fake layers, hands it to the box through SetMap and
 * calls FillLayerCombo, which turns the map and the current settings into items. The filter, the
 * excluded layer and useName are plain fields, set before the fill that is to use them. items()
 * reads the box back as one string and compares each item with its layer on the way.
 */
#include <gtest/gtest.h>

#include "common/controls/CLayerComboBox.h"
#include "tests/common/layers/FakeLayers.h"

using kv::com::ComPtr;
using namespace kv::test;

namespace {

struct Fixture {
    ComPtr<FakeMap> map = kv::com::make<FakeMap>();
    // The number is the geometry kind: the layers made with 1 pass the kPoint filter, and the one
    // made with 3 passes kPolygon.
    ComPtr<FakeFeatureLayer> point = featureLayer("pt", 1), line = featureLayer("ln", 2), poly = featureLayer("pg", 3),
                             inner = featureLayer("inner", 1);
    ComPtr<FakeRasterLayer> raster = rasterLayer("ras");
    ComPtr<FakeGroupLayer> group = groupLayer("grp");
    Fixture()
    {
        // Hidden on purpose: "inner" is still expected in the lists, so a group's visibility does
        // not keep its members out.
        group->vis = false;
        group->members = {ComPtr<IMapLayer>(asLayer(inner))};
        map->members = {ComPtr<IMapLayer>(asLayer(point)), ComPtr<IMapLayer>(asLayer(line)), ComPtr<IMapLayer>(asLayer(group)),
                        ComPtr<IMapLayer>(asLayer(poly)), ComPtr<IMapLayer>(asLayer(raster))};
    }
};

std::string items(const CLayerComboBox& box)
{
    std::string s;
    for (int i = 0; i < box.count(); ++i) {
        s += (i ? "," : "") + box.itemText(i).toStdString();
        EXPECT_EQ(box.GetLayerAt(i)->name(), box.itemText(i).toStdString()) << "item and layer stay in step";
    }
    return s;
}

}  // namespace

TEST(LayerComboBox, FiltersByKind)
{
    Fixture f;
    struct Case {
        int filter;
        bool excludeRaster, excludePoint;
        const char* expected;
    } cases[] = {
        {0, false, false, "pt,ln,inner,pg,ras"},
        {CLayerComboBox::kPoint | CLayerComboBox::kPolygon, false, false, "pt,inner,pg"},
        {CLayerComboBox::kRaster | CLayerComboBox::kPoint, true, false, "pt,inner,ras"},
        {CLayerComboBox::kPoint, false, true, "inner"},
        {CLayerComboBox::kEditable, false, false, ""},  // no layer supports editing
    };
    for (const Case& k : cases) {
        CLayerComboBox box;
        box.SetMap(f.map->identity());
        box.filter = k.filter;
        if (k.excludeRaster) box.excludedLayer = asLayer(f.raster);
        // The exclusion removes the point layer in the fourth case, while in the third the
        // excluded raster is still listed.
        if (k.excludePoint) box.excludedLayer = asLayer(f.point);
        box.FillLayerCombo();
        EXPECT_EQ(items(box), k.expected) << "filter " << k.filter;
    }
}

TEST(LayerComboBox, RemoveSelectAndIdentity)
{
    Fixture f;
    CLayerComboBox box;
    EXPECT_FALSE(box.GetComboLayer());
    box.FillLayerCombo();
    EXPECT_EQ(box.count(), 0) << "no map, empty box";
    box.SetMap(f.map->identity());
    box.FillLayerCombo();
    EXPECT_EQ(box.currentIndex(), -1) << "a filled box starts on no layer";
    EXPECT_FALSE(box.GetComboLayer());
    box.AddLayer(asLayer(f.line));
    EXPECT_FALSE(box.GetComboLayer()) << "nor does an added layer choose itself";
    // The line layer was listed by the fill and then passed to AddLayer too; one removal must
    // leave no "ln" behind.
    box.RemoveLayer(asLayer(f.line));
    EXPECT_EQ(items(box), "pt,inner,pg,ras");
    EXPECT_EQ(box.FindLayer(asLayer(f.line)), -1);
    // Another interface pointer of the same object finds it.
    ComPtr<IUnknown> viaOther(static_cast<IFeatureLayer*>(f.poly.get()));
    // With "ln" gone the order is pt 0, inner 1, pg 2.
    EXPECT_EQ(box.SelectLayer(viaOther.query<IMapLayer>().get()), 2);
    EXPECT_EQ(box.GetComboLayer().get(), asLayer(f.poly));
    EXPECT_EQ(box.SelectLayer(asLayer(f.line)), -1);
    EXPECT_EQ(box.currentIndex(), 2) << "the selection stays";
    EXPECT_FALSE(box.GetLayerAt(-1));
    EXPECT_FALSE(box.GetLayerAt(99));
    // At 0 the item text comes from the layer's title. items() would fail here, as it compares
    // texts with names.
    box.useName = 0;
    f.point->ttl = "Alias";
    box.FillLayerCombo();
    EXPECT_EQ(box.itemText(0).toStdString(), "Alias");
}
