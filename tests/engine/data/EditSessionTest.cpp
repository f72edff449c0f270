// Edit sessions of feature classes: edits are seen by every reader, wait in
// the session until saved, and come back out through undo, redo and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gdal_priv.h>
#include <iterator>
#include <ogrsf_frmts.h>
#include <set>
#include <tuple>

#include "engine/formats/DataFormats.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFieldsAlter.h"
#include "engine/data/WorkspaceEdit.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

std::string nameOf(IFeatureClass* fc, int32_t id)
{
    auto filter = kv::com::make<SpatialFilter>();
    filter->addId(id);
    auto cursor = fc->search(filter.get());
    auto f = cursor->next();
    return f ? toText(f->valueByName("NAME")) : std::string("<none>");
}

std::set<int32_t> idsOf(IFeatureClass* fc, IFeatureFilter* filter = nullptr)
{
    std::set<int32_t> ids;
    auto cursor = fc->search(filter);
    while (auto f = cursor->next()) ids.insert(f->oid());
    return ids;
}

ComPtr<IFeature> featureOf(IFeatureClass* fc, int32_t id)
{
    auto filter = kv::com::make<SpatialFilter>();
    filter->addId(id);
    return fc->search(filter.get())->next();
}

// The streams that drawing reads: every feature once, shapes included.
int32_t streamedCount(IFeatureClass* fc)
{
    auto stream = fc->search(nullptr).query<IFeatureStream>();
    GeometryBuffer g;
    int32_t n = 0;
    while (stream && stream->nextShape(g)) ++n;
    return n;
}

