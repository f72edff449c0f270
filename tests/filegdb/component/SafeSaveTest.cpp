// Saving a geodatabase class's edits is all or nothing: the edits go into a
// copy of the table's files, are read back from it, and only then replace
// the table through the save journal. A save killed at any moment leaves the
// old table or the new one, and the next open finishes or rolls it back and
// says which; a full disk refuses the save with its reason and leaves every
// byte; text is stored as written; a damaged table is reported as it opens
// and is not edited.
#include <charconv>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/saving/FileSetSwap.h"
#include "engine/data/IFeature.h"
#include "engine/data/NotesForUser.h"
#include "engine/geometry/Geometries.h"
#include "filegdb/api/GdbWriteLock.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "filegdb/component/GdbSaveSteps.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SmallDisk.h"

using namespace kv::filegdb;
using kv::com::ComPtr;
using kv::engine::ScopedSwapHook;
using kv::engine::SwapStep;
namespace fs = std::filesystem;

namespace {

// A geodatabase at folder with the point class "parcels" (NAME text, POP
// integer) of `rows` rows named "n<oid>", and the table "other" beside it.
void makeParcels(const std::string& folder, int rows)
{
    GDALAllRegister();
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(folder.c_str(), 0, 0, 0,
                                                                                           GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRSpatialReference srs;
    srs.importFromEPSG(4326);
    OGRLayer* parcels = ds->CreateLayer("parcels", &srs, wkbPoint, nullptr);
    OGRFieldDefn name("NAME", OFTString), pop("POP", OFTInteger);
    name.SetWidth(40);
    parcels->CreateField(&name);
    parcels->CreateField(&pop);
    ASSERT_EQ(parcels->StartTransaction(), OGRERR_NONE);
    for (int i = 1; i <= rows; ++i) {
        OGRFeature f(parcels->GetLayerDefn());
        f.SetField("NAME", ("n" + std::to_string(i)).c_str());
        f.SetField("POP", i);
        f.SetGeometryDirectly(new OGRPoint(i % 100, i / 100));
        ASSERT_EQ(parcels->CreateFeature(&f), OGRERR_NONE);
    }
    ASSERT_EQ(parcels->CommitTransaction(), OGRERR_NONE);
    OGRLayer* other = ds->CreateLayer("other", nullptr, wkbNone, nullptr);
    OGRFieldDefn text("TEXT", OFTString);
    other->CreateField(&text);
    OGRFeature n(other->GetLayerDefn());
    n.SetField("TEXT", "kept");
    ASSERT_EQ(other->CreateFeature(&n), OGRERR_NONE);
}

// What GDAL reads from the files: NAME by identifier; none when the class
// cannot be read or a spatial query on it fails.
std::optional<std::map<int64_t, std::string>> namesIn(const std::string& folder)
{
    const char* drivers[] = {"OpenFileGDB", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    OGRLayer* layer = ds ? ds->GetLayerByName("parcels") : nullptr;
    if (!layer) return std::nullopt;
    std::map<int64_t, std::string> names;
    for (auto& f : *layer) names[f->GetFID()] = f->GetFieldAsString("NAME");
    // The header's count and a query through the spatial index agree with the rows.
    if (layer->GetFeatureCount(TRUE) != int64_t(names.size())) return std::nullopt;
    layer->SetSpatialFilterRect(-1, -1, 200, 200);
    if (layer->GetFeatureCount(TRUE) != int64_t(names.size())) return std::nullopt;
    return names;
}

// Every file of the geodatabase with its bytes (our write lock aside).
std::map<std::string, QByteArray> filesOf(const std::string& folder)
{
    std::map<std::string, QByteArray> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() != ".kvwritelock")
            files[e.path().filename().string()] = kv::test::readAll(e.path().string());
    return files;
}

// What a save leaves beside the table: a journal or a staging folder.
std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".kvsave") != std::string::npos || name == ".ogrtransaction_backup") found.push_back(name);
    }
    return found;
}

ComPtr<GdbFeatureClass> openParcels(const std::string& folder)
{
    auto fc = kv::com::make<GdbFeatureClass>();
    fc->open(folder, "parcels");
    return fc;
}

int32_t fieldOf(IFeatureClass* fc, const char* name) { return fc->fields()->find(name); }

// The edits every save here makes: NAME of the first `changed` rows to
// "É<oid>" (grown in place), every tenth of those deleted, and `added` new rows.
struct Edits {
    int changed = 40;
    int added = 10;
};

void edit(GdbFeatureClass* fc, const Edits& e)
{
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    const int32_t name = fieldOf(fc, "NAME");
    // From the last: a deletion moves the positions after it.
    for (int i = e.changed - 1; i >= 0; --i) {
        auto f = fc->row(i).query<IFeature>();
        ASSERT_TRUE(f);
        if (i % 10 == 9) {
            f->deleteFeature();
            continue;
        }
        f->setValue(name, "É" + std::to_string(f->oid()));
        f->store();
    }
    for (int i = 0; i < e.added; ++i) {
        auto f = fc->newFeature();
        f->setValue(name, "new " + std::to_string(i));
        f->setGeometry(kv::engine::makePoint(150 + i, 150).get());
        f->store();
    }
}

