// Feature classes, features and cursors of the component library on
// geodatabases written here with the OGR API (as another program would make
// them), read back with OGR to see what reached the files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "filegdb/component/GdbWorkspace.h"
#include "filegdb/component/GdbWorkspaceObject.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

using namespace kv::filegdb;
using kv::com::ComPtr;
using kv::engine::FieldValue;

namespace {

// A geodatabase with the point class "towns" (NAME text, POP integer, AREA
// double, three rows) and the table "notes" (TEXT), made through OGR.
struct ClassFixture : ::testing::Test {
    // The directory is removed with the fixture, so a test starts from files that no other test
    // has touched.
    QTemporaryDir dir;
    std::string folder;

    // Runs before each test and leaves the geodatabase closed on disk, so the library under test
    // opens files that are complete.
    void SetUp() override
    {
        folder = dir.filePath("towns.gdb").toStdString();
        GDALAllRegister();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(folder.c_str(), 0, 0, 0,
                                                                                         GDT_Unknown, nullptr);
        ASSERT_TRUE(ds);
        OGRSpatialReference srs;
        srs.importFromEPSG(4326);
        OGRLayer* towns = ds->CreateLayer("towns", &srs, wkbPoint, nullptr);
        OGRFieldDefn name("NAME", OFTString), pop("POP", OFTInteger), area("AREA", OFTReal);
        // The tests of text length rely on this width of 20 characters.
        name.SetWidth(20);
        towns->CreateField(&name);
        towns->CreateField(&pop);
        towns->CreateField(&area);
        const char* names[] = {"Alpha", "Beta", "Gamma"};
        // The rows get identifiers 1, 2, 3 with POP 100, 200, 300, AREA 1.5, 3, 4.5 and points
        // (10, 50), (11, 51), (12, 52). The expected values in the tests come from these.
        for (int i = 0; i < 3; ++i) {
            OGRFeature f(towns->GetLayerDefn());
            f.SetField("NAME", names[i]);
            f.SetField("POP", 100 * (i + 1));
            f.SetField("AREA", 1.5 * (i + 1));
            // The feature takes ownership of the point, so it is not deleted here.
            f.SetGeometryDirectly(new OGRPoint(10.0 + i, 50.0 + i));
            ASSERT_EQ(towns->CreateFeature(&f), OGRERR_NONE);
        }
        OGRLayer* notes = ds->CreateLayer("notes", nullptr, wkbNone, nullptr);
        OGRFieldDefn text("TEXT", OFTString);
        notes->CreateField(&text);
        OGRFeature n(notes->GetLayerDefn());
        n.SetField("TEXT", "first");
        ASSERT_EQ(notes->CreateFeature(&n), OGRERR_NONE);
        // Closing the dataset writes out what OGR still holds in memory and frees the files for
        // the library.
        GDALClose(ds);
    }

    // Gives a new class object at each call, so two calls for one name give two independent
    // readers of the same table. A class that is not there makes open throw.
    ComPtr<GdbFeatureClass> openClass(const std::string& name)
    {
        auto fc = kv::com::make<GdbFeatureClass>();
        fc->open(folder, name);
        return fc;
    }

    // What OGR reads from the files: field `field` of every row by identifier.
    std::map<int64_t, std::string> stored(const char* layer, const char* field)
    {
        std::map<int64_t, std::string> out;
        // The dataset is opened afresh for each call and closed at return. The result is therefore
        // what has reached the files, without the unsaved changes of an edit session.
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        for (auto& f : *ds->GetLayerByName(layer)) out[f->GetFID()] = f->GetFieldAsString(field);
        return out;
    }
};

// Gives the position of the field, as value and setValue expect it.
int32_t field(IFeatureClass* fc, const char* name) { return fc->fields()->find(name); }

}  // namespace

