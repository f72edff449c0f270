// A feature layer's edit session: the layer's selection forgets deleted
// features, followers hear once per operation, and drawing shows the edits.
#include <gtest/gtest.h>

#include <set>

#include "CartoTestSupport.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FieldValue.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/SpatialFilter.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
using kv::test::EventLog;

namespace {

// Makes a filter that passes only the listed ids. The local f gives up its reference on return, so
// the pointer handed back has to hold one of its own.
ComPtr<IFeatureFilter> idFilter(std::initializer_list<int32_t> ids)
{
    auto f = kv::com::make<SpatialFilter>();
    for (int32_t id : ids) f->addId(id);
    return ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(f.get()));
}

// Counts the pixels that are not opaque white. The whole value is compared, alpha included, so a
// pixel that is white but not fully opaque would count as coloured too.
int coloured(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

// Counts the logged calls with one dispatch id, so that a test can ask about one kind of event
// whatever else was raised.
size_t eventsOf(const EventLog<_IFeatureSelectionEvents>& log, DISPID id)
{
    return std::count_if(log.calls.begin(), log.calls.end(), [id](const auto& c) { return c.first == id; });
}

}  // namespace

TEST(LayerEdit, SelectionDropsDeletedFeaturesAndFollowersHearOncePerOperation)
{
    kv::test::registerClassesOnce();
    const auto fixture = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(fixture.path, fixture.name);
    // The renderer made in the lambda is held by a temporary ComPtr that lives until the end of
    // this statement, so the raw pointer stays good for the whole call.
    layer->setRenderer(static_cast<IFeatureRenderer*>([] {
        auto r = kv::com::make<SimpleRenderer>();
        r->setSymbol(kv::test::fillSymbol(0x0000FF).get());
        return r;
    }()
                                                          .get()));
    auto map = kv::com::make<Map>();
    map->add(layer.get());
    const WKSEnvelope nc{-84.4, 33.8, -75.4, 36.7};
    // The baseline is taken before anything is selected or edited. Later drawings use the same
    // size and extent, since pixel counts compare only then.
    const int before = coloured(kv::test::drawMap(map.get(), 400, 150, nc));

    auto log = kv::com::make<EventLog<_IFeatureSelectionEvents>>();
    // Nothing reads the link again, but it is kept in a variable until the test ends so that the
    // log stays connected.
    auto link = kv::com::Connection::to(static_cast<IMapLayer*>(layer.get()), _IFeatureSelectionEvents::iid,
                                        static_cast<_IFeatureSelectionEvents*>(log.get()));
    layer->select(idFilter({1, 2, 3}).get(), kSelectReplace);
    ASSERT_EQ(layer->count(), 3);
    // The selection just made may have been logged, so the log is emptied and the counts below
    // belong to the operation alone.
    log->calls.clear();

    IEditOperation* op = layer.get();
    ASSERT_TRUE(layer->supportsEditing());
    // An out parameter: it begins as false, so a true afterwards was set by startEditing.
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    EXPECT_EQ(layer->editState(), 1);

    // One operation deleting two selected features: one selection change,
    // one features-changed event.
    op->startOperation();
    auto cursor = layer->featureClass()->search(idFilter({1, 2}).get());
    // The features are gathered first and deleted afterwards, so the cursor is never stepped over
    // a table that is changing under it.
    std::vector<ComPtr<IFeature>> doomed;
    while (auto f = cursor->next()) doomed.push_back(f);
    for (auto& f : doomed) f.query<IFeatureEdit>()->deleteFeature();
    EXPECT_TRUE(log->calls.empty()) << "nothing is told inside the operation";
    op->stopOperation();
    EXPECT_EQ(eventsOf(*log, kDispIdSelectionChanged), 1u);
    EXPECT_EQ(eventsOf(*log, kDispIdFeaturesChanged), 1u);
    // Three were selected and two of them deleted, which leaves id 3 as the only one.
    EXPECT_EQ(layer->count(), 1);
    EXPECT_EQ(layer->idAt(0), 3);
    // Edits are counted by operation: two deletions between start and stop make one pending edit.
    EXPECT_EQ(layer->pendingEdits(), 1);

    // Drawing shows the session's state.
    EXPECT_LT(coloured(kv::test::drawMap(map.get(), 400, 150, nc)), before);
    // Selecting cannot reach deleted features.
    layer->select(idFilter({1, 2, 3}).get(), kSelectReplace);
    // The filter still names 1, 2 and 3, but within the session only 3 can be found.
    EXPECT_EQ(layer->count(), 1);

    log->calls.clear();
    // Takes back the one operation, both deletions together, and is again told as a single event.
    op->undo(1);
    EXPECT_EQ(eventsOf(*log, kDispIdFeaturesChanged), 1u);
    EXPECT_EQ(layer->pendingEdits(), 0);
    // The baseline was drawn without a selection, so the selection has to go before the two counts
    // can be equal.
    layer->clear();
    EXPECT_EQ(coloured(kv::test::drawMap(map.get(), 400, 150, nc)), before);
    EXPECT_EQ(op->stopEditing(), S_OK);
    EXPECT_EQ(layer->editState(), 0);
}