// The names after those edits, over the names before.
std::map<int64_t, std::string> edited(std::map<int64_t, std::string> names, const Edits& e)
{
    const int64_t last = names.rbegin()->first;
    for (int64_t oid = 1; oid <= e.changed; ++oid) {
        if (oid % 10 == 0) names.erase(oid);
        else names[oid] = "É" + std::to_string(oid);
    }
    for (int i = 0; i < e.added; ++i) names[last + 1 + i] = "new " + std::to_string(i);
    return names;
}

struct SafeSaveTest : ::testing::Test {
    QTemporaryDir dir;
    int made = 0;

    std::string freshParcels(int rows)
    {
        const std::string folder = dir.filePath(QString("p%1.gdb").arg(++made)).toStdString();
        makeParcels(folder, rows);
        return folder;
    }
    void SetUp() override { kv::engine::takeNotesForUser(); }
};

}  // namespace

TEST_F(SafeSaveTest, ASaveWritesTheEditsAndLeavesNothingBeside)
{
    const std::string folder = freshParcels(200);
    const auto before = namesIn(folder);
    ASSERT_TRUE(before);
    const bool hadSpatialIndex = fs::exists(folder + "/a00000009.spx");
    {
        // Another table of the geodatabase, open with a cursor part way
        // through its rows: the save opens the geodatabase again under it.
        auto other = kv::com::make<GdbFeatureClass>();
        other->open(folder, "other");
        auto reading = other->search(nullptr);
        ASSERT_TRUE(reading->next());
        auto fc = openParcels(folder);
        edit(fc.get(), {});
        ASSERT_EQ(fc->saveEdits(), S_OK) << kv::com::takeErrorInfo()->text();
        // The reading cannot go on: it says so rather than pass the row
        // read so far off as the whole table.
        try {
            reading->next();
            ADD_FAILURE() << "a reading cut by the save ended as if complete";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(std::string(e.text()).find("/other: the table was saved while its rows were being read"),
                      std::string::npos)
                << e.text();
        }
        reading.reset();
        auto again = other->search(nullptr);
        auto row = again->next();
        ASSERT_TRUE(row);
        EXPECT_EQ(std::get<std::string>(row->value(fieldOf(other.get(), "TEXT"))), "kept");
        EXPECT_FALSE(again->next());
        // The class reads the saved table, its extent grown to the new rows, and goes on saving.
        EXPECT_EQ(fc->featureCount(nullptr), 206);
        const auto extent = fc->extent(nullptr);
        ASSERT_TRUE(extent);
        EXPECT_DOUBLE_EQ(extent->xMax(), 159.0);
        EXPECT_DOUBLE_EQ(extent->yMax(), 150.0);
        auto f = fc->row(0).query<IFeature>();
        EXPECT_EQ(std::get<std::string>(f->value(fieldOf(fc.get(), "NAME"))), "É1");
        f->setValue(fieldOf(fc.get(), "POP"), int64_t(-5));
        f->store();
        ASSERT_EQ(fc->saveEdits(), S_OK);
        EXPECT_EQ(fc->stopEditing(), S_OK);
    }
    EXPECT_EQ(namesIn(folder), edited(*before, {}));
    EXPECT_EQ(fs::exists(folder + "/a00000009.spx"), hadSpatialIndex);
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_TRUE(kv::engine::takeNotesForUser().empty());
}

TEST_F(SafeSaveTest, NonAsciiTextGrownInPlaceIsStoredAsWritten)
{
    const std::string folder = freshParcels(1000);
    {
        auto fc = openParcels(folder);
        bool started = false;
        ASSERT_EQ(fc->startEditing(started), S_OK);
        const int32_t name = fieldOf(fc.get(), "NAME");
        for (int i = 0; i < 1000; ++i) {
            auto f = fc->row(i).query<IFeature>();
            f->setValue(name, "É" + std::to_string(f->oid()));
            f->store();
        }
        const HRESULT saved = fc->saveEdits();
        ASSERT_EQ(saved, S_OK) << kv::com::takeErrorInfo()->text();
    }
    const auto names = namesIn(folder);
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 1000u);
    int wrong = 0;
    for (const auto& [oid, text] : *names) wrong += text != "É" + std::to_string(oid) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