TEST_F(ClassFixture, ClassOpensWithItsFieldsKindExtentAndRowsInTableOrder)
{
    auto fc = openClass("towns");
    EXPECT_EQ(fc->geometryKind(), kGeometryPoint);
    EXPECT_EQ(fc->typeText(), "FileGDB Feature Class (Point)");
    auto fields = fc->fields();
    ASSERT_EQ(fields->count(), 3);
    EXPECT_EQ(fields->field(0)->name(), "NAME");
    // The field is called POP, so the lookup does not depend on case.
    EXPECT_EQ(fields->find("pop"), 1);
    // The identifier is not among the three counted fields; it is reached by the position -2.
    EXPECT_EQ(fields->field(-2)->type(), kv::engine::kObjectIdFieldType);
    auto env = fc->extent(nullptr);
    ASSERT_TRUE(env);
    EXPECT_DOUBLE_EQ(env->xMin(), 10.0);
    EXPECT_DOUBLE_EQ(env->yMax(), 52.0);
    ASSERT_TRUE(fc->spatialReference());
    EXPECT_EQ(fc->spatialReference()->code(), 4326);

    auto cursor = fc->search(nullptr);
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    while (auto f = cursor->next()) {
        names.push_back(std::get<std::string>(f->value(0)));
        ids.push_back(f->oid());
        auto g = f->geometry();
        ASSERT_TRUE(g);
        // The identifier has just been added, so the size is 1 for the first row and the expected
        // x is 10.
        EXPECT_DOUBLE_EQ(g->envelope()->xMin(), 9.0 + double(ids.size()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(fc->featureCount(nullptr), 3);
    // Rows by position, out of order, do not disturb each other.
    EXPECT_EQ(std::get<int64_t>(fc->row(2)->value(1)), 300);
    EXPECT_EQ(std::get<int64_t>(fc->row(0)->value(1)), 100);
    // A position outside the rows gives null and does not throw, on either side of the range.
    EXPECT_FALSE(fc->row(3));
    EXPECT_FALSE(fc->row(-1));

    auto table = openClass("notes");
    EXPECT_EQ(table->geometryKind(), kGeometryNone);
    EXPECT_EQ(table->typeText(), "FileGDB Table");
    EXPECT_EQ(table->rowCount(), 1);
    // A table row can still be asked for the feature interface; it then has no geometry to give.
    EXPECT_FALSE(table->row(0).query<IFeature>()->geometry());
}

TEST_F(ClassFixture, CursorReusesTheFeatureOnlyWhenTheCallerLetItGo)
{
    auto fc = openClass("towns");
    auto cursor = fc->search(nullptr);
    // The returned pointer is temporary and lets go of the feature at the end of the statement.
    // The raw address is kept for comparison and is not dereferenced.
    IFeature* first = cursor->next().get();  // released at once
    auto second = cursor->next();
    EXPECT_EQ(second.get(), first);
    // A caller that still holds a feature must not see it change under its hands, so the cursor
    // has to make another one here. The values checked next would both be Gamma otherwise.
    auto third = cursor->next();  // the second is still held
    EXPECT_NE(third.get(), second.get());
    EXPECT_EQ(std::get<std::string>(second->value(0)), "Beta");
    EXPECT_EQ(std::get<std::string>(third->value(0)), "Gamma");
    EXPECT_FALSE(cursor->next());
}

TEST_F(ClassFixture, TwoCursorsOnOneClassReadIndependently)
{
    auto fc = openClass("towns");
    // The cursors advance in turns. If they shared one position in the table, the second would
    // start at row 2 instead of row 1.
    auto a = fc->search(nullptr), b = fc->search(nullptr);
    EXPECT_EQ(a->next()->oid(), 1);
    EXPECT_EQ(b->next()->oid(), 1);
    EXPECT_EQ(a->next()->oid(), 2);
    EXPECT_EQ(b->next()->oid(), 2);
    EXPECT_EQ(fc->row(0)->id(), 1);  // a random read between them
    EXPECT_EQ(a->next()->oid(), 3);
    EXPECT_EQ(b->next()->oid(), 3);
}

TEST_F(ClassFixture, FilterOfIdentifiersAndFilterOfAClauseSelectRows)
{
    auto fc = openClass("towns");
    auto byIds = kv::com::make<kv::engine::SpatialFilter>();
    // The identifiers are added as 3, 1 and come back as 1, 3: the rows follow the table, not the
    // order in the filter.
    byIds->addId(3);
    byIds->addId(1);
    auto cursor = fc->search(byIds.get());
    EXPECT_EQ(cursor->next()->oid(), 1);
    EXPECT_EQ(cursor->next()->oid(), 3);
    EXPECT_FALSE(cursor->next());
    auto byClause = kv::com::make<kv::engine::SpatialFilter>();
    byClause->setWhereClause("POP > 150");
    // POP is 200 and 300 in the second and third rows, so two pass.
    EXPECT_EQ(fc->featureCount(byClause.get()), 2);
}

TEST_F(ClassFixture, AFeatureReadWithSomeFieldsKeepsTheOthersWhenStored)
{
    auto fc = openClass("towns");
    auto some = kv::com::make<kv::engine::SpatialFilter>();
    // The cursor reads NAME alone, so the feature it gives does not carry the stored POP and AREA.
    some->setSubFields("NAME");
    auto cursor = fc->search(some.get());
    auto first = cursor->next();
    ASSERT_TRUE(first);
    const int32_t name = field(fc.get(), "NAME"), pop = field(fc.get(), "POP");
    // While that cursor is open, rows fetched by identifier come whole.
    EXPECT_EQ(std::get<int64_t>(fc->row(1)->value(pop)), 200);
    first->setValue(name, std::string("Alpha changed"));
    // Storing must not write the unread fields as null. The files are checked for POP 100 and AREA
    // 1.5, the values the feature was never given.
    first->store();
    EXPECT_EQ(stored("towns", "NAME").at(1), "Alpha changed");
    EXPECT_EQ(stored("towns", "POP").at(1), "100");
    EXPECT_EQ(stored("towns", "AREA").at(1), "1.5");
}

TEST_F(ClassFixture, TwoClassesOfOneTableNeitherMoveNorThinEachOthersRows)
{
    // Two layers of one class, as a document may hold them.
    auto a = openClass("towns"), b = openClass("towns");
    const int32_t name = field(a.get(), "NAME"), pop = field(a.get(), "POP");
    auto some = kv::com::make<kv::engine::SpatialFilter>();
    some->setSubFields("NAME");
    // This cursor reads just NAME, while the other class counts, searches and fetches rows between
    // its steps. It must still come to rows 2 and 3 in turn, and the other class must still get
    // POP.
    auto first = a->search(some.get());
    EXPECT_EQ(first->next()->oid(), 1);
    EXPECT_EQ(b->featureCount(nullptr), 3);
    auto second = b->search(nullptr);
    EXPECT_EQ(second->next()->oid(), 1);
    EXPECT_EQ(first->next()->oid(), 2);
    EXPECT_EQ(second->next()->oid(), 2);
    EXPECT_EQ(std::get<int64_t>(b->row(2)->value(pop)), 300);
    // A row the second class changes keeps the fields the first one's cursor leaves unread.
    auto f = b->row(0).query<IFeature>();
    f->setValue(name, std::string("Alpha changed"));
    f->store();
    EXPECT_EQ(first->next()->oid(), 3);
    EXPECT_EQ(stored("towns", "POP").at(1), "100");
    EXPECT_EQ(stored("towns", "NAME").at(1), "Alpha changed");
}

TEST_F(ClassFixture, ALongRunOfWritesOutsideASessionReachesTheFilesByFlushOrTheNextSearch)
{
    auto fc = openClass("towns");
    const int32_t name = field(fc.get(), "NAME");
    std::unique_ptr<Geodatabase> other;
    std::unique_ptr<GdbTable> theirs;
    // A second handle on the same table, opened through the lower API, stands for another program.
    // Whether it gets the write lock shows if the class is holding the table at that moment.
    ASSERT_EQ(Geodatabase::open(folder, other), kGdbOk);
    ASSERT_EQ(other->openTable("\\towns", theirs), kGdbOk);
    // Makes and stores one feature outside an edit session, which is a write straight to the
    // table.
    const auto add = [&](const char* n) {
        auto f = fc->newFeature();
        f->setValue(name, std::string(n));
        f->setGeometry(kv::engine::makePoint(20, 60).get());
        f->store();
    };
    // A single store is in the files at once, and the table free for others.
    add("Delta");
    EXPECT_EQ(stored("towns", "NAME").at(4), "Delta");
    // The lock is taken to see that it is free, and given back at once so that the class can go on
    // writing.
    EXPECT_EQ(theirs->setWriteLock(), kGdbOk);
    theirs->freeWriteLock();
    // Further in a run the table is held between syncs; flush ends the run.
    add("Epsilon");
    auto changed = fc->row(0).query<IFeature>();
    changed->setValue(name, std::string("Alpha changed"));
    changed->store();
    // The run has now gone on past its first write, so the class keeps the lock between writes and
    // the other handle is turned away.
    EXPECT_EQ(theirs->setWriteLock(), kGdbLockConflict);
    fc->flush();
    EXPECT_EQ(theirs->setWriteLock(), kGdbOk);
    theirs->freeWriteLock();
    auto names = stored("towns", "NAME");
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(names.at(1), "Alpha changed");
    EXPECT_EQ(names.at(5), "Epsilon");
    // A caller that never flushes lets go when it reads again.
    fc->flush();
    add("Zeta");
    add("Eta");
    // A delete belongs to the run just like the inserts before it.
    fc->row(1).query<IFeature>()->deleteFeature();
    EXPECT_EQ(theirs->setWriteLock(), kGdbLockConflict);
    // Starting a search ends the run of writes; the lock is free as soon as the cursor exists,
    // before a row has been read from it.
    auto cursor = fc->search(nullptr);
    EXPECT_EQ(theirs->setWriteLock(), kGdbOk);
    names = stored("towns", "NAME");
    EXPECT_EQ(names.count(2), 0u);
    // Five rows before, two added and one deleted leave six.
    EXPECT_EQ(names.size(), 6u);
}

TEST_F(ClassFixture, RowsByPositionFollowWritesMadeThroughAnotherClassOfTheTable)
{
    auto shown = openClass("towns"), written = openClass("towns");
    const int32_t name = field(shown.get(), "NAME");
    // Reading by position first matters: a class that had not yet looked up its positions would
    // have nothing stale to show afterwards.
    EXPECT_EQ(shown->row(2)->id(), 3);  // its positions are known now
    auto f = written->newFeature();
    f->setValue(name, std::string("Delta"));
    f->setGeometry(kv::engine::makePoint(20, 60).get());
    f->store();
    written->row(0).query<IFeature>()->deleteFeature();
    // Ends the other class's run, so its insert and its delete are both in the files before the
    // first class reads again.
    written->flush();
    EXPECT_EQ(shown->featureCount(nullptr), 3);
    ASSERT_TRUE(shown->row(0));
    // With identifier 1 gone and 4 added, the positions 0, 1, 2 stand for the identifiers 2, 3, 4,
    // and position 3 is past the end as before.
    EXPECT_EQ(shown->row(0)->id(), 2);
    ASSERT_TRUE(shown->row(2));
    EXPECT_EQ(std::get<std::string>(shown->row(2)->value(name)), "Delta");
    EXPECT_FALSE(shown->row(3));
}

TEST_F(ClassFixture, AClassOpenedAgainOnAnotherGeodatabaseReadsThatOne)
{
    const std::string second = dir.filePath("second.gdb").toStdString();
    {
        // The workspace goes out of scope before the new geodatabase is opened through the class.
        GdbWorkspace ws;
        ASSERT_TRUE(ws.create(second));
        ASSERT_EQ(ws.createClass("memos", "", 0, {{"TEXT", 8, 20}}, {}, nullptr), kGdbOk);
    }
    auto fc = openClass("towns");
    EXPECT_EQ(fc->row(0)->id(), 1);
    // The same object is opened a second time, with rows of the first table already read. Kind,
    // row count and path must all come from the new one.
    fc->open(second, "memos");
    EXPECT_EQ(fc->geometryKind(), kGeometryNone);
    EXPECT_EQ(fc->rowCount(), 0);
    EXPECT_EQ(fc->path(), second);
}

TEST_F(ClassFixture, EditSessionKeepsChangesUntilSavedAndSaveWritesThemToTheFiles)
{
    auto fc = openClass("towns");
    bool started = false;
    // The result code and the flag are checked apart: the call may succeed and still report
    // through the flag whether a session has begun.
    ASSERT_EQ(fc->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    const int32_t name = field(fc.get(), "NAME");
    {
        auto f = fc->row(1).query<IFeature>();
        f->setValue(name, std::string("Beta changed"));
        // The operation makes the store one step of the session. The stores and the delete further
        // down are made without one and count as steps of their own.
        fc->startOperation();
        f->store();
        fc->stopOperation();
    }
    // The session shows the change, the files do not have it yet.
    EXPECT_EQ(std::get<std::string>(fc->row(1)->value(name)), "Beta changed");
    // Read through a fresh OGR dataset, which knows nothing of the session and so still sees the
    // old name.
    EXPECT_EQ(stored("towns", "NAME")[2], "Beta");
    // A new feature, stored twice, is one row; a deleted one goes.
    auto added = fc->newFeature();
    added->setValue(name, std::string("Delta"));
    added->setGeometry(kv::engine::makePoint(20, 60).get());
    added->store();
    added->setValue(field(fc.get(), "POP"), int64_t(7));
    // The second store of the same feature must change the row that the first one made, not add
    // another.
    added->store();
    fc->row(0).query<IFeature>()->deleteFeature();
    EXPECT_EQ(fc->featureCount(nullptr), 3);
    // One operation for Beta, two stores of the new feature and one delete make four steps, even
    // though the row count is 3 + 1 - 1 = 3.
    EXPECT_EQ(fc->pendingEdits(), 4);

    ASSERT_EQ(fc->saveEdits(), S_OK);
    const auto names = stored("towns", "NAME");
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names.count(1), 0u);
    EXPECT_EQ(names.at(2), "Beta changed");
    EXPECT_EQ(names.at(3), "Gamma");
    ASSERT_EQ(names.count(4), 1u);
    // The new row has identifier 4. Identifier 1 stays unused after its row was deleted.
    EXPECT_EQ(names.at(4), "Delta");
    EXPECT_EQ(stored("towns", "POP").at(4), "7");
    // The session goes on under its lock: another program cannot start editing.
    {
        std::unique_ptr<Geodatabase> other;
        std::unique_ptr<GdbTable> theirs;
        ASSERT_EQ(Geodatabase::open(folder, other), kGdbOk);
        ASSERT_EQ(other->openTable("\\towns", theirs), kGdbOk);
        // Saving does not end the session, so the lock is still held after it and the other handle
        // cannot take it.
        EXPECT_EQ(theirs->setWriteLock(), kGdbLockConflict);
    }
    EXPECT_EQ(fc->stopEditing(), S_OK);
}

TEST_F(ClassFixture, ASaveThatFailsPartWayLeavesTheFilesAndTheClassAsTheyWere)
{
    auto fc = openClass("towns");
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    const int32_t name = field(fc.get(), "NAME");
    // Two rows are changed, so the save has one it could write and one that will be missing by
    // then.
    for (int32_t position : {0, 1}) {
        auto f = fc->row(position).query<IFeature>();
        f->setValue(name, std::string("changed"));
        f->store();
    }
    {
        // Another program takes away the second row meanwhile.
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        // Row 2 goes from the files behind the session's back. The change to it has no row to go
        // to at save time.
        ASSERT_EQ(ds->GetLayerByName("towns")->DeleteFeature(2), OGRERR_NONE);
    }
    // Clears what an earlier call may have left, so the error taken below is the one the save
    // reports.
    kv::com::clearErrorInfo();
    // The failure is told by S_FALSE, with the reason in the error info. S_FALSE counts as success
    // for the SUCCEEDED macro, so callers must compare with S_OK.
    EXPECT_EQ(fc->saveEdits(), S_FALSE);
    const auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(std::string(why->what()).find("row 2"), std::string::npos) << why->what();
    // Nothing of the save reached the files; the class still reads them.
    const auto names = stored("towns", "NAME");
    // The change to row 1 could have been written, yet it must not be: the save is all or nothing.
    EXPECT_EQ(names.at(1), "Alpha");
    EXPECT_EQ(names.count(2), 0u);
    auto cursor = fc->search(nullptr);
    int rows = 0;
    while (auto f = cursor->next()) ++rows;
    // Three rows less the one that was deleted. The class can still read after the failed save.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(fc->stopEditing(), S_OK);
    // Stopping drops the changes that were not saved, so the class shows the stored name again.
    EXPECT_EQ(std::get<std::string>(fc->row(0)->value(name)), "Alpha");
}

TEST_F(ClassFixture, UndoRedoAndStoppingWithoutSavingLeaveTheFilesAlone)
{
    auto fc = openClass("towns");
    bool started = false;
    fc->startEditing(started);
    ASSERT_TRUE(started);
    const int32_t pop = field(fc.get(), "POP");
    auto f = fc->row(2).query<IFeature>();
    f->setValue(pop, int64_t(999));
    f->store();
    EXPECT_EQ(std::get<int64_t>(fc->row(2)->value(pop)), 999);
    // Undo takes back the one store of the session, and the row reads 300 again; redo brings 999
    // back. The files hold 300 throughout.
    fc->undo(1);
    EXPECT_EQ(std::get<int64_t>(fc->row(2)->value(pop)), 300);
    fc->redo(1);
    EXPECT_EQ(std::get<int64_t>(fc->row(2)->value(pop)), 999);
    // Stopping without a save gives up the redone change as well, in the class as in the files.
    EXPECT_EQ(fc->stopEditing(), S_OK);
    EXPECT_EQ(std::get<int64_t>(fc->row(2)->value(pop)), 300);
    EXPECT_EQ(stored("towns", "POP").at(3), "300");
}

TEST_F(ClassFixture, ValuesAFieldCannotTakeAreRefusedWithoutChangingTheFeature)
{
    auto fc = openClass("towns");
    auto f = fc->row(0).query<IFeature>();
    // The values fail for different reasons: text that is no number, a fraction, a number above
    // 2147483647, the largest 32-bit integer, and 21 characters for a field of 20.
    struct Case {
        const char* field;
        FieldValue value;
    } const cases[] = {
        {"POP", std::string("many")},             // not a number
        {"POP", 1.5},                             // not whole
        {"POP", int64_t(5000000000)},             // beyond the integer
        {"NAME", std::string(21, 'x')},           // longer than the field
    };
    for (const auto& c : cases) {
        // The refusal comes when the value is set, not at store, so the caller learns at once
        // which field was wrong.
        EXPECT_THROW(f->setValue(field(fc.get(), c.field), c.value), kv::com::ComError) << c.field;
    }
    // The same feature went through all the refused calls; its first values must still be there,
    // not cut or rounded versions.
    EXPECT_EQ(std::get<int64_t>(f->value(field(fc.get(), "POP"))), 100);
    EXPECT_EQ(std::get<std::string>(f->value(field(fc.get(), "NAME"))), "Alpha");
}

TEST_F(ClassFixture, TextFitsAFieldByItsCharactersNotItsBytes)
{
    auto fc = openClass("towns");
    const int32_t name = field(fc.get(), "NAME");  // 20 characters wide
    std::string twenty;
    // Twenty such letters are 40 bytes. A check that counted bytes would refuse this text, which
    // exactly fills the field.
    for (int i = 0; i < 20; ++i) twenty += "\u011f";  // two bytes each in UTF-8
    auto f = fc->row(0).query<IFeature>();
    ASSERT_NO_THROW(f->setValue(name, twenty));
    f->store();
    EXPECT_EQ(stored("towns", "NAME").at(1), twenty);
    // One more character makes 21, which is refused, and the feature keeps the text it had.
    EXPECT_THROW(f->setValue(name, twenty + "x"), kv::com::ComError);
    EXPECT_EQ(std::get<std::string>(f->value(name)), twenty);
}

TEST_F(ClassFixture, WorkspaceListsOpensAndRefusesToDeleteAFeatureDataset)
{
    auto ws = kv::com::make<GdbWorkspaceObject>();
    // Opening a workspace fails with false and a reason in lastError, unlike openClass on the
    // fixture's class object, where open throws.
    EXPECT_FALSE(ws->open(dir.filePath("missing.gdb").toStdString()));
    EXPECT_NE(ws->lastError().find("missing.gdb"), std::string::npos);
    ASSERT_TRUE(ws->open(folder));
    auto names = ws->names();
    // Sorted first, so the test does not depend on the order in which the workspace lists its
    // tables.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes", "towns"}));
    EXPECT_EQ(ws->kindOf("towns"), kGeometryPoint);
    EXPECT_FALSE(ws->openClass("nothing"));
    auto fc = kv::com::query<IFeatureClass>(ws->openClass("towns").get());
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc->featureCount(nullptr), 3);

    // A feature dataset, made through the library, cannot be deleted.
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    fields->add(kv::com::make<kv::engine::FieldDefinition>("LABEL", kv::engine::kFieldTypeText, 10));
    // The path names a feature dataset and a class in it. A name may not begin with a digit here,
    // so 1roads is made as _1roads, and the returned object must carry the name that was really
    // given.
    auto made = ws->createClass("transport\\1roads", "", kGeometryLine, fields.get());
    ASSERT_TRUE(made);
    EXPECT_EQ(kv::com::query<IStandaloneTable>(made.get())->name(), "_1roads");
    // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked too.
    // ADD_FAILURE reports the case where nothing is thrown.
    try {
        ws->deleteTable("transport");
        ADD_FAILURE() << "a feature dataset was deleted";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("feature dataset"), std::string::npos);
    }
    // A plain table can be deleted by the same call, so the refusal above concerns the dataset and
    // not deletion as such.
    ws->deleteTable("notes");
    names = ws->names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "notes"), 0);
}