TEST(LayerEdit, FieldsAddedAndDeletedThroughTheLayerTakeTheirDisplaySettings)
{
    const auto fixture = kv::test::writeFormatFixture("shapefile", kv::test::scratchDir());
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(fixture.path, fixture.name);
    auto field = kv::com::make<FieldDefinition>("SHARE", kFieldTypeDouble, 10, 2);
    IFieldsAlter* alter = layer.get();
    ASSERT_EQ(alter->addField(static_cast<IField*>(field.get())), S_OK);
    auto entry = layer->entryByName("SHARE");
    ASSERT_TRUE(entry);
    // The alias differs from the field's name on purpose: if the entry outlived its field, the
    // last check would read this text instead of "SHARE".
    entry->setAlias("Share of births");
    // deleteField takes a position, not a name, so the position is looked up after the field was
    // added.
    const int32_t index = layer->featureClass()->fields()->find("SHARE");
    ASSERT_GE(index, 0);
    ASSERT_EQ(alter->deleteField(int64_t(index)), S_OK);
    EXPECT_EQ(layer->featureClass()->fields()->find("SHARE"), -1);
    EXPECT_FALSE(layer->entryByName("SHARE"));
    // A field of the same name later starts with its own name again.
    ASSERT_EQ(alter->addField(static_cast<IField*>(field.get())), S_OK);
    EXPECT_EQ(layer->entryByName("SHARE")->alias(), "SHARE");
}

TEST(LayerEdit, ShapefileSaveThatPacksKeepsNoSelectionOnOtherFeatures)
{
    // Deleting a record packs the shapefile on save: every later record takes
    // a lower number, so the layer's selection must not come to point at
    // features the user never selected.
    kv::test::registerClassesOnce();
    const auto fixture = kv::test::writeFormatFixture("shapefile", kv::test::scratchDir());
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(fixture.path, fixture.name);
    auto nameOf = [](IFeatureClass* fc, int32_t id) {
        auto f = fc->search(idFilter({id}).get())->next();
        return f ? toText(f->valueByName("NAME")) : std::string("<none>");
    };
    const int32_t n = layer->featureClass()->featureCount(nullptr);
    // The test uses ids 0 to 4, so at least five records are needed.
    ASSERT_GE(n, 5);
    layer->select(idFilter({2, 3, 4}).get(), kSelectReplace);
    // Names are noted before the edits because they still tell the features apart once the ids
    // have moved. Feature 2 is left out since it is about to be deleted.
    std::set<std::string> selectedNames;
    for (int32_t id : {3, 4}) selectedNames.insert(nameOf(layer->featureClass().get(), id));

    IEditOperation* op = layer.get();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    // One selected and one unselected record go, both ahead of 3 and 4. After packing, old 3
    // becomes 1 and old 4 becomes 2, while the numbers 3 and 4 pass to old 5 and 6 where those
    // exist. A selection that kept its numbers would then show the wrong names.
    layer->featureClass()->search(idFilter({2}).get())->next().query<IFeatureEdit>()->deleteFeature();
    layer->featureClass()->search(idFilter({0}).get())->next().query<IFeatureEdit>()->deleteFeature();
    // Of 2, 3 and 4 only 2 was deleted; feature 0 was never selected, so its deletion does not
    // change the count.
    EXPECT_EQ(layer->count(), 2);
    ASSERT_EQ(op->saveEdits(), S_OK);

    // The file is packed: its records are numbered without gaps.
    auto reread = openFeatureClass(fixture.path, fixture.name);
    EXPECT_EQ(reread->featureCount(nullptr), n - 2);
    std::set<int32_t> ids;
    auto cursor = reread->search(nullptr);
    while (auto f = cursor->next()) ids.insert(f->oid());
    // As many different ids as records, with n - 3 as the highest, fit a numbering from 0 without
    // gaps.
    EXPECT_EQ(ids.size(), size_t(n - 2));
    EXPECT_EQ(*ids.rbegin(), n - 3);
    // Whatever stays selected is what was selected.
    for (int32_t i = 0; i < layer->count(); ++i)
        EXPECT_EQ(selectedNames.count(nameOf(layer->featureClass().get(), layer->idAt(i))), 1u)
            << "feature " << layer->idAt(i) << " was never selected";
    // The open layer has to see the packed data too, not only a class opened afresh.
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), n - 2);
    EXPECT_EQ(op->stopEditing(), S_OK);
}