namespace {

// What ogrinfo reads from the class "parcels": NAME by identifier, with a
// spatial filter when one is given (the rows the spatial index finds).
std::map<int64_t, std::string> ogrinfoNames(const std::string& folder, const QStringList& filter = {})
{
    QProcess p;
    p.start("ogrinfo", QStringList{"-ro", "-q", "-geom=NO"} + filter +
                           QStringList{"-sql", "SELECT NAME FROM parcels", QString::fromStdString(folder)});
    p.waitForFinished(60000);
    std::map<int64_t, std::string> names;
    int64_t fid = -1;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("OGRFeature(")) fid = line.mid(line.indexOf("):") + 2).trimmed().toLongLong();
        else if (const qsizetype at = line.indexOf("NAME (String) = "); at >= 0 && fid >= 0)
            names[fid] = line.mid(at + 16).toStdString();
    }
    return names;
}

}  // namespace

TEST_F(SafeSaveTest, RowsGrownTogetherAreStoredAsWrittenAmongInsertsAndDeletes)
{
    const std::string folder = freshParcels(300);
    auto names = *namesIn(folder);
    auto fc = openParcels(folder);
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    const int32_t name = fieldOf(fc.get(), "NAME");
    auto rename = [&](int64_t oid, const std::string& text) {
        auto f = fc->row(int32_t(oid - 1)).query<IFeature>();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->oid(), oid);
        f->setValue(name, text);
        f->store();
        names[oid] = text;
    };
    // Two short names first, saved; then both grown in one session, as a user renames "a" and "b".
    rename(40, "a");
    rename(41, "b");
    ASSERT_EQ(fc->saveEdits(), S_OK) << kv::com::takeErrorInfo()->text();
    rename(40, "a2");
    rename(41, "b3");
    // Rows grown by one byte and by many, ASCII and not, next to each other
    // and apart, one shrunk, among deletes and inserts.
    rename(1, "n1x");
    rename(2, "Ž2");
    rename(3, "n3 and a good deal longer");
    rename(5, "ÉÉÉÉ5");
    rename(6, "6");
    rename(150, "Ünïcödé 150");
    rename(151, "n151!");
    // From the last: a deletion moves the positions after it.
    for (int64_t oid : {299, 152, 4}) {
        auto f = fc->row(int32_t(oid - 1)).query<IFeature>();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->oid(), oid);
        f->deleteFeature();
        names.erase(oid);
    }
    for (int i = 0; i < 3; ++i) {
        auto f = fc->newFeature();
        f->setValue(name, "neu " + std::to_string(i) + " ß");
        f->setGeometry(kv::engine::makePoint(150 + i, 150).get());
        f->store();
        names[301 + i] = "neu " + std::to_string(i) + " ß";
    }
    ASSERT_EQ(fc->saveEdits(), S_OK) << kv::com::takeErrorInfo()->text();
    EXPECT_EQ(fc->stopEditing(), S_OK);
    fc.reset();
    EXPECT_EQ(namesIn(folder), names);
    EXPECT_EQ(ogrinfoNames(folder), names);
    // The spatial index knows the new rows, and SQL with a spatial filter finds them.
    EXPECT_TRUE(fs::exists(folder + "/a00000009.spx"));
    const std::map<int64_t, std::string> added{{301, names[301]}, {302, names[302]}, {303, names[303]}};
    EXPECT_EQ(ogrinfoNames(folder, {"-spat", "149", "149", "160", "160"}), added);
}

TEST_F(SafeSaveTest, ARowThatReadsBackOtherThanWrittenFailsTheSaveNamingFieldAndValue)
{
    const std::string folder = freshParcels(50);
    const auto before = filesOf(folder);
    auto fc = openParcels(folder);
    edit(fc.get(), {3, 0});
    // The staged copy is spoilt once written: "É2" stored as "É#".
    kv::filegdb::gdbsavesteps::ScopedHook spoil([&](gdbsavesteps::Step step, int) {
        if (step != gdbsavesteps::Step::Written) return;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename() == "a00000009.gdbtable" && e.path().parent_path().filename() == "work.gdb") {
                QByteArray bytes = kv::test::readAll(e.path().string());
                const qsizetype at = bytes.lastIndexOf("\xc3\x89" "2");
                ASSERT_GE(at, 0);
                bytes[at + 2] = '#';
                kv::test::writeAll(QString::fromStdString(e.path().string()), bytes);
            }
    });
    kv::com::clearErrorInfo();
    EXPECT_EQ(fc->saveEdits(), S_FALSE);
    const auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find("field NAME: \"É2\" was written, \"É#\" was read back"), std::string::npos) << why->text();
    EXPECT_NE(why->text().find("the table was left as it was"), std::string::npos) << why->text();
    EXPECT_EQ(filesOf(folder), before);
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_EQ(fc->stopEditing(), S_OK);
}