TEST_F(ClassFixture, AClassThatIsNotThereIsReportedByTheLibrarysWordForIt)
{
    // The user reads the library's reason, not a number or another reason.
    auto fc = kv::com::make<GdbFeatureClass>();
    try {
        fc->open(folder, "nothing");
        ADD_FAILURE() << "a class that is not there opened";
    } catch (const kv::com::ComError& e) {
        // The message must name the class and the reason, so a user can tell a missing class from
        // one that is locked or damaged.
        EXPECT_NE(e.text().find("nothing: cannot be opened (ITEM_NOT_FOUND)"), std::string::npos) << e.text();
    }
}

TEST_F(ClassFixture, ATableInUseIsNotDeletedAndTheUserIsToldWhy)
{
    auto ws = kv::com::make<GdbWorkspaceObject>();
    ASSERT_TRUE(ws->open(folder));
    // Holding this pointer is what keeps the table open and makes the deletion below refuse.
    auto notes = ws->openClass("notes");
    ASSERT_TRUE(notes);
    try {
        ws->deleteTable("notes");
        ADD_FAILURE() << "a table in use was deleted";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("notes is open"), std::string::npos) << e.what();
    }
    // Still readable after the refusal.
    EXPECT_EQ(kv::com::query<ITable>(notes.get())->rowCount(), 1);
    // Letting go of the last pointer closes the table. The same deletion then goes through, and
    // the name can no longer be opened.
    notes = nullptr;
    ws->deleteTable("notes");
    EXPECT_FALSE(ws->openClass("notes"));
}

