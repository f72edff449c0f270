/*
 * Checks the layer lists of maps and groups, the events they send, and the selection of a feature
 * layer. The event tests connect an EventLog as sink before the calls under test, then compare the
 * recorded ids, and where it matters the objects, with the expected sequence. The selection tests
 * take their expected numbers from counts on the feature class itself, so they do not depend on
 * figures written into the code.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CartoTestSupport.h"
#include "engine/carto/GroupLayer.h"
#include "engine/data/SpatialFilter.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
using kv::test::EventLog;

namespace {
// One COM object can have a different address for each interface, and only the pointer from a
// query for IUnknown is the same every time. The result is not owned, as the ComPtrs here end with
// the call: use it for comparing while someone else holds the object.
IUnknown* identity(IUnknown* p) { return kv::com::ComPtr<IUnknown>(p).query<IUnknown>().get(); }
// The cast settles which base leads to IUnknown. As an IMapLayer* the argument then matches the
// overload above, so this does not call itself.
IUnknown* identity(FeatureLayer* p) { return identity(static_cast<IMapLayer*>(p)); }

// No data is opened. The list and event tests need only a name and an identity.
ComPtr<FeatureLayer> emptyLayer(const std::string& name)
{
    auto l = kv::com::make<FeatureLayer>();
    l->setName(name);
    return l;
}
}  // namespace

TEST(MapModel, AddInsertsAtTopAndEventsFireInsideTheCall)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    auto log = kv::com::make<EventLog<_IGeneralMapEvents>>();
    // Connected before the first add, so that its event is logged too. The sink is passed as the
    // very interface that the iid names.
    auto link = kv::com::Connection::to(static_cast<IMap*>(map.get()), _IGeneralMapEvents::iid,
                                        static_cast<_IGeneralMapEvents*>(log.get()));
    auto a = emptyLayer("A"), b = emptyLayer("B"), c = emptyLayer("C");
    // The sink sees the layer already in the map while the add runs.
    int countSeen = -1;
    log->onCall = [&](DISPID id) {
        if (id == kDispIdLayerAdded) countSeen = map->count();
    };
    map->add(a.get());
    // It would still be -1 if the event came after add returned, and 0 if it came before the layer
    // was inserted.
    EXPECT_EQ(countSeen, 1);
    map->add(b.get());
    map->add(c.get());
    ASSERT_EQ(map->count(), 3);
    // Every add goes in at index 0, so adding A, B, C gives C, B, A.
    EXPECT_EQ(map->layer(0)->name(), "C");
    EXPECT_EQ(map->layer(2)->name(), "A");
    // Three layers have the indexes 0 to 2, and an index past the end throws instead of returning
    // null.
    EXPECT_THROW(map->layer(3), kv::com::ComError);

    // Duplicates are allowed: the list is now A, C, B, A. The remove below takes both entries of A
    // and leaves C, B.
    map->add(a.get());  // the same layer twice
    map->remove(a.get());
    EXPECT_EQ(map->count(), 2) << "remove takes every entry of that layer";
    map->removeAll();
    EXPECT_EQ(map->count(), 0);

    // 8 reports an added layer and 9 a removed one, written as numbers so that a change of the ids
    // is noticed. Removing the doubled A sends 9 twice, once for each entry. removeAll then finds
    // C, B and starts from the end, so B is reported before C.
    const std::vector<std::pair<DISPID, IUnknown*>> expected = {
        {8, identity(a.get())},
        {8, identity(b.get())},
        {8, identity(c.get())},
        {8, identity(a.get())},
        {9, identity(a.get())},
        {9, identity(a.get())},
        {9, identity(b.get())},  // removeAll: last to first
        {9, identity(c.get())},
    };
    // Stops the test on a wrong length, since the loop indexes both lists by the expected size.
    ASSERT_EQ(log->calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log->calls[i].first, expected[i].first) << i;
        EXPECT_EQ(identity(log->calls[i].second), expected[i].second) << i;
    }
}

TEST(MapModel, BoundDisplayExtentChangesFireEventTwo)
{
    auto map = kv::com::make<Map>();
    auto display = kv::com::make<ScreenDisplay>();
    // Bound before the sink is connected, so the count below covers just the three changes that
    // follow.
    map->bindDisplay(display.get());
    auto log = kv::com::make<EventLog<_IGeneralMapEvents>>();
    auto link = kv::com::Connection::to(static_cast<IMap*>(map.get()), _IGeneralMapEvents::iid,
                                        static_cast<_IGeneralMapEvents*>(log.get()));
    display->transformation()->setDeviceFrame(QRect(0, 0, 100, 100));
    display->transformation()->setVisibleBounds({0, 0, 10, 10});
    // Frame, visible bounds and scale ratio each send one event, which makes three, with none
    // merged or repeated.
    display->transformation()->setScaleRatio(0.5);
    ASSERT_EQ(log->calls.size(), 3u);
    for (auto& c : log->calls) EXPECT_EQ(c.first, kDispIdExtentChanged);
}

TEST(MapModel, GroupLayerFiresAddedAndRemoved)
{
    auto group = kv::com::make<GroupLayer>();
    auto log = kv::com::make<EventLog<_IGroupLayerEvents>>();
    auto link = kv::com::Connection::to(static_cast<IMapLayer*>(group.get()), _IGroupLayerEvents::iid,
                                        static_cast<_IGroupLayerEvents*>(log.get()));
    auto a = emptyLayer("A"), b = emptyLayer("B");
    group->add(a.get());
    group->add(b.get());
    group->remove(a.get());
    group->removeAll();
    // Groups number their events differently from maps: here 1 is added and 2 is removed.
    const std::vector<DISPID> ids = {1, 1, 2, 2};
    ASSERT_EQ(log->calls.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(log->calls[i].first, ids[i]);
    // A was already gone, so the only layer left for removeAll to report is B.
    EXPECT_EQ(identity(log->calls[3].second), identity(b.get()));
}

namespace {
// Callers often pass where(...).get() straight into a call. That temporary lives until the end of
// the full statement, so the raw pointer must not be stored beyond it.
ComPtr<IFeatureFilter> where(const std::string& clause)
{
    auto f = kv::com::make<SpatialFilter>();
    f->setWhereClause(clause);
    return ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(f.get()));
}
// Asks the feature class, not the layer, so counting leaves the selection alone.
int32_t countOf(IFeatureClass* fc, const std::string& clause) { return fc->featureCount(where(clause).get()); }
}  // namespace

TEST(FeatureSelection, CombinationCodes)
{
    kv::test::registerClassesOnce();
    auto layer = kv::test::featureLayer("world.gpkg");
    auto fc = layer->featureClass();
    // A null filter counts every feature.
    const int32_t all = fc->featureCount(nullptr);
    const int32_t africa = countOf(fc.get(), "continent = 'Africa'");
    const int32_t bigAfrica = countOf(fc.get(), "continent = 'Africa' AND pop > 50000000");
    const int32_t europe = countOf(fc.get(), "continent = 'Europe'");
    // The groups must differ in size, or a step that did nothing could still give the expected
    // count.
    ASSERT_GT(africa, bigAfrica);
    ASSERT_GT(bigAfrica, 0);

    auto log = kv::com::make<EventLog<_IFeatureSelectionEvents>>();
    auto link = kv::com::Connection::to(static_cast<IMapLayer*>(layer.get()), _IFeatureSelectionEvents::iid,
                                        static_cast<_IFeatureSelectionEvents*>(log.get()));
    struct Step {
        const char* clause;  // nullptr = no filter
        int32_t code;
        int32_t expected;
    };
    // Each step works on the selection the previous one left, so the order is part of the test.
    // With 10 features, 3 of them in Europe, adding without a filter gives 10, toggling Europe 7,
    // inverting 3, and toggling Europe again 0.
    const Step steps[] = {
        {"continent = 'Africa'", kSelectReplace, africa},
        {"pop > 50000000", kSelectKeepCommon, bigAfrica},
        {nullptr, kSelectAdd, all},
        {"continent = 'Europe'", kSelectToggle, all - europe},
        {nullptr, kSelectInvert, europe},
        {"continent = 'Europe'", kSelectToggle, 0},
        {"continent = 'Africa'", kSelectAdd, africa},
    };
    for (const Step& s : steps) {
        layer->select(s.clause ? where(s.clause).get() : nullptr, s.code);
        EXPECT_EQ(layer->count(), s.expected) << (s.clause ? s.clause : "(none)") << " code " << s.code;
    }
    // One event for each select call, including the one that ends with nothing selected.
    EXPECT_EQ(log->calls.size(), std::size(steps));

    // Removing the found features: code 1 with the complement of the filter.
    auto query = kv::com::make<SelectionQuery>();
    query->setFilter(where("pop > 50000000").get());
    // Method 3 makes the query stand for the features its filter does not find. The last step left
    // Africa selected, so keeping the common part drops the populous countries and leaves africa -
    // bigAfrica.
    query->setMethod(3);
    layer->select(static_cast<IFeatureFilter*>(query.get()), kSelectKeepCommon);
    EXPECT_EQ(layer->count(), africa - bigAfrica);

    // The selection filter finds exactly the selected features.
    EXPECT_EQ(fc->featureCount(layer->selectionFilter().get()), africa - bigAfrica);
    // 7 is no combination code. The call must throw before it touches the selection, so the count
    // stays as it was.
    EXPECT_THROW(layer->select(nullptr, 7), kv::com::ComError);
    EXPECT_EQ(layer->count(), africa - bigAfrica);
    layer->clear();
    EXPECT_EQ(layer->count(), 0);
}

TEST(FeatureSelection, SelectedFeaturesDrawInTheSelectionColour)
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(0x0000FF).get());
    map->add(world.get());
    // The selection symbol replaces the layer's red for selected features only: Brazil turns green
    // while the USA, not selected, keeps its red.
    world->setSelectionSymbol(kv::test::fillSymbol(0x00FF00).get());
    world->select(where("name_long = 'Brazil'").get(), kSelectReplace);
    // Stops here if the name finds no feature or several, as the colours below would then prove
    // nothing.
    ASSERT_EQ(world->count(), 1);
    // 720 pixels over 360 degrees is two to a degree, so Brazil at (-50, -10) falls at about pixel
    // (260, 200).
    const WKSEnvelope e{-180, -90, 180, 90};
    const QImage img = kv::test::drawMap(map.get(), 720, 360, e);
    EXPECT_EQ(img.pixelColor(kv::test::devicePoint(720, 360, e, -50, -10)), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(kv::test::devicePoint(720, 360, e, -100, 40)), QColor(255, 0, 0));
}