TEST_F(SafeSaveTest, ARowSpoiltBesideTheRowsWrittenFailsTheSave)
{
    const std::string folder = freshParcels(50);
    const auto before = filesOf(folder);
    auto fc = openParcels(folder);
    bool started = false;
    ASSERT_EQ(fc->startEditing(started), S_OK);
    auto f = fc->row(40).query<IFeature>();
    f->setValue(fieldOf(fc.get(), "NAME"), std::string("b3"));
    f->store();
    // The copy spoilt once written as the driver can spoil it: the row after
    // the one written (not itself written) placed across its neighbour.
    kv::filegdb::gdbsavesteps::ScopedHook spoil([&](gdbsavesteps::Step step, int) {
        if (step != gdbsavesteps::Step::Written) return;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().filename() == "a00000009.gdbtablx" && e.path().parent_path().filename() == "work.gdb") {
                QByteArray bytes = kv::test::readAll(e.path().string());
                const int size = int(uint8_t(bytes[12]));
                // Row 42 said to start 2 bytes sooner, inside row 41.
                uint64_t at = 0;
                std::memcpy(&at, bytes.constData() + 16 + 41 * size, size_t(size));
                at -= 2;
                std::memcpy(bytes.data() + 16 + 41 * size, &at, size_t(size));
                kv::test::writeAll(QString::fromStdString(e.path().string()), bytes);
            }
    });
    kv::com::clearErrorInfo();
    EXPECT_EQ(fc->saveEdits(), S_FALSE);
    const auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find("the copy of the table was spoilt as it was written"), std::string::npos) << why->text();
    EXPECT_NE(why->text().find("the table was left as it was"), std::string::npos) << why->text();
    EXPECT_EQ(filesOf(folder), before);
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_EQ(fc->stopEditing(), S_OK);
}

namespace {

// The staged copy of the geodatabase a save writes (its "work.gdb" inside
// the staging folder beside the table); empty when there is none.
std::string stagedCopy(const std::string& folder)
{
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_directory() && e.path().filename() == "work.gdb") return e.path().string();
    return {};
}

// Runs change on the class "parcels" of the staged copy, opened by GDAL for
// writing, once the save has written its rows there and before it reads
// them back: what a driver that stored otherwise than asked would leave.
struct SpoilTheCopy {
    gdbsavesteps::ScopedHook hook;
    explicit SpoilTheCopy(const std::string& folder, std::function<void(GDALDataset&, OGRLayer&)> change)
        : hook([folder, change](gdbsavesteps::Step step, int) {
              if (step != gdbsavesteps::Step::Written) return;
              const std::string copy = stagedCopy(folder);
              ASSERT_FALSE(copy.empty());
              const char* drivers[] = {"OpenFileGDB", nullptr};
              GDALDatasetUniquePtr ds(GDALDataset::Open(copy.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers));
              ASSERT_TRUE(ds);
              OGRLayer* layer = ds->GetLayerByName("parcels");
              ASSERT_TRUE(layer);
              change(*ds, *layer);
          })
    {
    }
};

// Sets one value or the shape of row oid in the staged copy.
std::function<void(GDALDataset&, OGRLayer&)> storedOtherwise(int64_t oid, std::function<void(OGRFeature&)> change)
{
    return [oid, change](GDALDataset&, OGRLayer& layer) {
        OGRFeatureUniquePtr f(layer.GetFeature(oid));
        ASSERT_TRUE(f) << oid;
        change(*f);
        ASSERT_EQ(layer.SetFeature(f.get()), OGRERR_NONE);
    };
}

}  // namespace

