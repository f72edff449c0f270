/*
 * Runs the layer functions on fake layers and maps, so that rules about order, visibility and
 * return codes can be checked without real map data. One nested map with a hidden group and a
 * hidden line serves the collecting and parent tests, while the ordering test builds a small map
 * for each row of its table. The data source test also puts a file on disk, because one of its
 * answers depends on what lies next to the asked path.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "common/layers/LayerFunctions.h"
#include "tests/common/layers/FakeLayers.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::test;

namespace {

std::string names(const LayerArray& a)
{
    std::string s;
    for (size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + a[i]->name();
    return s;
}

// Map: P (point), G (hidden group: g1 point, g2 line), L (line, hidden), R (raster).
struct Nested {
    ComPtr<FakeMap> map = kv::com::make<FakeMap>();
    ComPtr<FakeGroupLayer> group = groupLayer("G");
    Nested()
    {
        auto hiddenLine = featureLayer("L", 2);
        hiddenLine->vis = false;
        // Assigning members directly fixes the order as written. The ComPtr around each asLayer
        // result takes hold of the layer before the maker's temporary goes away.
        group->members = {ComPtr<IMapLayer>(asLayer(featureLayer("g1", 1))), ComPtr<IMapLayer>(asLayer(featureLayer("g2", 2)))};
        group->vis = false;
        map->members = {ComPtr<IMapLayer>(asLayer(featureLayer("P", 1))), ComPtr<IMapLayer>(asLayer(group)),
                        ComPtr<IMapLayer>(asLayer(hiddenLine)), ComPtr<IMapLayer>(asLayer(rasterLayer("R")))};
    }
};

}  // namespace

TEST(LayerFunctions, CollectLayersFlags)
{
    Nested n;
    struct Case {
        // In the order CollectLayers takes them. The last row gives P,R: G is hidden, so g1 and g2
        // go with it although they are visible themselves, and L is hidden on its own.
        bool recurse, groups, hidden;
        const char* expected;
    } cases[] = {
        {true, true, true, "P,G,g1,g2,L,R"},
        {true, false, true, "P,g1,g2,L,R"},
        {false, true, true, "P,G,L,R"},
        {true, true, false, "P,R"},  // a hidden group hides what it holds
    };
    for (const Case& k : cases) {
        LayerArray a;
        CollectLayers(n.map.get(), a, k.recurse, k.groups, k.hidden);
        EXPECT_EQ(names(a), k.expected) << k.recurse << k.groups << k.hidden;
    }
    LayerArray f;
    // The last flag has the opposite sense to the one in CollectLayers: true here skips hidden
    // layers, there it includes them.
    CollectFeatureLayers(n.map.get(), f, true, true);
    EXPECT_EQ(names(f), "P") << "skip-hidden set leaves hidden layers out";
    f.clear();
    CollectFeatureLayers(n.map.get(), f, true, false);
    EXPECT_EQ(names(f), "P,g1,g2,L");
    std::vector<std::string> groupNames;
    CollectGroupLayerNames(n.map.get(), groupNames);
    EXPECT_EQ(groupNames, std::vector<std::string>{"G"});
    LayerArray none;
    CollectLayers(nullptr, none, true, true, true);
    EXPECT_TRUE(none.empty());
}

TEST(LayerFunctions, FindParentAndKinds)
{
    Nested n;
    auto g2 = n.group->members[1];
    // The last argument decides whether hidden groups are searched: true finds G as the parent of
    // g2, false finds none.
    EXPECT_TRUE(kv::com::sameObject(FindLayerParent(n.map->identity(), g2.get(), true), ComPtr<ILayerGroup>(n.group.get())));
    EXPECT_FALSE(FindLayerParent(n.map->identity(), g2.get(), false)) << "inside a hidden group";
    EXPECT_TRUE(kv::com::sameObject(FindLayerParent(n.map->identity(), n.map->members[0].get(), false),
                                    ComPtr<ILayerGroup>(n.map.get())));
    EXPECT_EQ(GetLayerOrderKind(n.map->members[0].get()), 1);
    EXPECT_EQ(GetLayerOrderKind(asLayer(n.group)), 0);
    EXPECT_EQ(GetLayerOrderKind(asLayer(featureLayer("x", 7))), 0);
    EXPECT_EQ(GetLayerOrderKind(asLayer(rasterLayer("r"))), 4);
    // Starts non-empty so that the check below proves the path is cleared for a layer without a
    // data source.
    std::string path = "stale";
    EXPECT_EQ(GetLayerDataSource(asLayer(n.group), path), 0);
    EXPECT_EQ(path, "");
    EXPECT_EQ(GetLayerDataSource(n.map->identity(), path), -1) << "a map is no layer";
    EXPECT_FALSE(IsMultiPointLayer(asLayer(featureLayer("line", 2))));
}

TEST(LayerFunctions, AddLayerToMapKeepsKindOrder)
{
    struct Case {
        std::vector<std::pair<const char*, int>> members;  // kind 4 raster, 0 group
        std::pair<const char*, int> added;
        const char* expected;
    } cases[] = {
        {{{"p", 1}, {"a", 3}, {"r", 4}}, {"NEW", 2}, "p,NEW,a,r"},
        {{{"p", 1}, {"a", 3}, {"r", 4}}, {"NEW", 4}, "p,a,NEW,r"},
        {{{"p", 1}, {"l", 2}}, {"NEW", 3}, "p,l,NEW"},
        {{{"p", 1}, {"l", 2}}, {"NEW", 0}, "NEW,p,l"},
        {{{"g", 0}, {"a", 3}}, {"NEW", 3}, "NEW,g,a"},  // a group makes the map unordered
        {{}, {"NEW", 2}, "NEW"},
    };
    auto make = [](const char* name, int kind) -> ComPtr<IMapLayer> {
        if (kind == 4) return ComPtr<IMapLayer>(asLayer(rasterLayer(name)));
        if (kind == 0) return ComPtr<IMapLayer>(asLayer(groupLayer(name)));
        return ComPtr<IMapLayer>(asLayer(featureLayer(name, kind)));
    };
    for (const Case& k : cases) {
        auto map = kv::com::make<FakeMap>();
        // Members are pushed in as listed, so the one call under test is the only one that chooses
        // a position. In the first row a line (2) goes after p (1) and before a (3).
        for (auto& [name, kind] : k.members) map->members.push_back(make(name, kind));
        auto added = make(k.added.first, k.added.second);
        AddLayerToMap(added.get(), map.get());
        EXPECT_EQ(namesOf(map.get()), k.expected);
    }
}

TEST(LayerFunctions, FindLayerByDataSourceTwins)
{
    const std::string dir = scratchDir();
    QFile twin(QString::fromStdString(dir + "/roads.kvg"));
    // Nothing is written to the file: that it exists beside the asked roads.SHP is enough for the
    // -2 below, though no layer in the map uses that path.
    ASSERT_TRUE(twin.open(QIODevice::WriteOnly));
    twin.close();
    auto map = kv::com::make<FakeMap>();
    auto r = rasterLayer("r");
    r->file = dir + "/Elev.TIF";
    map->members.push_back(ComPtr<IMapLayer>(asLayer(r)));
    EXPECT_EQ(FindLayerByDataSource(dir + "/ROADS.SHP", map->identity()), 0) << "case of the folder matters on Linux";
    EXPECT_EQ(FindLayerByDataSource(dir + "/roads.SHP", map->identity()), -2);
    EXPECT_EQ(FindLayerByDataSource(dir + "/roads.dbf", map->identity()), 0);
    EXPECT_EQ(FindLayerByDataSource(dir + "/elev.tif", map->identity()), -1) << "compared without regard to case";
    // Also where the C library lowers 'I' to a dotless i.
    kv::test::TurkishLocale turkish;
    // The checks above have run by now, so a skip gives up just the last one.
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    EXPECT_EQ(FindLayerByDataSource(dir + "/elev.tif", map->identity()), -1) << "compared without regard to case";
}