struct Formats : testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(Formats, EditsAreSeenUndoneSavedAndReread)
{
    const auto fixture = kv::test::writeFormatFixture(GetParam(), kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    ASSERT_TRUE(op);
    ASSERT_TRUE(fc.query<ILayerEditSupport>()->supportsEditing());
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    const int32_t n = fc->featureCount(nullptr);
    const auto ids = idsOf(fc.get());
    const int32_t first = *ids.begin(), second = *std::next(ids.begin());
    const std::string oldName = nameOf(fc.get(), first);

    // One operation: a changed name and a deleted feature.
    op->startOperation();
    auto f = featureOf(fc.get(), first);
    f->setValue(f->fields()->find("NAME"), std::string("Renamed"));
    f->store();
    featureOf(fc.get(), second)->deleteFeature();
    op->stopOperation();
    // A second: a new feature with the shape of the first.
    auto created = fc.query<IFeatureFactory>()->createFeature();
    created->setGeometry(featureOf(fc.get(), first)->geometry().get());
    created->setValue(created->fields()->find("NAME"), std::string("Added"));
    created->store();
    const int32_t added = created->oid();
    EXPECT_GE(added, 0);
    EXPECT_EQ(ids.count(added), 0u);

    EXPECT_EQ(op->pendingEdits(), 2);
    EXPECT_EQ(fc->featureCount(nullptr), n);
    EXPECT_EQ(streamedCount(fc.get()), n);
    EXPECT_EQ(nameOf(fc.get(), first), "Renamed");
    EXPECT_EQ(nameOf(fc.get(), second), "<none>");
    EXPECT_EQ(nameOf(fc.get(), added), "Added");
    auto where = kv::com::make<SpatialFilter>();
    where->setWhereClause("[NAME] = 'Renamed'");
    EXPECT_EQ(idsOf(fc.get(), where.get()), std::set<int32_t>{first});
    where->setWhereClause("[NAME] = '" + oldName + "'");
    EXPECT_TRUE(idsOf(fc.get(), where.get()).empty());
    EXPECT_EQ(fc->featureCount(where.get()), 0);

    // Undo takes back whole operations; redo makes them again.
    op->undo(1);
    EXPECT_EQ(op->pendingEdits(), 1);
    EXPECT_EQ(nameOf(fc.get(), added), "<none>");
    op->undo(1);
    EXPECT_EQ(op->pendingEdits(), 0);
    EXPECT_EQ(nameOf(fc.get(), first), oldName);
    EXPECT_EQ(fc->featureCount(nullptr), n);
    op->redo(2);
    EXPECT_EQ(op->pendingEdits(), 2);
    EXPECT_EQ(nameOf(fc.get(), added), "Added");
    EXPECT_EQ(nameOf(fc.get(), second), "<none>");

    // Nothing reached the file yet.
    auto other = openFeatureClass(fixture.path, fixture.name);
    EXPECT_EQ(nameOf(other.get(), first), oldName);
    other = nullptr;

    ASSERT_EQ(op->saveEdits(), S_OK);
    EXPECT_EQ(op->pendingEdits(), 0);
    auto reread = openFeatureClass(fixture.path, fixture.name);
    EXPECT_EQ(reread->featureCount(nullptr), n);
    std::multiset<std::string> names;
    auto cursor = reread->search(nullptr);
    while (auto r = cursor->next()) names.insert(toText(r->valueByName("NAME")));
    EXPECT_EQ(names.count("Renamed"), 1u);
    EXPECT_EQ(names.count("Added"), 1u);
    EXPECT_EQ(names.count(oldName), 0u);
    // The session goes on after a save.
    EXPECT_EQ(fc.query<IEditSession>()->editState(), 1);
}

TEST_P(Formats, StopDropsEverything)
{
    const auto fixture = kv::test::writeFormatFixture(GetParam(), kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    op->startEditing(started);
    const int32_t n = fc->featureCount(nullptr);
    const int32_t first = *idsOf(fc.get()).begin();
    const std::string oldName = nameOf(fc.get(), first);
    featureOf(fc.get(), first)->deleteFeature();
    auto created = fc->newFeature();
    created->store();
    EXPECT_EQ(fc->featureCount(nullptr), n);
    EXPECT_EQ(op->stopEditing(), S_OK);
    EXPECT_EQ(op->pendingEdits(), 0);
    EXPECT_EQ(fc->featureCount(nullptr), n);
    EXPECT_EQ(nameOf(fc.get(), first), oldName);
    // Outside a session a store writes at once, as before.
    auto f = featureOf(fc.get(), first);
    f->setValue(f->fields()->find("NAME"), std::string("Direct"));
    f->store();
    fc.query<IFeatureClassEdit>()->flush();
    EXPECT_EQ(nameOf(openFeatureClass(fixture.path, fixture.name).get(), first), "Direct");
}

INSTANTIATE_TEST_SUITE_P(EditSession, Formats, testing::Values("shapefile", "gpkg", "geojson", "filegdb"));

TEST(EditSession, NewOperationAfterUndoDropsTheRedoBranch)
{
    const auto fixture = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    op->startEditing(started);
    const int32_t first = *idsOf(fc.get()).begin();
    auto rename = [&](const char* name) {
        auto f = featureOf(fc.get(), first);
        f->setValue(f->fields()->find("NAME"), std::string(name));
        f->store();
    };
    rename("A");
    rename("B");
    op->undo(1);
    EXPECT_EQ(nameOf(fc.get(), first), "A");
    rename("C");
    EXPECT_EQ(op->pendingEdits(), 2);
    op->redo(1);  // nothing to make again
    EXPECT_EQ(nameOf(fc.get(), first), "C");
    op->undo(5);
    EXPECT_EQ(op->pendingEdits(), 0);
    op->redo(5);
    EXPECT_EQ(nameOf(fc.get(), first), "C");
}

TEST(EditSession, FailedSaveKeepsTheSessionAndTheFile)
{
    const auto fixture = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    const int32_t first = *idsOf(fc.get()).begin();
    const std::string oldName = nameOf(fc.get(), first);
    const int32_t n = fc->featureCount(nullptr);
    auto setRefusal = [&](bool on) {
        GDALDatasetUniquePtr ds(GDALDataset::Open(fixture.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        const std::string sql = on ? "CREATE TRIGGER refuse BEFORE UPDATE ON counties BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END"
                                   : "DROP TRIGGER refuse";
        ds->ExecuteSQL(sql.c_str(), nullptr, nullptr);
    };
    setRefusal(true);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    op->startEditing(started);
    // A delete that would be written before the refused update: the
    // transaction takes it back too.
    featureOf(fc.get(), *std::next(idsOf(fc.get()).begin()))->deleteFeature();
    auto f = featureOf(fc.get(), first);
    f->setValue(f->fields()->find("NAME"), std::string("Refused"));
    f->store();
    EXPECT_EQ(op->saveEdits(), S_FALSE);
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    // The message names the file and what the source refused.
    EXPECT_NE(why->text().find(fixture.path), std::string::npos) << why->text();
    EXPECT_NE(why->text().find("refused"), std::string::npos) << why->text();
    EXPECT_EQ(op->pendingEdits(), 2);
    EXPECT_EQ(nameOf(fc.get(), first), "Refused");
    auto reread = openFeatureClass(fixture.path, fixture.name);
    EXPECT_EQ(nameOf(reread.get(), first), oldName);
    EXPECT_EQ(reread->featureCount(nullptr), n);
    reread = nullptr;
    setRefusal(false);
    EXPECT_EQ(op->saveEdits(), S_OK);
    EXPECT_EQ(nameOf(openFeatureClass(fixture.path, fixture.name).get(), first), "Refused");
}

TEST(EditSession, ReadOnlySourcesOfferNoEditing)
{
    // A format the engine only reads.
    const std::string path = kv::test::scratchDir() + "/points.txt";
    std::ofstream(path) << "x,y,name\n1,2,a\n";
    auto fc = openFeatureClass(path, "");
    auto support = fc.query<ILayerEditSupport>();
    EXPECT_FALSE(support && support->supportsEditing());
    if (auto op = fc.query<IEditOperation>()) {
        bool started = true;
        op->startEditing(started);
        EXPECT_FALSE(started);
    }
}

TEST(EditSession, StandaloneTableAddsAndDeletesRowsInItsSession)
{
    const auto fixture = kv::test::writeFormatFixture("dbase", kv::test::scratchDir());
    auto table = openFeatureClass(fixture.path, fixture.name);
    ASSERT_TRUE(table.query<IEditableDataset>());
    auto session = kv::com::make<WorkspaceEdit>();
    ASSERT_TRUE(session->startEditing(table.get()));
    ITable* rows = session.get();
    const int32_t n = rows->rowCount();
    rows->row(0)->deleteRow();
    auto added = session->createTableRow();
    const int32_t name = added->fields()->find("name_long");
    ASSERT_GE(name, 0);
    added->setValue(name, std::string("Atlantis"));
    added->store();
    EXPECT_TRUE(session->hasEdits());
    EXPECT_EQ(rows->rowCount(), n);
    EXPECT_EQ(toText(rows->row(n - 1)->value(name)), "Atlantis");
    // Nothing in the file yet; ending without saving drops it all.
    EXPECT_EQ(openFeatureClass(fixture.path, fixture.name)->featureCount(nullptr), n);
    session->endEditing();
    EXPECT_EQ(table->featureCount(nullptr), n);
    EXPECT_NE(toText(table.query<ITable>()->row(n - 1)->value(name)), "Atlantis");

    ASSERT_TRUE(session->startEditing(table.get()));
    rows->row(0)->deleteRow();
    rows->row(0)->deleteRow();
    added = session->createTableRow();
    added->setValue(name, std::string("Atlantis"));
    added->store();
    ASSERT_EQ(session->saveEdits(), S_OK);
    EXPECT_FALSE(session->hasEdits());
    auto reread = openFeatureClass(fixture.path, fixture.name).query<ITable>();
    EXPECT_EQ(reread->rowCount(), n - 1);
    EXPECT_EQ(toText(reread->row(n - 2)->value(name)), "Atlantis");
}

TEST(EditSession, OnlyWritableDataOffersRowsAndFields)
{
    const std::string path = kv::test::scratchDir() + "/plain.txt";
    std::ofstream(path) << "x,y,name\n1,2,a\n";
    auto readOnly = openFeatureClass(path, "");
    EXPECT_FALSE(readOnly.query<IEditableDataset>());
    EXPECT_FALSE(readOnly.query<IFieldsAlter>());
    EXPECT_FALSE(kv::com::make<WorkspaceEdit>()->startEditing(readOnly.get()));
}

TEST(EditSession, DiscardReturnsToTheSessionsVersion)
{
    const auto fixture = kv::test::writeFormatFixture("shapefile", kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    bool started = false;
    fc.query<IEditOperation>()->startEditing(started);
    const int32_t first = *idsOf(fc.get()).begin();
    auto f = featureOf(fc.get(), first);
    const int32_t name = f->fields()->find("NAME");
    f->setValue(name, std::string("Kept"));
    f->store();
    f->setValue(name, std::string("Dropped"));
    f->discard();
    EXPECT_EQ(toText(f->value(name)), "Kept");
    f->deleteFeature();
    EXPECT_THROW(f->store(), kv::com::ComError);
    EXPECT_EQ(nameOf(fc.get(), first), "<none>");
}

TEST_P(Formats, AFeatureWhoseInsertWasUndoneCannotComeBackUnseen)
{
    // A tool may still hold a feature whose insert the user took back: a
    // later store or delete of it must not leave an edit the file cannot
    // take, which would make every later save fail.
    const auto fixture = kv::test::writeFormatFixture(GetParam(), kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    const int32_t n = fc->featureCount(nullptr);
    auto created = fc.query<IFeatureFactory>()->createFeature();
    created->setGeometry(featureOf(fc.get(), *idsOf(fc.get()).begin())->geometry().get());
    created->setValue(created->fields()->find("NAME"), std::string("Undone"));
    created->store();
    const int32_t id = created->oid();
    auto held = featureOf(fc.get(), id);
    ASSERT_TRUE(held);
    op->undo(1);

    held->setValue(held->fields()->find("NAME"), std::string("Again"));
    EXPECT_THROW(held->store(), kv::com::ComError);
    held->deleteFeature();
    EXPECT_EQ(nameOf(fc.get(), id), "<none>");
    EXPECT_EQ(fc->featureCount(nullptr), n);
    EXPECT_EQ(op->pendingEdits(), 0);

    // The session still saves its real edits.
    auto f = featureOf(fc.get(), *idsOf(fc.get()).begin());
    f->setValue(f->fields()->find("NAME"), std::string("Saved"));
    f->store();
    EXPECT_EQ(op->saveEdits(), S_OK) << (kv::com::takeErrorInfo() ? "failed" : "");
    EXPECT_EQ(openFeatureClass(fixture.path, fixture.name)->featureCount(nullptr), n);
}

TEST_P(Formats, FieldsChangedUnderAnUndoneEditLeaveNoStaleFeatureToRedo)
{
    // Fields may change while the session holds no edits, yet an undone
    // edit could still be redone: its feature, read with the old fields,
    // must not come back with its values under other fields.
    const auto fixture = kv::test::writeFormatFixture(GetParam(), kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    const int32_t first = *idsOf(fc.get()).begin();
    const std::string oldName = nameOf(fc.get(), first);
    auto f = featureOf(fc.get(), first);
    const int32_t nameAt = f->fields()->find("NAME");
    ASSERT_GT(nameAt, 0);
    f->setValue(nameAt, std::string("Redone"));
    f->store();
    op->undo(1);
    ASSERT_EQ(fc.query<IFieldsAlter>()->deleteField(int64_t(0)), S_OK);
    op->redo(1);
    const std::string name = nameOf(fc.get(), first);
    EXPECT_TRUE(name == "Redone" || name == oldName) << name;
    EXPECT_EQ(op->saveEdits(), S_OK);
    EXPECT_EQ(nameOf(openFeatureClass(fixture.path, fixture.name).get(), first), name);
}

TEST(EditSession, AFolderOfDataRefusingAWriteKeepsEveryFileAsItWas)
{
    // A file geodatabase is a folder without transactions: a write refused
    // part way (a row another program took away meanwhile) must leave the
    // folder whole, and the session able to save once the refused edit is
    // taken back.
    const auto fixture = kv::test::writeFormatFixture("filegdb", kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    const int32_t n = fc->featureCount(nullptr);
    const auto ids = idsOf(fc.get());
    ASSERT_GE(ids.size(), 2u);
    const int32_t first = *ids.begin(), second = *std::next(ids.begin());
    const std::string oldName = nameOf(fc.get(), first);
    featureOf(fc.get(), first)->deleteFeature();
    // A shape of another kind is refused as it is set, before anything is kept.
    auto created = fc.query<IFeatureFactory>()->createFeature();
    EXPECT_THROW(created->setGeometry(makePoint(-80, 35).get()), kv::com::ComError);
    auto changed = featureOf(fc.get(), second);
    changed->setValue(changed->fields()->find("NAME"), std::string("Changed"));
    changed->store();
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(fixture.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        ASSERT_EQ(ds->GetLayerByName(fixture.name.c_str())->DeleteFeature(second), OGRERR_NONE);
    }
    EXPECT_EQ(op->saveEdits(), S_FALSE);
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find(fixture.path), std::string::npos) << why->text();
    {
        auto reread = openFeatureClass(fixture.path, fixture.name);
        EXPECT_EQ(reread->featureCount(nullptr), n - 1) << "only the other program's deletion";
        EXPECT_EQ(nameOf(reread.get(), first), oldName);
    }
    EXPECT_EQ(op->pendingEdits(), 2);
    op->undo(1);
    EXPECT_EQ(op->saveEdits(), S_OK) << (kv::com::takeErrorInfo() ? "failed" : "");
    auto reread = openFeatureClass(fixture.path, fixture.name);
    EXPECT_EQ(reread->featureCount(nullptr), n - 2);
    EXPECT_EQ(nameOf(reread.get(), first), "<none>");
    // No staging folder stays beside the data.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(fixture.path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".kvsave", 0), std::string::npos) << entry.path();
}

TEST(EditSession, AShapefileWithASpatialIndexFindsEveryFeatureByPlaceAfterAPackingSave)
{
    // Deleted records are packed away on save and the rest renumbered: the
    // spatial index, which names records by number, must follow.
    const auto fixture = kv::test::writeFormatFixture("shapefile", kv::test::scratchDir());
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(fixture.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        ds->ExecuteSQL(("CREATE SPATIAL INDEX ON " + std::string(ds->GetLayer(0)->GetName())).c_str(), nullptr, nullptr);
    }
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    const auto ids = idsOf(fc.get());
    const int32_t n = static_cast<int32_t>(ids.size());
    for (int32_t id : {*ids.begin(), *std::next(ids.begin(), 10)}) featureOf(fc.get(), id)->deleteFeature();
    ASSERT_EQ(op->saveEdits(), S_OK);
    auto reread = openFeatureClass(fixture.path, fixture.name);
    // Each feature is found again through a filter on its own place.
    int32_t found = 0;
    auto cursor = reread->search(nullptr);
    std::vector<ComPtr<IGeometry>> shapes;
    while (auto f = cursor->next()) shapes.push_back(f->geometry());
    ASSERT_EQ(int32_t(shapes.size()), n - 2);
    for (auto& g : shapes) {
        auto filter = kv::com::make<SpatialFilter>();
        filter->setGeometry(g.get());
        filter->setSpatialRelation(kRelationEnvelopeIntersects);
        found += reread->featureCount(filter.get()) > 0;
    }
    EXPECT_EQ(found, n - 2);
}

namespace {

// What the class tells its followers: the features each change touched.
struct ChangesHeard : IFeatureEditObserver {
    std::vector<FeatureChanges> heard;
    void featuresEdited(const std::vector<int32_t>&) override {}
    void featuresChanged(const FeatureChanges& c) override { heard.push_back(c); }
    void featuresRenumbered(const kv::engine::RenumberedIds&, bool) override {}
};

}  // namespace

TEST_P(Formats, FollowersHearWhichFeaturesEachChangeUndoAndRedoTouched)
{
    const auto fixture = kv::test::writeFormatFixture(GetParam(), kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    ChangesHeard follower;
    auto events = fc.query<IFeatureEditEvents>();
    ASSERT_TRUE(events);
    events->addEditObserver(&follower);
    const auto ids = idsOf(fc.get());
    const int32_t first = *ids.begin(), second = *std::next(ids.begin());

    // One operation: a renamed feature, a deleted one, a new one renamed after.
    op->startOperation();
    auto f = featureOf(fc.get(), first);
    f->setValue(f->fields()->find("NAME"), std::string("Renamed"));
    f->store();
    featureOf(fc.get(), second)->deleteFeature();
    auto created = fc.query<IFeatureFactory>()->createFeature();
    created->setGeometry(featureOf(fc.get(), first)->geometry().get());
    created->setValue(created->fields()->find("NAME"), std::string("Added"));
    created->store();
    const int32_t added = created->oid();
    // Changed again in the same operation: still a feature that appeared.
    f = featureOf(fc.get(), added);
    f->setValue(f->fields()->find("NAME"), std::string("Added again"));
    f->store();
    op->stopOperation();
    auto last = [&follower] {
        const FeatureChanges& c = follower.heard.back();
        return std::tuple(c.appeared, c.removed, c.changed, c.all);
    };
    using Ids = std::vector<int32_t>;
    ASSERT_EQ(follower.heard.size(), 1u);
    EXPECT_EQ(last(), std::tuple(Ids{added}, Ids{second}, Ids{first}, false));
    op->undo(1);
    ASSERT_EQ(follower.heard.size(), 2u);
    EXPECT_EQ(last(), std::tuple(Ids{second}, Ids{added}, Ids{first}, false));
    op->redo(1);
    EXPECT_EQ(last(), std::tuple(Ids{added}, Ids{second}, Ids{first}, false));
    // Stopping drops every edit: any feature may be another now.
    op->stopEditing();
    EXPECT_TRUE(follower.heard.back().all);
    events->removeEditObserver(&follower);
}

TEST_P(Formats, ASetOfIdsReadsTheSessionsFeaturesInIdOrder)
{
    const auto fixture = kv::test::writeFormatFixture(GetParam(), kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    ASSERT_EQ(op->startEditing(started), S_OK);
    const auto ids = idsOf(fc.get());
    const int32_t first = *ids.begin(), second = *std::next(ids.begin());
    auto f = featureOf(fc.get(), first);
    f->setValue(f->fields()->find("NAME"), std::string("Renamed"));
    f->store();
    featureOf(fc.get(), second)->deleteFeature();
    auto created = fc.query<IFeatureFactory>()->createFeature();
    created->setValue(created->fields()->find("NAME"), std::string("Added"));
    created->store();
    const int32_t added = created->oid();

    // Every id, one that never was among them, read with the NAME alone,
    // and a second cursor reading in between.
    auto filter = kv::com::make<SpatialFilter>();
    std::vector<int32_t> expected;
    for (int32_t id : ids) {
        filter->addId(id);
        if (id != second) expected.push_back(id);
    }
    filter->addId(added);
    filter->addId(added + 1000);
    expected.push_back(added);
    filter->setSubFields("[NAME]");
    auto cursor = fc->search(filter.get());
    std::vector<int32_t> read;
    std::vector<std::string> names;
    while (auto g = cursor->next()) {
        read.push_back(g->oid());
        names.push_back(toText(g->valueByName("NAME")));
        // Another reader in between takes the class's layer for a while.
        if (read.size() == 3) EXPECT_NE(nameOf(fc.get(), *std::next(ids.begin(), 5)), "<none>");
    }
    EXPECT_EQ(read, expected);
    ASSERT_EQ(names.size(), expected.size());
    EXPECT_EQ(names.front(), "Renamed");
    EXPECT_EQ(names.back(), "Added");
    for (size_t i = 1; i + 1 < expected.size(); ++i) EXPECT_EQ(names[i], nameOf(fc.get(), expected[i])) << expected[i];
    op->stopEditing();
}

namespace {

// The feature with fid as GDAL reads it from the file on its own.
OGRFeatureUniquePtr storedFeature(const std::string& path, int64_t fid)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = ds ? ds->GetLayer(0) : nullptr;
    return OGRFeatureUniquePtr(layer ? layer->GetFeature(fid) : nullptr);
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Another program reading the file while a save writes it: the save gives
// up after the program's limit for a lock (a second), not after the five
// seconds a library on the connection sets, and keeps the session's edits;
// the next save, once the reader is gone, writes them (before, the refused
// commit left SQLite's transaction open and every later save failed).
TEST(EditSession, ASaveMeetingAnotherReaderGivesUpAfterTheProgramsLockLimit)
{
    const auto fixture = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto op = fc.query<IEditOperation>();
    bool started = false;
    op->startEditing(started);
    const auto ids = idsOf(fc.get());
    const int32_t first = *ids.begin(), second = *std::next(ids.begin());
    auto f = featureOf(fc.get(), first);
    f->setValue(f->fields()->find("NAME"), std::string("Waited"));
    f->store();
    featureOf(fc.get(), second)->deleteFeature();
    auto created = fc.query<IFeatureFactory>()->createFeature();
    created->setGeometry(f->geometry().get());
    created->setValue(created->fields()->find("NAME"), std::string("Added"));
    created->store();
    GDALDatasetUniquePtr other(GDALDataset::Open(fixture.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_TRUE(other);
    other->GetLayer(0)->ResetReading();
    OGRFeatureUniquePtr held(other->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(held);
    HRESULT saved = S_OK;
    const double seconds = secondsOf([&] { saved = op->saveEdits(); });
    EXPECT_EQ(saved, S_FALSE);
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find(fixture.path), std::string::npos) << why->text();
    // Two waits of the program's limit (the commit, and GDAL's bookkeeping
    // as the refused connection closes), less than one of the library's.
    EXPECT_LT(seconds, 4.5) << why->text();
    EXPECT_EQ(op->pendingEdits(), 3);
    EXPECT_TRUE(storedFeature(fixture.path, second));
    // Once the other reader lets go the same edits are saved.
    other.reset();
    ASSERT_EQ(op->saveEdits(), S_OK) << [] {
        auto e = kv::com::takeErrorInfo();
        return e ? e->text() : std::string();
    }();
    EXPECT_STREQ(storedFeature(fixture.path, first)->GetFieldAsString("NAME"), "Waited");
    EXPECT_FALSE(storedFeature(fixture.path, second));
    // The count the file keeps agrees with its rows.
    GDALDatasetUniquePtr ds(GDALDataset::Open(fixture.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    EXPECT_EQ(ds->GetLayer(0)->GetFeatureCount(FALSE), int64_t(ids.size()));
    OGRLayer* rows = ds->ExecuteSQL(("SELECT COUNT(*) FROM \"" + fixture.name + "\"").c_str(), nullptr, nullptr);
    ASSERT_TRUE(rows);
    OGRFeatureUniquePtr counted(rows->GetNextFeature());
    EXPECT_EQ(counted->GetFieldAsInteger64(0), int64_t(ids.size()));
    ds->ReleaseResultSet(rows);
}