TEST_F(SafeSaveTest, EveryPartOfEveryRowWrittenIsReadBackBeforeTheSaveReplacesTheTable)
{
    // One session: row 3's NAME and POP (the first and the last field)
    // changed, row 5 moved, row 7 deleted, a row added (it gets 51).
    auto session = [&](GdbFeatureClass* fc) {
        bool started = false;
        ASSERT_EQ(fc->startEditing(started), S_OK);
        ASSERT_TRUE(started);
        const int32_t name = fieldOf(fc, "NAME"), pop = fieldOf(fc, "POP");
        auto third = fc->row(2).query<IFeature>();
        ASSERT_EQ(third->oid(), 3);
        third->setValue(name, std::string("É3"));
        third->setValue(pop, int64_t(33));
        third->store();
        auto fifth = fc->row(4).query<IFeature>();
        ASSERT_EQ(fifth->oid(), 5);
        fifth->setGeometry(kv::engine::makePoint(70, 70).get());
        fifth->store();
        auto seventh = fc->row(6).query<IFeature>();
        ASSERT_EQ(seventh->oid(), 7);
        seventh->deleteFeature();
        auto added = fc->newFeature();
        added->setValue(name, std::string("new"));
        added->setValue(pop, int64_t(99));
        added->setGeometry(kv::engine::makePoint(150, 150).get());
        added->store();
    };
    auto move = [](double x, double y) {
        return [x, y](OGRFeature& f) { f.SetGeometryDirectly(new OGRPoint(x, y)); };
    };
    struct Case {
        const char* what;
        std::function<void(GDALDataset&, OGRLayer&)> spoil;
        const char* says;
    } cases[] = {
        {"the first field", storedOtherwise(3, [](OGRFeature& f) { f.SetField("NAME", "É#"); }),
         "row 3 was not stored as it was written (field NAME: \"É3\" was written, \"É#\" was read back)"},
        {"the last field", storedOtherwise(3, [](OGRFeature& f) { f.SetField("POP", 34); }),
         "row 3 was not stored as it was written (field POP: "},
        {"the shape of a row moved", storedOtherwise(5, move(71, 70)),
         "row 5 was not stored as it was written (the shape read back is not the one written)"},
        {"the shape of a row added", storedOtherwise(51, move(150, 151)),
         "row 51 was not stored as it was written (the shape read back is not the one written)"},
        {"a row deleted",
         [](GDALDataset&, OGRLayer& layer) {
             OGRFeature back(layer.GetLayerDefn());
             back.SetFID(7);
             back.SetField("NAME", "n7");
             back.SetField("POP", 7);
             back.SetGeometryDirectly(new OGRPoint(7, 0));
             ASSERT_EQ(layer.CreateFeature(&back), OGRERR_NONE);
             ASSERT_EQ(back.GetFID(), 7);
         },
         "row 7 was deleted but is still there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = freshParcels(50);
        const auto before = filesOf(folder);
        auto fc = openParcels(folder);
        session(fc.get());
        {
            SpoilTheCopy spoil(folder, c.spoil);
            kv::com::clearErrorInfo();
            EXPECT_EQ(fc->saveEdits(), S_FALSE);
        }
        const auto why = kv::com::takeErrorInfo();
        ASSERT_TRUE(why);
        EXPECT_NE(why->text().find(c.says), std::string::npos) << why->text();
        EXPECT_NE(why->text().find("the table was left as it was"), std::string::npos) << why->text();
        EXPECT_EQ(filesOf(folder), before);
        EXPECT_TRUE(leftovers(folder).empty());
        // The edits wait still: saved again, unspoilt, they are stored.
        ASSERT_EQ(fc->saveEdits(), S_OK) << kv::com::takeErrorInfo()->text();
        EXPECT_EQ(fc->stopEditing(), S_OK);
        fc.reset();
        auto names = namesIn(folder);
        ASSERT_TRUE(names);
        EXPECT_EQ(names->at(3), "É3");
        EXPECT_EQ(names->count(7), 0u);
        EXPECT_EQ(names->at(51), "new");
    }
}

TEST_F(SafeSaveTest, ACatalogueTableTheSaveChangedTakesItsPlaceWithTheTable)
{
    // The save's copy of the geodatabase gets a domain as its rows are
    // written (a catalogue table, GDB_Items, changed with the class): the
    // changed catalogue is put in place with the class's files.
    const std::string folder = freshParcels(50);
    const auto before = filesOf(folder);
    const auto names = namesIn(folder);
    ASSERT_TRUE(names);
    auto fc = openParcels(folder);
    edit(fc.get(), {5, 1});
    {
        SpoilTheCopy addDomain(folder, [](GDALDataset& copy, OGRLayer&) {
            // The domain takes the texts over.
            std::vector<OGRCodedValue> codes(2);
            codes[0] = {CPLStrdup("1"), CPLStrdup("one")};
            codes[1] = {CPLStrdup("2"), CPLStrdup("two")};
            std::string why;
            ASSERT_TRUE(copy.AddFieldDomain(
                std::make_unique<OGRCodedFieldDomain>("Kinds", "kinds of parcel", OFTInteger, OFSTNone, std::move(codes)),
                why))
                << why;
        });
        ASSERT_EQ(fc->saveEdits(), S_OK) << kv::com::takeErrorInfo()->text();
    }
    EXPECT_EQ(fc->stopEditing(), S_OK);
    fc.reset();
    const auto after = filesOf(folder);
    EXPECT_NE(after.at("a00000004.gdbtable"), before.at("a00000004.gdbtable"));
    EXPECT_EQ(after.at("a00000001.gdbtable"), before.at("a00000001.gdbtable"));
    const char* drivers[] = {"OpenFileGDB", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    ASSERT_TRUE(ds);
    const OGRFieldDomain* kinds = ds->GetFieldDomain("Kinds");
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->GetDescription(), "kinds of parcel");
    EXPECT_EQ(namesIn(folder), edited(*names, {5, 1}));
    EXPECT_TRUE(leftovers(folder).empty());
}

namespace {

// One moment of a save: a step of our own or of the swap, and whether the
// save was decided (the journal written) by then.
struct Moment {
    std::string name;
    bool decided = false;
};

// Calls `at` with each moment of a save as it is reached.
struct MomentHooks {
    gdbsavesteps::ScopedHook own;
    ScopedSwapHook swap;
    explicit MomentHooks(const std::function<void(const Moment&)>& at)
        : own([at](gdbsavesteps::Step s, int i) {
              const char* names[] = {"copied", "rows", "written", "checked"};
              at({std::string(names[int(s)]) + " " + std::to_string(i), false});
          }),
          swap([at](SwapStep s, int i) {
              const char* names[] = {"staged", "prepared", "committed", "moved", "finished"};
              at({std::string(names[int(s)]) + " " + std::to_string(i), s >= SwapStep::Committed});
              return 0;
          })
    {
    }
};

}  // namespace

TEST_F(SafeSaveTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewTableAndTheNextOpenSaysWhich)
{
    const Edits edits{200, 10};
    if (const auto words = kv::test::childWords()) {
        // The program that saves, killed by the system at that moment.
        const std::string folder = words->at(0), when = words->at(1);
        auto fc = openParcels(folder);
        edit(fc.get(), edits);
        MomentHooks hooks([&](const Moment& m) {
            if (m.name == when) ::kill(::getpid(), SIGKILL);
        });
        fc->saveEdits();
        ::_exit(3);
    }
    // Every moment of one whole save.
    std::vector<Moment> moments;
    {
        const std::string folder = freshParcels(400);
        auto fc = openParcels(folder);
        edit(fc.get(), edits);
        MomentHooks hooks([&](const Moment& m) { moments.push_back(m); });
        ASSERT_EQ(fc->saveEdits(), S_OK);
    }
    ASSERT_GE(moments.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        const Moment& when = moments[size_t(k) * (moments.size() - 1) / 19];
        SCOPED_TRACE(when.name);
        const std::string folder = freshParcels(400);
        const auto before = namesIn(folder);
        ASSERT_TRUE(before);
        const int status = kv::test::runChild({folder, when.name});
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        kv::engine::takeNotesForUser();
        // The next open settles it, says which, and reads the one table or the other.
        auto fc = openParcels(folder);
        const auto notes = kv::engine::takeNotesForUser();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes.front().find(folder + "/parcels"), std::string::npos) << notes.front();
        EXPECT_NE(notes.front().find(when.decided ? "has been finished" : "has been rolled back"), std::string::npos)
            << notes.front();
        const auto expected = when.decided ? edited(*before, edits) : *before;
        EXPECT_EQ(fc->featureCount(nullptr), int64_t(expected.size()));
        EXPECT_EQ(namesIn(folder), expected);
        EXPECT_TRUE(leftovers(folder).empty());
        bool started = false;
        EXPECT_EQ(fc->startEditing(started), S_OK);
        EXPECT_TRUE(started);
        EXPECT_EQ(fc->stopEditing(), S_OK);
    }
}