TEST_F(ClassFixture, AClassNamedWithSpacesIsMadeAndHandedBack)
{
    auto ws = kv::com::make<GdbWorkspaceObject>();
    ASSERT_TRUE(ws->open(folder));
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    fields->add(kv::com::make<kv::engine::FieldDefinition>("road name", kv::engine::kFieldTypeText, 10));
    auto made = ws->createClass("main roads", "", kGeometryLine, fields.get());
    ASSERT_TRUE(made);
    auto table = kv::com::query<IStandaloneTable>(made.get());
    const auto names = ws->names();
    // The name is taken from the class that was handed back, since the library may have changed
    // the space. It has to be in the list exactly once, whatever it became.
    EXPECT_EQ(std::count(names.begin(), names.end(), table->name()), 1) << table->name();
}

namespace {
// Notes what the class tells its observers.
struct NotedEdits : IFeatureEditObserver {
    // Notices in the order they came, so a test can tell the one for an insert from the one for
    // its undo.
    std::vector<FeatureChanges> changes;
    // Holds the last notice alone; a second save would overwrite what the first one told.
    kv::engine::RenumberedIds renumbered;
    // Counts operations apart from the changes: undo and redo give a notice of changes too.
    int operations = 0;
    void featuresEdited(const std::vector<int32_t>&) override {}
    void featuresChanged(const FeatureChanges& c) override { changes.push_back(c); }
    void featuresRenumbered(const kv::engine::RenumberedIds& ids, bool) override { renumbered = ids; }
    void editOperationMade() override { ++operations; }
};

// An edit session of `fc` that `noted` follows.
void startFollowed(GdbFeatureClass* fc, NotedEdits& noted)
{
    // The class gets the address of the observer, so the observer has to be removed before it goes
    // out of scope. It is added before the session starts, so it hears of everything in it.
    fc->addEditObserver(&noted);
    bool started = false;
    fc->startEditing(started);
}

// Features named `names` inserted through one feature filled again for each.
void insertNamed(GdbFeatureClass* fc, std::initializer_list<const char*> names)
{
    // The cast picks the interface from which the query starts. The run is left open at the end:
    // the caller closes it with flush, or with a write of another kind.
    auto edit = kv::com::query<IFeatureClassEdit>(static_cast<IFeatureClass*>(fc));
    auto buffer = fc->newFeature();
    for (const char* n : names) {
        buffer->setValue(field(fc, "NAME"), std::string(n));
        // The same feature is filled again for the next name, so insert must take over the values
        // at the time of the call.
        edit->insert(buffer.get());
    }
}
}  // namespace

TEST_F(ClassFixture, ALongRunOfInsertsKeepsEveryRowsValuesAndShapeThroughUndoRedoAndSave)
{
    // Long enough that the run's rows fill several blocks of values and of shapes.
    constexpr int kRows = 13000;
    auto fc = openClass("towns");
    bool started = false;
    fc->startEditing(started);
    ASSERT_TRUE(started);
    const int32_t name = field(fc.get(), "NAME"), pop = field(fc.get(), "POP");
    auto edit = fc.query<IFeatureClassEdit>();
    auto buffer = fc->newFeature();
    for (int i = 0; i < kRows; ++i) {
        buffer->setValue(name, "Town " + std::to_string(i));
        // Every third row leaves POP null: nothing of the row before shows through.
        buffer->setValue(pop, i % 3 == 0 ? kv::engine::FieldValue() : kv::engine::FieldValue(int64_t(i)));
        // The points lie on a grid 170 wide, so the position tells the row: row 12483 is at x 73,
        // y -73, since 12483 = 73 * 170 + 73. A shape handed to the wrong row would show.
        buffer->setGeometry(kv::engine::makePoint(i % 170, -(i / 170)).get());
        edit->insert(buffer.get());
    }
    edit->flush();
    // The whole run is one step, so one undo and one redo take out and bring back all 13000 rows
    // before their values are checked.
    fc->undo(1);
    fc->redo(1);
    // Row i of the run by its position, after the file's three rows.
    const auto check = [&](int i) {
        // Position 3 + i, because positions count from 0 and the file's own rows take 0, 1 and 2.
        auto f = fc->row(3 + i).query<IFeature>();
        ASSERT_TRUE(f) << i;
        EXPECT_EQ(std::get<std::string>(f->value(name)), "Town " + std::to_string(i));
        if (i % 3 == 0) EXPECT_TRUE(kv::engine::isNull(f->value(pop))) << i;
        else EXPECT_EQ(std::get<int64_t>(f->value(pop)), i);
        auto p = f->geometry().query<IPoint>();
        ASSERT_TRUE(p) << i;
        EXPECT_EQ(p->x(), i % 170);
        EXPECT_EQ(p->y(), -(i / 170));
    };
    // Both ends of the run are checked, and rows on either side of 4096 and 12483, where a mistake
    // of one in finding a row's block would show.
    for (int i : {0, 1, 4095, 4096, 4097, 8192, 12482, 12483, 12484, kRows - 1}) check(i);
    EXPECT_EQ(fc->featureCount(nullptr), 3 + kRows);
    // The result is kept and the error info taken before the check, so a failure prints the
    // library's reason.
    const HRESULT saved = fc->saveEdits();
    const auto why = kv::com::takeErrorInfo();
    ASSERT_EQ(saved, S_OK) << (why ? why->text() : std::string());
    const auto names = stored("towns", "NAME");
    ASSERT_EQ(names.size(), size_t(3 + kRows));
    // Row i of the run has identifier 4 + i, because the file already has 1 to 3. The last, i =
    // 12999, is therefore 3 + 13000 = 13003.
    EXPECT_EQ(names.at(4 + 4096), "Town 4096");
    EXPECT_EQ(names.at(3 + kRows), "Town " + std::to_string(kRows - 1));
    // The same checks again after the save, when the rows come from the files and no longer from
    // the session.
    for (int i : {4096, 12483, kRows - 1}) check(i);
}

