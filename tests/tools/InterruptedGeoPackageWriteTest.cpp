// A mapnote or an exported layer written into a GeoPackage that holds other
// tables is there whole or not at all: the program killed at any moment of
// the write leaves a GeoPackage whose every table opens (the cut-short write
// undone although the program reads it read-only), with the new table absent
// or holding every row; a full disk fails the write in words that say so and
// the GeoPackage keeps what it had.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/carto/FeatureLayer.h"
#include "engine/carto/MapnoteLayers.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/saving/SaveJournal.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/UnprivilegedAccess.h"
#include "tools/FeatureExport.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace interrupted_gpkg {

constexpr int kNotes = 30000;
constexpr int kParcels = 25;
constexpr int kSourcePoints = 30000;


std::vector<kv::tools::MapnoteLabel> manyNotes(int count)
{
    std::vector<kv::tools::MapnoteLabel> notes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        notes[size_t(i)].text = "note " + std::to_string(i);
        notes[size_t(i)].x = 1000.0 + i % 300;
        notes[size_t(i)].y = 2000.0 + i / 300;
        notes[size_t(i)].featureId = i;
    }
    return notes;
}

// A GeoPackage written by GDAL itself: a polygon table "Parcels", and beside
// it (source) a point table "Wells" of many points to export.
void writeParcels(const std::string& path, int count, const char* name, bool points)
{
    kv::engine::ensureGdal();
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRSpatialReference sr;
    sr.importFromEPSG(32633);
    OGRLayer* layer = ds->CreateLayer(name, &sr, points ? wkbPoint : wkbPolygon, nullptr);
    OGRFieldDefn number("N", OFTInteger);
    layer->CreateField(&number);
    ds->StartTransaction();
    for (int i = 0; i < count; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField(0, i);
        if (points) {
            f.SetGeometryDirectly(new OGRPoint(i % 250, i / 250));
        } else {
            auto* ring = new OGRLinearRing;
            ring->addPoint(i, 0);
            ring->addPoint(i + 1, 0);
            ring->addPoint(i + 1, 1);
            ring->addPoint(i, 0);
            auto* polygon = new OGRPolygon;
            polygon->addRingDirectly(ring);
            f.SetGeometryDirectly(polygon);
        }
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    ds->CommitTransaction();
}

// Each table of the database as the program opens it, with its count; a
// table that does not open counts -1 (and the reason is kept). "Parcels" is
// opened first by its name, as a document's layer on it is (listing the
// tables may open the file to write).
std::map<std::string, int> tablesAsOpened(const std::string& path, std::string& problems)
{
    const kv::engine::DataFormat* gpkg = kv::engine::dataFormats().byId("gpkg");
    std::map<std::string, int> out;
    try {
        auto fc = kv::com::query<IFeatureClass>(gpkg->open(path, "Parcels"));
        out["Parcels"] = fc ? fc->featureCount(nullptr) : -1;
    } catch (const std::exception& e) {
        out["Parcels"] = -1;
        problems += "Parcels: " + kv::com::errorText(e) + "; ";
    }
    std::vector<std::string> names;
    try {
        names = gpkg->classNames(path);
    } catch (const std::exception& e) {
        problems += std::string(e.what()) + "; ";
        return out;
    }
    for (const std::string& name : names) {
        if (out.count(name)) continue;
        try {
            auto fc = kv::com::query<IFeatureClass>(gpkg->open(path, name));
            out[name] = fc ? fc->featureCount(nullptr) : -1;
        } catch (const std::exception& e) {
            out[name] = -1;
            problems += name + ": " + kv::com::errorText(e) + "; ";
        }
    }
    return out;
}

std::string markerOf(const std::string& database) { return database + ".rows-done"; }

// Runs the write in a fresh child program (the running test again, never a
// fork of this process, whose Qt and GDAL threads would not come along): what
// it writes, into which database, and the moment (a row, counted from 1) at
// which it kills itself. At 0 the child runs to the end, touching a marker
// file once the last row is handed over, or (killAfter set) is killed that
// long after that (in the table's making, its commit or after). Returns the
// child's wait status.
int runWriter(const std::string& what, const std::string& database, int at, std::chrono::microseconds killAfter = {})
{
    std::error_code ec;
    fs::remove(markerOf(database), ec);
    kv::test::StartedChild child({what, database, std::to_string(at)});
    EXPECT_GT(child.pid(), 0);
    if (child.pid() <= 0) return -1;
    if (at == 0 && killAfter.count() > 0) {
        int status = 0;
        while (!fs::exists(markerOf(database), ec)) {
            if (::waitpid(child.pid(), &status, WNOHANG) == child.pid()) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(killAfter);
        ::kill(child.pid(), SIGKILL);
    }
    return child.wait();
}

// The child's write: the notes (or the source's points) into the database.
void childWrites(const std::string& what, const std::string& database, int at)
{
    int row = 0;
    auto moment = [&, at](int total) {
        ++row;
        if (row == at) ::kill(::getpid(), SIGKILL);
        if (row == total) std::ofstream(markerOf(database)) << "done";
    };
    if (what == "mapnote") {
        const auto notes = manyNotes(kNotes);
        kv::tools::MapnoteRun run;
        run.tick = [&] { moment(kNotes); };
        std::string name = "Notes";
        QString reason;
        ASSERT_TRUE(kv::tools::WriteMapnote(QString::fromStdString(database), name, notes, nullptr, 5000, &reason, run))
            << reason.toStdString();
        return;
    }
    const std::string source = fs::path(database).parent_path().string() + "/wells.gpkg";
    auto fc = kv::com::query<IFeatureClass>(kv::engine::dataFormats().byId("gpkg")->open(source, "Wells"));
    ASSERT_TRUE(fc);
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->setFeatureClass(fc.get());
    kv::tools::FeatureExportRequest request;
    request.layer = layer.query<IFeatureLayer>().get();
    request.path = QString::fromStdString(database);
    request.tick = [&] { moment(kSourcePoints); };
    const kv::tools::FeatureExportOutcome outcome = kv::tools::ExportLayerFeatures(request, {}, nullptr);
    ASSERT_EQ(outcome.result, kv::tools::FeatureExportOutcome::Written) << outcome.message.toStdString();
}


// In the child a test started: the write its words ask for, then the end
// (a failure there is the child's exit status).
void writeIfChild()
{
    const auto words = kv::test::childWords();
    if (!words) return;
    if (words->size() == 3) childWrites(words->at(0), words->at(1), std::atoi(words->at(2).c_str()));
    ::_exit(words->size() == 3 && !::testing::Test::HasFailure() ? 0 : 1);
}

TEST(InterruptedGeoPackageWrite, KilledAtAnyMomentTheNewTableIsWholeOrAbsentAndEveryTableOpens)
{
    writeIfChild();
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The mapnote's table and the export's class, the "Export" class named
    // after a layer without a name.
    const std::pair<const char*, const char*> writes[] = {{"mapnote", "Notes"}, {"export", "Export"}};
    // The export's source, written once and copied beside each database.
    QTemporaryDir sourceDir;
    ASSERT_TRUE(sourceDir.isValid());
    const std::string wells = sourceDir.path().toStdString() + "/wells.gpkg";
    writeParcels(wells, kSourcePoints, "Wells", true);
    for (const auto& [what, table] : writes) {
        const int rows = std::string(what) == "mapnote" ? kNotes : kSourcePoints;
        // Rows at random, the last, and moments after the last
        // row was handed over (the table's index, the commit, the close).
        std::vector<int> moments{rows};
        for (int i = 0; i < 2; ++i) moments.push_back(std::uniform_int_distribution<int>(1, rows - 1)(random));
        std::vector<int> delaysUs;
        for (int i = 0; i < 3; ++i) delaysUs.push_back(std::uniform_int_distribution<int>(1, 300000)(random));
        for (size_t k = 0; k < moments.size() + delaysUs.size(); ++k) {
            const bool timed = k >= moments.size();
            const int at = timed ? 0 : moments[k];
            const int delay = timed ? delaysUs[k - moments.size()] : 0;
            SCOPED_TRACE(std::string(what) + (timed ? " killed " + std::to_string(delay) + " us after the last row"
                                                    : " killed at row " + std::to_string(at)));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const std::string database = dir.path().toStdString() + "/parcels.gpkg";
            writeParcels(database, kParcels, "Parcels", false);
            if (std::string(what) == "export") fs::copy_file(wells, dir.path().toStdString() + "/wells.gpkg");
            const int status = runWriter(what, database, at, std::chrono::microseconds(delay));
            ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

            std::string problems;
            const std::map<std::string, int> tables = tablesAsOpened(database, problems);
            EXPECT_TRUE(problems.empty()) << problems;
            ASSERT_EQ(tables.count("Parcels"), 1u);
            EXPECT_EQ(tables.at("Parcels"), kParcels);
            if (WIFEXITED(status)) EXPECT_EQ(tables.count(table), 1u) << "a write that finished is there";
            if (tables.count(table)) {
                EXPECT_EQ(tables.at(table), rows) << "a table that is there holds every row";
                if (std::string(what) == "mapnote") {
                    auto notes = kv::com::query<IFeatureClass>(kv::engine::dataFormats().byId("gpkg")->open(database, table));
                    ASSERT_TRUE(notes && kv::engine::isMapnoteTable(notes.get()));
                    double scale = 0;
                    const auto read = kv::tools::ReadMapnote(notes.get(), &scale);
                    ASSERT_EQ(read.size(), size_t(kNotes));
                    EXPECT_EQ(read.back().text, "note " + std::to_string(kNotes - 1));
                    EXPECT_DOUBLE_EQ(scale, 1.0 / 5000);
                }
            }
            std::string names;
            for (const auto& [name, count] : tables) names += name + " (" + std::to_string(count) + ") ";
            EXPECT_EQ(tables.size(), tables.count(table) + 1) << "no other table is left: " << names;
        }
    }
}

// A database whose journal says a write was cut short, in a folder that
// cannot be written: the open says so, naming the file, instead of SQLite's
// words for a database that may not be written.
TEST(InterruptedGeoPackageWrite, AJournalThatCannotBeUndoneIsToldInWords)
{
    writeIfChild();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string database = folder + "/parcels.gpkg";
    writeParcels(database, kParcels, "Parcels", false);
    const int status = runWriter("mapnote", database, kNotes);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_TRUE(fs::exists(database + "-journal"));
    std::string problems;
    {
        kv::test::UnprivilegedAccess access(folder);
        if (!access.active()) GTEST_SKIP() << access.skipReason();
        access.makeReadOnly(database);
        access.makeReadOnly(folder);
        tablesAsOpened(database, problems);
    }
    EXPECT_NE(problems.find("parcels.gpkg holds a write that was cut short and cannot be undone here"), std::string::npos)
        << problems;
    EXPECT_EQ(problems.find("readonly"), std::string::npos) << problems;
    // Where it can be written, the next open undoes it and every table opens.
    problems.clear();
    const std::map<std::string, int> tables = tablesAsOpened(database, problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_EQ(tables, (std::map<std::string, int>{{"Parcels", kParcels}}));
}

TEST(InterruptedGeoPackageWrite, AFullDiskFailsTheMapnoteInWordsAndTheGeoPackageKeepsWhatItHad)
{
    kv::test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const std::string database = disk.path() + "/parcels.gpkg";
    writeParcels(database, kParcels, "Parcels", false);
    std::string name = "Notes";
    QString reason;
    EXPECT_FALSE(kv::tools::WriteMapnote(QString::fromStdString(database), name, manyNotes(kNotes), nullptr, 5000, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("parcels.gpkg"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("the disk is full"))) << reason.toStdString();
    std::string problems;
    const std::map<std::string, int> tables = tablesAsOpened(database, problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_EQ(tables, (std::map<std::string, int>{{"Parcels", kParcels}}));
    EXPECT_FALSE(fs::exists(database + "-journal"));
}

}  // namespace interrupted_gpkg