TEST_F(SafeSaveTest, TheWriteLockIsHeldAtEveryMomentOfTheSave)
{
    const std::string folder = freshParcels(200);
    auto fc = openParcels(folder);
    edit(fc.get(), {60, 5});
    int moments = 0, free = 0;
    {
        // Another program asking for the table's lock at each moment.
        MomentHooks hooks([&](const Moment&) {
            ++moments;
            GdbWriteLock other;
            if (other.acquire(folder, "\\parcels") != kGdbLockConflict) ++free;
        });
        ASSERT_EQ(fc->saveEdits(), S_OK);
    }
    EXPECT_GE(moments, 10);
    EXPECT_EQ(free, 0);
    GdbWriteLock after;
    EXPECT_EQ(after.acquire(folder, "\\parcels"), kGdbLockConflict);  // the session goes on
    EXPECT_EQ(fc->stopEditing(), S_OK);
    EXPECT_EQ(after.acquire(folder, "\\parcels"), kGdbOk);
}

TEST_F(SafeSaveTest, AFullDiskRefusesTheSaveWithItsReasonAndLeavesEveryByte)
{
    kv::test::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    // The disk full before the save, with room left but less than the copy
    // of the table needs (some 400 KB), after the first file is copied, as
    // the rows are written, and as the journal is to be written. Without
    // room at the start the save is refused before anything is copied.
    struct Case {
        const char* name;
        std::function<bool(const Moment&)> fillAt;
        int leftKilobytes = 0;  // free once filled
    } cases[] = {
        {"before", nullptr},
        {"with less room than the copy needs", nullptr, 64},
        {"after the first copy", [](const Moment& m) { return m.name == "copied 1"; }},
        {"part way through a copy", [](const Moment& m) { return m.name == "copied 1"; }, 8},
        {"while the rows are written", [](const Moment& m) { return m.name == "rows 64"; }},
        {"before the journal", [](const Moment& m) { return m.name == "prepared 0"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = disk.path() + "/" + std::to_string(++made) + ".gdb";
        makeParcels(folder, 2000);
        const auto before = filesOf(folder);
        auto fc = openParcels(folder);
        edit(fc.get(), {100, 300});
        const std::string filler = disk.path() + "/filler";
        if (!c.fillAt) {
            ASSERT_TRUE(disk.fill());
            fs::resize_file(filler, fs::file_size(filler) - uintmax_t(c.leftKilobytes) * 1024);
        }
        std::vector<std::string> reached;
        std::optional<MomentHooks> hooks;
        hooks.emplace([&](const Moment& m) {
            reached.push_back(m.name);
            if (!c.fillAt || !c.fillAt(m)) return;
            ASSERT_TRUE(disk.fill());
            fs::resize_file(filler, fs::file_size(filler) - uintmax_t(c.leftKilobytes) * 1024);
        });
        // Whatever the save makes in the geodatabase's folder (its staging folder first).
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
        kv::com::clearErrorInfo();
        EXPECT_EQ(fc->saveEdits(), S_FALSE);
        hooks.reset();
        char events[4096];
        const ssize_t heard = ::read(watch, events, sizeof events);
        ::close(watch);
        const auto why = kv::com::takeErrorInfo();
        ASSERT_TRUE(why);
        EXPECT_NE(why->text().find(folder), std::string::npos) << why->text();
        EXPECT_NE(why->text().find(qt_error_string(ENOSPC).toStdString()), std::string::npos) << why->text();
        EXPECT_NE(why->text().find("the table was left as it was"), std::string::npos) << why->text();
        if (!c.fillAt) {
            EXPECT_NE(why->text().find("(saving needs "), std::string::npos) << why->text();
            EXPECT_NE(why->text().find(" for a copy of the table, "), std::string::npos) << why->text();
            EXPECT_NE(why->text().find(" KB are free)"), std::string::npos) << why->text();
            EXPECT_TRUE(reached.empty()) << reached.front();
            EXPECT_LE(heard, 0) << "the save made files before it knew it had room";
        }
        fs::remove(filler);
        EXPECT_EQ(filesOf(folder), before);
        EXPECT_TRUE(leftovers(folder).empty());
        // With room again, the same edits are saved.
        EXPECT_EQ(fc->saveEdits(), S_OK);
        EXPECT_EQ(fc->stopEditing(), S_OK);
        fc.reset();
        fs::remove_all(folder);
    }
}

TEST_F(SafeSaveTest, ADamagedTableIsReportedAsItOpensAndIsNotEdited)
{
    // Flipped bytes in the low byte of some offsets of the row index: most
    // rows so placed start inside a neighbour, some exactly on one, some on
    // bytes the driver reads as a row of nothing.
    auto flipOffsets = [](int rows) {
        return [rows](const std::string& folder) {
            const std::string index = folder + "/a00000009.gdbtablx";
            QByteArray bytes = kv::test::readAll(index);
            std::mt19937 random(7);
            // Offsets of 5 bytes after a header of 16: the low bytes of 50 rows' offsets.
            for (int i = 0; i < 50; ++i) bytes[16 + 5 * qsizetype(random() % unsigned(rows))] ^= char(0x5a);
            kv::test::writeAll(QString::fromStdString(index), bytes);
        };
    };
    struct Case {
        const char* name;
        int rows;
        std::function<void(const std::string&)> damage;
        const char* says;
    } cases[] = {
        {"rows file cut in half", 300,
         [](const std::string& folder) {
             const std::string table = folder + "/a00000009.gdbtable";
             fs::resize_file(table, fs::file_size(table) / 2);
         },
         "a00000009.gdbtable holds"},
        {"flipped bytes in the row index", 300, flipOffsets(300), "a00000009.gdbtablx places"},
        {"flipped bytes in the row index of 200,000 rows", 200000, flipOffsets(200000), "a00000009.gdbtablx places"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = freshParcels(c.rows);
        c.damage(folder);
        const auto damaged = filesOf(folder);
        auto fc = openParcels(folder);
        const auto notes = kv::engine::takeNotesForUser();
        ASSERT_EQ(notes.size(), 1u);
        const std::string& note = notes.front();
        const std::string ofAll = " of " + std::to_string(c.rows) + " rows";
        EXPECT_NE(note.find(folder + "/parcels is damaged"), std::string::npos) << note;
        EXPECT_NE(note.find(c.says), std::string::npos) << note;
        EXPECT_NE(note.find(ofAll + " can be read; the table is opened read-only"), std::string::npos) << note;
        EXPECT_EQ(note.find(" " + std::to_string(c.rows) + ofAll), std::string::npos) << note;
        // The rows the note says can be read are the rows the program reads,
        // each as it was written: none read from bytes that are not its own.
        const size_t at = note.find(ofAll);
        ASSERT_NE(at, std::string::npos);
        const size_t from = note.rfind(' ', at - 1) + 1;
        int64_t said = -1;
        std::from_chars(note.data() + from, note.data() + at, said);
        const int32_t name = fieldOf(fc.get(), "NAME"), pop = fieldOf(fc.get(), "POP");
        int64_t read = 0, wrong = 0;
        auto cursor = fc->search(nullptr);
        while (auto f = cursor->next()) {
            ++read;
            const kv::engine::FieldValue text = f->value(name), number = f->value(pop);
            const bool asWritten = std::holds_alternative<std::string>(text) &&
                                   std::get<std::string>(text) == "n" + std::to_string(f->oid()) &&
                                   std::holds_alternative<int64_t>(number) && std::get<int64_t>(number) == f->oid();
            if (!asWritten && ++wrong <= 3) ADD_FAILURE() << "row " << f->oid() << " is not the row written";
        }
        EXPECT_EQ(read, said);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(fc->featureCount(nullptr), said);
        // Not editable: Start Editing says why and nothing is written.
        kv::com::clearErrorInfo();
        bool started = true;
        EXPECT_EQ(fc->startEditing(started), S_OK);
        EXPECT_FALSE(started);
        const auto why = kv::com::takeErrorInfo();
        ASSERT_TRUE(why);
        EXPECT_NE(why->text().find("is damaged"), std::string::npos) << why->text();
        EXPECT_FALSE(fc->supportsEditing());
        fc.reset();
        EXPECT_EQ(filesOf(folder), damaged);
    }
}

TEST_F(SafeSaveTest, ARowIndexWhoseHeaderClaimsHugeSizesIsReportedWithoutReadingThem)
{
    const std::string folder = freshParcels(300);
    // The count of blocks of offsets spoilt: 60,000 blocks (some 370 MB) in a file of a few KB.
    const std::string index = folder + "/a00000009.gdbtablx";
    QByteArray bytes = kv::test::readAll(index);
    const uint32_t blocks = 60000;
    std::memcpy(bytes.data() + 4, &blocks, 4);
    kv::test::writeAll(QString::fromStdString(index), bytes);
    kv::test::resetPeak();
    const double peakBefore = kv::test::peakMegabytes();
    auto fc = openParcels(folder);
    EXPECT_LT(kv::test::peakMegabytes() - peakBefore, 100.0);
    const auto notes = kv::engine::takeNotesForUser();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes.front().find("parcels is damaged: a00000009.gdbtablx is cut short"), std::string::npos)
        << notes.front();
    EXPECT_FALSE(fc->supportsEditing());
}

TEST_F(SafeSaveTest, WhatAnEarlierSaveLeftIsRemovedAtTheNextOpenAndTheUserTold)
{
    const std::string folder = freshParcels(20);
    const auto before = namesIn(folder);
    // The backup of the driver's own emulated transaction, as a killed save left it.
    fs::create_directory(folder + "/.ogrtransaction_backup");
    fs::copy_file(folder + "/a00000009.gdbtable", folder + "/.ogrtransaction_backup/a00000009.gdbtable");
    auto fc = openParcels(folder);
    const auto notes = kv::engine::takeNotesForUser();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes.front().find(".ogrtransaction_backup, left by a save that was cut short, was removed"),
              std::string::npos)
        << notes.front();
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_EQ(namesIn(folder), before);
    edit(fc.get(), {5, 1});
    EXPECT_EQ(fc->saveEdits(), S_OK);
    EXPECT_EQ(namesIn(folder), edited(*before, {5, 1}));
}

TEST_F(SafeSaveTest, ASaveThroughTheDriversOwnTransactionCutShortIsRolledBackAtTheNextOpen)
{
    if (const auto words = kv::test::childWords()) {
        // A program saving through GDAL's emulated transaction, killed with
        // half its rows written and on disk.
        const std::string folder = words->at(0);
        GDALAllRegister();
        const char* drivers[] = {"OpenFileGDB", nullptr};
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, drivers));
        OGRLayer* layer = ds ? ds->GetLayerByName("parcels") : nullptr;
        if (!layer || ds->StartTransaction(TRUE) != OGRERR_NONE) ::_exit(2);
        for (int64_t oid = 1; oid <= 150; ++oid) {
            OGRFeatureUniquePtr f(layer->GetFeature(oid));
            f->SetField("NAME", ("changed " + std::to_string(oid)).c_str());
            if (layer->SetFeature(f.get()) != OGRERR_NONE) ::_exit(2);
        }
        layer->SyncToDisk();
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    const std::string folder = freshParcels(300);
    const auto before = namesIn(folder);
    ASSERT_TRUE(before);
    const int status = kv::test::runChild({folder});
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fs::exists(folder + "/.ogrtransaction_backup/a00000009.gdbtable"));
    ASSERT_NE(namesIn(folder), before);  // half written
    auto fc = openParcels(folder);
    const auto notes = kv::engine::takeNotesForUser();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes.front().find(folder + "/parcels: a save that was cut short has been rolled back"), std::string::npos)
        << notes.front();
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_EQ(namesIn(folder), before);
    EXPECT_EQ(fc->featureCount(nullptr), 300);
    edit(fc.get(), {5, 1});
    EXPECT_EQ(fc->saveEdits(), S_OK);
    EXPECT_EQ(namesIn(folder), edited(*before, {5, 1}));
}