TEST_F(ClassFixture, ManyInsertsOfOneFilledFeatureAreOneOperationUndoneAtOnceAndSavedWithTheirNewIds)
{
    auto fc = openClass("towns");
    NotedEdits noted;
    fc->addEditObserver(&noted);
    bool started = false;
    fc->startEditing(started);
    ASSERT_TRUE(started);
    const int32_t name = field(fc.get(), "NAME"), pop = field(fc.get(), "POP");
    auto edit = fc.query<IFeatureClassEdit>();
    ASSERT_TRUE(edit);
    // One feature filled again for every row, as a load or paste does.
    auto buffer = fc->newFeature();
    // Fills the one buffer n times and ends the run with flush, which is what makes the inserts a
    // finished operation that is announced.
    const auto insertRun = [&](int first, int n) {
        for (int i = first; i < first + n; ++i) {
            buffer->setValue(name, "Town " + std::to_string(i));
            buffer->setValue(pop, int64_t(i));
            buffer->setGeometry(kv::engine::makePoint(i, -i).get());
            edit->insert(buffer.get());
        }
        edit->flush();
    };
    insertRun(0, 50);
    // One operation, announced once, with every new feature in it.
    EXPECT_EQ(fc->pendingEdits(), 1);
    EXPECT_EQ(noted.operations, 1);
    ASSERT_EQ(noted.changes.size(), 1u);
    ASSERT_EQ(noted.changes[0].appeared.size(), 50u);
    EXPECT_EQ(noted.changes[0].appeared.front(), 4);  // after the file's rows 1..3
    EXPECT_EQ(noted.changes[0].appeared.back(), 53);
    EXPECT_EQ(fc->featureCount(nullptr), 53);
    // Each row kept its own values, not the buffer's last ones.
    EXPECT_EQ(std::get<std::string>(fc->row(3)->value(name)), "Town 0");
    EXPECT_EQ(std::get<int64_t>(fc->row(52)->value(pop)), 49);
    // Undone at once.
    fc->undo(1);
    EXPECT_EQ(fc->featureCount(nullptr), 3);
    ASSERT_EQ(noted.changes.size(), 2u);
    // The undo is announced as one notice too, with the fifty identifiers now listed as removed.
    EXPECT_EQ(noted.changes[1].removed.size(), 50u);
    fc->redo(1);
    EXPECT_EQ(fc->featureCount(nullptr), 53);

    // A change of its own after a run of inserts is a step apart.
    insertRun(50, 2);
    auto alone = fc->row(0).query<IFeature>();
    alone->setValue(pop, int64_t(1));
    alone->store();
    // The first run, the second run and the single change make three steps.
    EXPECT_EQ(fc->pendingEdits(), 3);

    ASSERT_EQ(fc->saveEdits(), S_OK);
    const auto names = stored("towns", "NAME");
    EXPECT_EQ(names.size(), 55u);
    EXPECT_EQ(names.at(4), "Town 0");
    EXPECT_EQ(names.at(55), "Town 51");
    // The session's identifiers and the stored ones, told after the save.
    EXPECT_EQ(noted.renumbered.size(), 52);
    EXPECT_EQ(noted.renumbered.find(4), 4);
    EXPECT_EQ(noted.renumbered.find(55), 55);
    EXPECT_EQ(noted.renumbered.find(56), std::nullopt);
    // A row saved in this session can be edited again in it.
    auto saved = fc->row(54).query<IFeature>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->oid(), 55);
    saved->setValue(pop, int64_t(555));
    EXPECT_NO_THROW(saved->store());
    EXPECT_EQ(std::get<int64_t>(fc->row(54)->value(pop)), 555);
    // This last change is given up with the session. The observer is removed while it still
    // exists.
    fc->stopEditing();
    fc->removeEditObserver(&noted);
}

TEST_F(ClassFixture, FeaturesOfAnotherClassAreInsertedByFieldNameOutsideASessionAtOnce)
{
    auto towns = openClass("towns");
    // A feature of another class object (its own field list), matched by name.
    auto other = openClass("towns");
    // The feature belongs to another class object, so positions in its field list cannot be relied
    // on for the class that receives it.
    auto from = other->newFeature();
    from->setValue(field(other.get(), "NAME"), std::string("Copied"));
    from->setValue(field(other.get(), "POP"), int64_t(12));
    from->setGeometry(kv::engine::makePoint(1, 2).get());
    auto edit = towns.query<IFeatureClassEdit>();
    edit->insert(from.get());
    // Changing the source after the first insert must not touch the row already made; rows 4 and 5
    // keep 12 and 13.
    from->setValue(field(other.get(), "POP"), int64_t(13));
    edit->insert(from.get());
    // Without a session each is written at once.
    const auto names = stored("towns", "NAME");
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(names.at(5), "Copied");
    EXPECT_EQ(stored("towns", "POP").at(4), "12");
    EXPECT_EQ(stored("towns", "POP").at(5), "13");
}

TEST_F(ClassFixture, FeaturesInsertedIntoAClassMadeFromTheirFieldsKeepValuesOfRenamedFields)
{
    // A source of another format whose field names the geodatabase changes.
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    // DATE and road name are names the geodatabase does not take as they are, and COUNT is one it
    // keeps. The insert has to find both sorts.
    for (const char* n : {"DATE", "road name", "COUNT"})
        fields->add(kv::com::make<kv::engine::FieldDefinition>(n, kv::engine::kFieldTypeText, 10));
    kv::engine::NewClass spec;
    spec.path = dir.filePath("visits.kvg").toStdString();
    spec.kind = kGeometryPoint;
    spec.fields = fields.get();
    auto source = kv::engine::dataFormats().byId("kvg")->create(spec);
    ASSERT_TRUE(source);
    {
        auto f = source->newFeature();
        f->setValue(field(source.get(), "DATE"), std::string("spring"));
        f->setValue(field(source.get(), "road name"), std::string("Main"));
        f->setValue(field(source.get(), "COUNT"), std::string("4"));
        f->setGeometry(kv::engine::makePoint(1, 2).get());
        f->store();
        // Ends the write in the source, so the search further down finds the row.
        kv::com::query<IFeatureClassEdit>(source.get())->flush();
    }
    auto ws = kv::com::make<GdbWorkspaceObject>();
    ASSERT_TRUE(ws->open(folder));
    // The new class is made from the source's own field list, whose names then differ from those
    // the table got. The link between old and new names has to be kept in the class for the insert
    // to use.
    auto made = kv::com::query<IFeatureClass>(ws->createClass("copies", "", kGeometryPoint, fields.get()).get());
    ASSERT_TRUE(made);
    auto cursor = source->search(nullptr);
    auto edit = kv::com::query<IFeatureClassEdit>(made.get());
    int copied = 0;
    while (auto f = cursor->next()) {
        // The feature comes straight from the source's cursor, with the source's field names.
        // Without the kept link, DATE and road name would find no field and their values would be
        // lost.
        edit->insert(f.get());
        ++copied;
    }
    edit->flush();
    ASSERT_EQ(copied, 1);
    // The stored names are DATE_ and road_name; COUNT is unchanged.
    EXPECT_EQ(stored("copies", "DATE_").at(1), "spring");
    EXPECT_EQ(stored("copies", "road_name").at(1), "Main");
    EXPECT_EQ(stored("copies", "COUNT").at(1), "4");
}

TEST_F(ClassFixture, DatesAreKeptInOneFormAndSavedAsGivenThroughARunOfInserts)
{
    {
        // The dataset is closed at the end of this block, so the new table is in the files before
        // the library opens it.
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        OGRLayer* events = ds->CreateLayer("events", nullptr, wkbNone, nullptr);
        OGRFieldDefn when("WHEN", OFTDateTime);
        ASSERT_EQ(events->CreateField(&when), OGRERR_NONE);
    }
    auto fc = openClass("events");
    const int32_t when = field(fc.get(), "WHEN");
    struct Case {
        // The text is brought into one form when it is set: a time of midnight is left off, and
        // the T between date and time becomes a space. 2020-01-05T10:20:30 is kept as 2020-01-05
        // 10:20:30. Month 13, hour 24 and plain words are refused.
        const char* given;
        const char* kept;  // nullptr: refused
        int y, mo, d, h, mi, s;
    } const cases[] = {
        {"2020-01-05", "2020-01-05", 2020, 1, 5, 0, 0, 0},
        {"2020-01-05 00:00:00", "2020-01-05", 2020, 1, 5, 0, 0, 0},
        {"2020-01-05T10:20:30", "2020-01-05 10:20:30", 2020, 1, 5, 10, 20, 30},
        {"1999-12-31 23:59:59", "1999-12-31 23:59:59", 1999, 12, 31, 23, 59, 59},
        {"2020-13-01", nullptr, 0, 0, 0, 0, 0, 0},
        {"2020-01-05 24:00:00", nullptr, 0, 0, 0, 0, 0, 0},
        {"yesterday", nullptr, 0, 0, 0, 0, 0, 0},
    };
    bool started = false;
    fc->startEditing(started);
    auto edit = fc.query<IFeatureClassEdit>();
    auto buffer = fc->newFeature();
    std::vector<const Case*> inserted;
    for (const auto& c : cases) {
        // A known date goes in before each case, so after a refusal the old value can be told from
        // one that was half taken.
        buffer->setValue(when, std::string("2001-02-03"));
        if (!c.kept) {
            EXPECT_THROW(buffer->setValue(when, std::string(c.given)), kv::com::ComError) << c.given;
            EXPECT_EQ(std::get<std::string>(buffer->value(when)), "2001-02-03") << c.given;
            // Refused dates are not inserted, so the zeros in their cases are not compared with
            // anything.
            continue;
        }
        buffer->setValue(when, std::string(c.given));
        EXPECT_EQ(std::get<std::string>(buffer->value(when)), c.kept) << c.given;
        edit->insert(buffer.get());
        // Points into the table of cases, which outlives the list, and keeps the order in which
        // the rows were inserted.
        inserted.push_back(&c);
    }
    edit->flush();
    ASSERT_EQ(fc->saveEdits(), S_OK);
    fc->stopEditing();

    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    size_t i = 0;
    for (auto& f : *ds->GetLayerByName("events")) {
        // Stops the test if there are more rows than inserts, before the list is read past its
        // end. The count after the loop catches the opposite, too few rows.
        ASSERT_LT(i, inserted.size());
        const Case& c = *inserted[i++];
        int y, mo, d, h, mi, tz;
        float s;
        ASSERT_TRUE(f->GetFieldAsDateTime(0, &y, &mo, &d, &h, &mi, &s, &tz)) << c.given;
        // Compared as numbers read by OGR, so the stored value is checked and not the text form
        // the class shows. A date without a time must come back as midnight.
        EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, int(s)}), std::vector<int>({c.y, c.mo, c.d, c.h, c.mi, c.s}))
            << c.given;
    }
    EXPECT_EQ(i, inserted.size());
}

TEST_F(ClassFixture, ARowWithABlobKeepsItWhenItsOtherFieldsAreEditedAndSaved)
{
    // Blobs have no value in the data model: storing the row's other values
    // must leave the blob as the file has it, in a session and outside one.
    const std::vector<GByte> blob{0, 1, 2, 250, 251, 252};
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        OGRLayer* docs = ds->CreateLayer("docs", nullptr, wkbNone, nullptr);
        OGRFieldDefn title("TITLE", OFTString), data("DATA", OFTBinary);
        // The column does not admit null, so a store that wrote an empty value for the unreadable
        // blob could not pass as a harmless one.
        data.SetNullable(FALSE);
        ASSERT_EQ(docs->CreateField(&title), OGRERR_NONE);
        ASSERT_EQ(docs->CreateField(&data), OGRERR_NONE);
        for (const char* t : {"first", "second"}) {
            OGRFeature f(docs->GetLayerDefn());
            f.SetField("TITLE", t);
            f.SetField(f.GetFieldIndex("DATA"), int(blob.size()), blob.data());
            ASSERT_EQ(docs->CreateFeature(&f), OGRERR_NONE);
        }
    }
    auto fc = openClass("docs");
    const int32_t title = field(fc.get(), "TITLE");
    // Row 2 is edited outside a session and row 1 inside one, because the two ways reach the files
    // along different paths.
    auto outside = fc->row(1).query<IFeature>();
    outside->setValue(title, std::string("second changed"));
    ASSERT_NO_THROW(outside->store());
    bool started = false;
    fc->startEditing(started);
    auto inside = fc->row(0).query<IFeature>();
    inside->setValue(title, std::string("first changed"));
    inside->store();
    ASSERT_EQ(fc->saveEdits(), S_OK) << kv::com::takeErrorInfo()->text();
    fc->stopEditing();

    EXPECT_EQ(stored("docs", "TITLE"), (std::map<int64_t, std::string>{{1, "first changed"}, {2, "second changed"}}));
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    for (auto& f : *ds->GetLayerByName("docs")) {
        int size = 0;
        const GByte* bytes = f->GetFieldAsBinary(f->GetFieldIndex("DATA"), &size);
        // Compared byte by byte, with a zero first, so a blob treated as text would come out too
        // short.
        EXPECT_EQ(std::vector<GByte>(bytes, bytes + size), blob) << f->GetFID();
    }
}

TEST_F(ClassFixture, NewRowsTheFileNumbersPastADeletedLastRowAreToldTheirStoredIdentifiers)
{
    // The file's last row was deleted before: the session numbers its new
    // rows after the rows there are, the file after every row it ever held.
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        // The table now holds 1 and 2 but has given out 3 before. The file will number the next
        // row 4, while the session goes on from the rows present and says 3.
        ASSERT_EQ(ds->GetLayerByName("towns")->DeleteFeature(3), OGRERR_NONE);
    }
    auto fc = openClass("towns");
    NotedEdits noted;
    startFollowed(fc.get(), noted);
    const int32_t name = field(fc.get(), "NAME");
    insertNamed(fc.get(), {"Delta", "Epsilon"});
    // Ends the run of two, so Zeta is stored as a step of its own and the save has to number both
    // sorts of new row.
    fc->flush();
    auto alone = fc->newFeature();
    alone->setValue(name, std::string("Zeta"));
    alone->store();
    // These are the session's own numbers, before the save; the files get 4, 5 and 6 for the same
    // rows.
    EXPECT_EQ(fc->sessionInserts(), (std::vector<int64_t>{3, 4, 5}));
    ASSERT_EQ(fc->saveEdits(), S_OK);
    fc->removeEditObserver(&noted);
    fc->stopEditing();

    const auto names = stored("towns", "NAME");
    ASSERT_EQ(names, (std::map<int64_t, std::string>{{1, "Alpha"}, {2, "Beta"}, {4, "Delta"}, {5, "Epsilon"}, {6, "Zeta"}}));
    // Every new row moved alike: one run, each found at its stored number.
    EXPECT_EQ(noted.renumbered.size(), 3);
    // All three moved by one, so they fit into a single run of identifiers. Session number 3 is
    // found as 4, and 5 as 6.
    EXPECT_EQ(noted.renumbered.runs().size(), 1u);
    for (int64_t id : {3, 4, 5}) EXPECT_EQ(noted.renumbered.find(id), id + 1) << id;
}

TEST_F(ClassFixture, ARunOfInsertsAndAChangeToOneOfItsRowsInOneOperationGoAndComeBackTogether)
{
    auto fc = openClass("towns");
    NotedEdits noted;
    startFollowed(fc.get(), noted);
    const int32_t name = field(fc.get(), "NAME");
    // Opened by hand, so what follows is one step for undo although it mixes inserts with a
    // change.
    fc->startOperation();
    insertNamed(fc.get(), {"Delta", "Epsilon", "Zeta"});
    // A change of its own ends the run; the operation goes on.
    auto second = fc->row(4).query<IFeature>();
    second->setValue(name, std::string("Epsilon changed"));
    second->store();
    fc->stopOperation();
    EXPECT_EQ(fc->pendingEdits(), 1);
    ASSERT_EQ(noted.changes.size(), 1u);
    EXPECT_EQ(noted.changes[0].appeared, (std::vector<int32_t>{4, 5, 6}));
    // The changed row is new in the same operation, so it is told as appeared and not as changed
    // as well.
    EXPECT_TRUE(noted.changes[0].changed.empty());

    // Reads all names by position, which checks the row count, the order and the values in one
    // comparison.
    const auto names = [&] {
        std::vector<std::string> out;
        for (int32_t i = 0; i < fc->rowCount(); ++i) out.push_back(std::get<std::string>(fc->row(i)->value(name)));
        return out;
    };
    const std::vector<std::string> after{"Alpha", "Beta", "Gamma", "Delta", "Epsilon changed", "Zeta"};
    EXPECT_EQ(names(), after);
    fc->undo(1);
    // Undo takes the run and the change together. Afterwards redo must bring back Epsilon changed,
    // not the name the row was first inserted with.
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(noted.changes.back().removed, (std::vector<int32_t>{4, 5, 6}));
    fc->redo(1);
    EXPECT_EQ(names(), after);
    EXPECT_EQ(noted.changes.back().appeared, (std::vector<int32_t>{4, 5, 6}));
    ASSERT_EQ(fc->saveEdits(), S_OK);
    fc->removeEditObserver(&noted);
    fc->stopEditing();
    // The file gets the row with its final name, though the session recorded an insert and then a
    // change for it.
    EXPECT_EQ(stored("towns", "NAME"),
              (std::map<int64_t, std::string>{
                  {1, "Alpha"}, {2, "Beta"}, {3, "Gamma"}, {4, "Delta"}, {5, "Epsilon changed"}, {6, "Zeta"}}));
}

TEST_F(ClassFixture, AMultipatchClassOfTrianglesGivesEachFeatureItsShape)
{
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        // The option makes OGR create a multipatch class. The list belongs to the caller and is
        // freed once the layer exists.
        char** options = CSLSetNameValue(nullptr, "CREATE_MULTIPATCH", "YES");
        OGRLayer* roofs = ds->CreateLayer("roofs", nullptr, wkbGeometryCollection25D, options);
        CSLDestroy(options);
        ASSERT_TRUE(roofs);
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt("TIN Z (((0 0 5,4 0 5,0 2 9,0 0 5)),((4 0 5,4 2 9,0 2 9,4 0 5)))", nullptr, &g);
        OGRFeature f(roofs->GetLayerDefn());
        // The feature takes over the parsed geometry and frees it.
        f.SetGeometryDirectly(g);
        ASSERT_EQ(roofs->CreateFeature(&f), OGRERR_NONE);
    }
    auto fc = openClass("roofs");
    auto cursor = fc->search(nullptr);
    auto f = cursor->next();
    ASSERT_TRUE(f);
    auto shape = f->geometry();
    ASSERT_TRUE(shape);
    auto box = shape->envelope();
    EXPECT_DOUBLE_EQ(box->xMin(), 0.0);
    EXPECT_DOUBLE_EQ(box->xMax(), 4.0);
    EXPECT_DOUBLE_EQ(box->yMax(), 2.0);
}

TEST_F(ClassFixture, AParcelWithArcsIsShownAndKeepsItsShapeWhenItsValuesAreEdited)
{
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        OGRLayer* parcels = ds->CreateLayer("parcels", nullptr, wkbMultiPolygon, nullptr);
        OGRFieldDefn owner("OWNER", OFTString);
        parcels->CreateField(&owner);
        OGRGeometry* g = nullptr;
        // The four points lie on a circle of radius 1 around (1, 0), so y runs from -1 to 1. The
        // straight lines between the same points would have that range too, but the arc has to be
        // read for the class to show a shape at all.
        OGRGeometryFactory::createFromWkt("CURVEPOLYGON (CIRCULARSTRING (0 0,1 1,2 0,1 -1,0 0))", nullptr, &g);
        OGRFeature f(parcels->GetLayerDefn());
        f.SetField("OWNER", "Ayşe");
        f.SetGeometryDirectly(g);
        ASSERT_EQ(parcels->CreateFeature(&f), OGRERR_NONE);
    }
    auto fc = openClass("parcels");
    // The cursor is a temporary and is gone after this line; the feature has to stay usable
    // without it.
    auto f = fc->search(nullptr)->next();
    ASSERT_TRUE(f);
    auto shape = f->geometry();
    ASSERT_TRUE(shape);
    // Shown as a line of points along the arc, the shape may miss the top of the circle by a
    // little, hence the tolerance.
    EXPECT_NEAR(shape->envelope()->yMax(), 1.0, 1e-3);
    // Another owner: the parcel keeps a shape in the files.
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    auto row = fc->row(0).query<IFeature>();
    row->setValue(field(fc.get(), "OWNER"), std::string("Zeynep"));
    fc->startOperation();
    row->store();
    fc->stopOperation();
    ASSERT_EQ(fc->saveEdits(), S_OK);
    EXPECT_EQ(fc->stopEditing(), S_OK);
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    for (auto& stored : *ds->GetLayerByName("parcels")) {
        EXPECT_STREQ(stored->GetFieldAsString("OWNER"), "Zeynep");
        const OGRGeometry* kept = stored->GetGeometryRef();
        ASSERT_TRUE(kept);
        OGREnvelope box;
        kept->getEnvelope(&box);
        // The stored shape must still reach from -1 to 1 after an edit that touched OWNER alone.
        EXPECT_NEAR(box.MaxY, 1.0, 1e-3);
        EXPECT_NEAR(box.MinY, -1.0, 1e-3);
    }
}

TEST_F(ClassFixture, APointDrawnIntoAClassOfMultipointsIsSaved)
{
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds->CreateLayer("samples", nullptr, wkbMultiPoint, nullptr));
    }
    auto fc = openClass("samples");
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    auto added = fc->newFeature();
    // A single point is given to a class whose shapes are multipoints. It is taken, and saved as a
    // multipoint with one member.
    added->setGeometry(kv::engine::makePoint(20, 60).get());
    fc->startOperation();
    added->store();
    fc->stopOperation();
    ASSERT_EQ(fc->saveEdits(), S_OK);
    EXPECT_EQ(fc->stopEditing(), S_OK);
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    int rows = 0;
    for (auto& stored : *ds->GetLayerByName("samples")) {
        ++rows;
        const OGRGeometry* g = stored->GetGeometryRef();
        ASSERT_TRUE(g);
        // wkbFlatten drops the z and m marks from the type, so the check is about the kind of
        // shape alone.
        EXPECT_EQ(wkbFlatten(g->getGeometryType()), wkbMultiPoint);
        EXPECT_DOUBLE_EQ(g->toMultiPoint()->getGeometryRef(0)->getX(), 20.0);
    }
    EXPECT_EQ(rows, 1);
}

namespace {

// The shape of row `oid` of `layer` as OGR reads it from the files, as ISO WKT.
std::string storedShapeText(const std::string& folder, const char* layer, int64_t oid)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    // GetFeature hands the feature over to the caller. It is declared after the dataset, so it is
    // freed before the dataset closes.
    std::unique_ptr<OGRFeature> f(ds->GetLayerByName(layer)->GetFeature(oid));
    // A missing row and a row without a shape both give an empty text.
    if (!f || !f->GetGeometryRef()) return {};
    char* text = nullptr;
    f->GetGeometryRef()->exportToWkt(&text, wkbVariantIso);
    std::string out = text ? text : "";
    CPLFree(text);
    return out;
}

// A class `name` of kind `type` with the text field OWNER and one row of `wkt`.
void addClassWithRow(const std::string& folder, const char* name, OGRwkbGeometryType type, const char* wkt,
                     char** options = nullptr)
{
    // The dataset closes when the function returns, so the row is in the files for the caller. An
    // ASSERT here leaves this helper and not the test that called it; the failure is still
    // recorded. The options stay the caller's to free.
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    OGRLayer* layer = ds->CreateLayer(name, nullptr, type, options);
    ASSERT_TRUE(layer) << name;
    OGRFieldDefn owner("OWNER", OFTString);
    layer->CreateField(&owner);
    OGRGeometry* g = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &g), OGRERR_NONE) << wkt;
    OGRFeature f(layer->GetLayerDefn());
    f.SetField("OWNER", "Ayşe");
    f.SetGeometryDirectly(g);
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE) << wkt;
}

ComPtr<IGeometry> shapeOf(const char* wkt)
{
    kv::engine::GeometryBuffer buffer;
    // EXPECT and not ASSERT, since an ASSERT can be used just in functions that return nothing.
    EXPECT_TRUE(kv::engine::readWkt(wkt, buffer)) << wkt;
    return kv::engine::makeGeometry(std::move(buffer));
}

// Stores `f` as one edit operation of `fc`.
void storeAsOperation(GdbFeatureClass* fc, IFeature* f)
{
    // The store sits alone between start and stop, so one call of undo takes back exactly this
    // edit.
    fc->startOperation();
    f->store();
    fc->stopOperation();
}

}  // namespace

TEST_F(ClassFixture, ShapesWithArcsKeepTheirArcsWhenOnlyTheirValuesAreEdited)
{
    // Arcs as other programs store them; a value edit must not turn them
    // into the lines of points they are shown as.
    const struct {
        const char* name;
        OGRwkbGeometryType type;
        const char* wkt;
        // Tells whether the edit goes through a session and its save or straight to the files, so
        // both ways are tried on an area and on a line.
        bool inSession;
    } cases[] = {
        {"parcels", wkbMultiPolygon, "CURVEPOLYGON (CIRCULARSTRING (0 0,1 1,2 0,1 -1,0 0))", true},
        {"roads", wkbMultiLineString, "COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0),(2 0,3 0))", true},
        {"fields", wkbMultiPolygon, "CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0),(2 0,0 0)))", false},
        {"paths", wkbMultiLineString, "CIRCULARSTRING (0 0,1 1,2 0)", false},
    };
    for (const auto& c : cases) {
        addClassWithRow(folder, c.name, c.type, c.wkt);
        // Taken as OGR reads it back, not from the text of the case, because the class may store
        // the shape as the multi-part kind it was created with.
        const std::string before = storedShapeText(folder, c.name, 1);
        // Makes sure that arcs reached the files. Without them the comparison at the end would
        // hold even if the library straightened shapes.
        ASSERT_NE(before.find("CIRCULARSTRING"), std::string::npos) << c.name;
        auto fc = openClass(c.name);
        bool started = false;
        if (c.inSession) ASSERT_EQ(fc->startEditing(started), S_OK);
        auto row = fc->row(0).query<IFeature>();
        ASSERT_TRUE(row) << c.name;
        // Only OWNER is set. The store must notice that the shape was left alone and keep the
        // stored one, not write back the points it is shown as.
        row->setValue(field(fc.get(), "OWNER"), std::string("Zeynep"));
        storeAsOperation(fc.get(), row.get());
        if (c.inSession) {
            ASSERT_EQ(fc->saveEdits(), S_OK) << c.name;
            EXPECT_EQ(fc->stopEditing(), S_OK);
        } else {
            // Outside a session nothing is left to save, but the run of writes is ended before OGR
            // reads the files.
            fc->flush();
        }
        EXPECT_EQ(stored(c.name, "OWNER"), (std::map<int64_t, std::string>{{1, "Zeynep"}})) << c.name;
        // Compared as whole text, so a changed point or a lost arc would both show.
        EXPECT_EQ(storedShapeText(folder, c.name, 1), before) << c.name;
    }
}

TEST_F(ClassFixture, AShapeRedrawnOverArcsIsSavedAsDrawnThroughLaterValueEdits)
{
    // Redrawn, then another value in a later operation: the new shape is
    // saved; redrawn and taken back, the arcs stay.
    const struct {
        const char* name;
        // Says if the redrawn shape is taken back before the value edit; then the file must keep
        // its arcs.
        bool undone;
    } cases[] = {{"parcels", false}, {"lots", true}};
    for (const auto& c : cases) {
        addClassWithRow(folder, c.name, wkbMultiPolygon, "CURVEPOLYGON (CIRCULARSTRING (0 0,1 1,2 0,1 -1,0 0))");
        const std::string before = storedShapeText(folder, c.name, 1);
        auto fc = openClass(c.name);
        bool started = false;
        ASSERT_EQ(fc->startEditing(started), S_OK);
        auto row = fc->row(0).query<IFeature>();
        row->setGeometry(shapeOf("POLYGON ((5 5,5 6,6 6,6 5,5 5))").get());
        storeAsOperation(fc.get(), row.get());
        if (c.undone) fc->undo(1);
        // Fetched again, because the first feature still holds the drawn shape whether or not it
        // was undone. The fresh one shows what the session has now.
        auto again = fc->row(0).query<IFeature>();
        again->setValue(field(fc.get(), "OWNER"), std::string("Zeynep"));
        // This second operation touches a value alone. It must neither put the arcs back over the
        // drawn square nor write the undone square over the arcs.
        storeAsOperation(fc.get(), again.get());
        ASSERT_EQ(fc->saveEdits(), S_OK) << c.name;
        EXPECT_EQ(fc->stopEditing(), S_OK);
        // The drawn square comes back as a multipolygon with one member, the kind the layer was
        // made with. In the undone case the text must equal what was stored at first.
        EXPECT_EQ(storedShapeText(folder, c.name, 1), c.undone ? before : "MULTIPOLYGON (((5 5,5 6,6 6,6 5,5 5)))")
            << c.name;
        EXPECT_EQ(stored(c.name, "OWNER"), (std::map<int64_t, std::string>{{1, "Zeynep"}})) << c.name;
    }
}

TEST_F(ClassFixture, TheValuesOfAMultipatchFeatureAreSavedAndItsShapeStaysAsStored)
{
    char** options = CSLSetNameValue(nullptr, "CREATE_MULTIPATCH", "YES");
    addClassWithRow(folder, "roofs", wkbGeometryCollection25D,
                    "TIN Z (((0 0 5,4 0 5,0 2 9,0 0 5)),((4 0 5,4 2 9,0 2 9,4 0 5)))", options);
    CSLDestroy(options);
    const std::string before = storedShapeText(folder, "roofs", 1);
    auto fc = openClass("roofs");
    // A multipatch class is presented as polygons with z, so a reader can draw it, although its
    // shapes cannot be written through the class.
    EXPECT_EQ(fc->geometryKind(), kGeometryPolygon);
    EXPECT_EQ(fc->typeText(), "FileGDB Feature Class (PolygonZ)");
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    auto row = fc->row(0).query<IFeature>();
    ASSERT_TRUE(row);
    // Its shape cannot be written; the refusal says so and changes nothing.
    try {
        // Even a polygon with z, the kind the class claims to have, is refused. The refusal comes
        // when the shape is set, so it cannot spoil a later save.
        row->setGeometry(shapeOf("POLYGON Z ((0 0 1,0 1 1,1 1 1,0 0 1))").get());
        ADD_FAILURE() << "a multipatch shape was taken";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(e.text().find("multipatch"), std::string::npos) << e.text();
    }
    // The same feature is used after the refusal: it must still take a value and be stored, with
    // its shape untouched.
    row->setValue(field(fc.get(), "OWNER"), std::string("Zeynep"));
    storeAsOperation(fc.get(), row.get());
    ASSERT_EQ(fc->saveEdits(), S_OK);
    EXPECT_EQ(fc->stopEditing(), S_OK);
    EXPECT_EQ(stored("roofs", "OWNER"), (std::map<int64_t, std::string>{{1, "Zeynep"}}));
    EXPECT_EQ(storedShapeText(folder, "roofs", 1), before);
}

TEST_F(ClassFixture, AShapeOfAnotherKindIsRefusedWhenSetAndTheSessionsOtherEditsAreSaved)
{
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds->CreateLayer("samples", nullptr, wkbMultiPoint, nullptr));
        ASSERT_TRUE(ds->CreateLayer("roads", nullptr, wkbMultiLineString, nullptr));
        ASSERT_TRUE(ds->CreateLayer("lakes", nullptr, wkbMultiPolygon, nullptr));
    }
    const struct {
        const char* name;
        const char* wkt;
        // Says if the class takes the shape. The kind decides, and single and multi forms of it
        // pass alike, with one limit: a point class takes a multipoint of one point but not of
        // two, since a row there has room for one.
        bool taken;
    } cases[] = {
        {"towns", "POINT (1 2)", true},
        {"towns", "MULTIPOINT ((1 2))", true},
        {"towns", "MULTIPOINT ((1 2),(3 4))", false},
        {"towns", "LINESTRING (0 0,1 1)", false},
        {"towns", "POLYGON ((0 0,0 1,1 1,0 0))", false},
        {"samples", "POINT (1 2)", true},
        {"samples", "MULTIPOINT ((1 2),(3 4))", true},
        {"samples", "LINESTRING (0 0,1 1)", false},
        {"roads", "LINESTRING (0 0,1 1)", true},
        {"roads", "MULTILINESTRING ((0 0,1 1),(2 2,3 3))", true},
        {"roads", "POINT (1 2)", false},
        {"roads", "POLYGON ((0 0,0 1,1 1,0 0))", false},
        {"lakes", "POLYGON ((0 0,0 1,1 1,0 0))", true},
        {"lakes", "MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))", true},
        {"lakes", "LINESTRING (0 0,1 1)", false},
        {"lakes", "MULTIPOINT ((1 2))", false},
    };
    for (const auto& c : cases) {
        auto fc = openClass(c.name);
        auto f = fc->newFeature();
        if (c.taken) {
            // Setting the shape is enough here; nothing is stored, so the classes stay as they are
            // for the cases that follow.
            EXPECT_NO_THROW(f->setGeometry(shapeOf(c.wkt).get())) << c.name << " " << c.wkt;
            continue;
        }
        try {
            f->setGeometry(shapeOf(c.wkt).get());
            ADD_FAILURE() << c.name << " took " << c.wkt;
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_INVALIDARG) << c.wkt;
            // The message names the class, so the user knows which layer refused the shape.
            EXPECT_NE(e.text().find(c.name), std::string::npos) << e.text();
        }
        // The new feature had no shape before, and the refused one must not have been left in it.
        EXPECT_TRUE(f->shapeWkb().empty()) << c.name << " " << c.wkt;
    }
    // In a session: the refused shape leaves the feature as it was, and the
    // session's other edits reach the files at save.
    auto fc = openClass("towns");
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    auto alpha = fc->row(0).query<IFeature>();
    alpha->setValue(field(fc.get(), "NAME"), std::string("Alpha renamed"));
    storeAsOperation(fc.get(), alpha.get());
    auto beta = fc->row(1).query<IFeature>();
    // The refusal must leave Beta usable: its POP is changed next and stored, with the point it
    // had.
    EXPECT_THROW(beta->setGeometry(shapeOf("LINESTRING (0 0,1 1)").get()), kv::com::ComError);
    beta->setValue(field(fc.get(), "POP"), int64_t(250));
    storeAsOperation(fc.get(), beta.get());
    auto added = fc->newFeature();
    // One point in a multipoint; the files get it as a plain point, POINT (30 40).
    added->setGeometry(shapeOf("MULTIPOINT ((30 40))").get());
    added->setValue(field(fc.get(), "NAME"), std::string("Delta"));
    storeAsOperation(fc.get(), added.get());
    // A shape of the wrong kind that got as far as the save could make it fail for the other edits
    // as well. Here the save must go through with the renamed, the changed and the new row.
    ASSERT_EQ(fc->saveEdits(), S_OK);
    EXPECT_EQ(fc->stopEditing(), S_OK);
    EXPECT_EQ(stored("towns", "NAME"),
              (std::map<int64_t, std::string>{{1, "Alpha renamed"}, {2, "Beta"}, {3, "Gamma"}, {4, "Delta"}}));
    EXPECT_EQ(stored("towns", "POP").at(2), "250");
    // The point of row 2 as the fixture made it, untouched by the line that was refused.
    EXPECT_EQ(storedShapeText(folder, "towns", 2), "POINT (11 51)");
    EXPECT_EQ(storedShapeText(folder, "towns", 4), "POINT (30 40)");
}
