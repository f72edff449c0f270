/*
 * Checks how a path is matched to the formats that can read it, and how classes are then opened,
 * listed, created and deleted. Each test that needs files writes fixtures or copies samples into a
 * folder of its own, then reads them back through the format table, the open functions or a
 * workspace on that folder. Refusals are caught as text, so that a test can look for the name of
 * the offending file. Several tests put a named pipe where a file is expected, because opening one
 * for reading blocks until a writer comes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "engine/formats/DataFormats.h"
#include "engine/data/IOutputClasses.h"
#include "engine/formats/raster/RasterDataset.h"
#include "engine/sources/Workspace.h"
#include "platform/com/ComError.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestFifo.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
namespace fs = std::filesystem;

namespace {

// An existing folder is kept with its contents, so each test needs a name of its own.
std::string freshFolder(const std::string& name)
{
    const fs::path dir = fs::path(kv::test::scratchDir()) / name;
    fs::create_directories(dir);
    return dir.string();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line runs.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Returns the text of the ComError that fn throws, or an empty string when it throws nothing.
// Searching the empty string finds no file name, so a missing refusal fails the caller's check
// too. Other exceptions pass through and fail the test.
std::string errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const kv::com::ComError& e) {
        return e.text();
    }
    return {};
}

}  // namespace

TEST(DataFormats, EachWritableFormatCreatesOpensListsAndDeletes)
{
    for (const char* id : {"kvg", "shapefile", "dbase", "csv", "gpkg", "geojson", "spatialite", "filegdb"}) {
        SCOPED_TRACE(id);
        const auto f = kv::test::writeFormatFixture(id, freshFolder(std::string("each-") + id));
        // The order of the matches counts: the first is the format used for the rest of the loop.
        const auto found = dataFormats().identify(f.path);
        ASSERT_FALSE(found.empty());
        EXPECT_STREQ(found.front()->id(), id);

        auto fc = openFeatureClass(f.path, f.name);
        EXPECT_EQ(fc->featureCount(nullptr), f.count);
        EXPECT_EQ(fc->geometryKind(), f.kind);
        // A plain table has no geometry and so no extent to compare.
        if (f.kind != kGeometryNone) {
            auto extent = kv::com::query<IVovDataset>(fc)->extent(nullptr);
            ASSERT_TRUE(extent);
            EXPECT_NEAR(extent->xMin(), -84.32, 0.01);
            EXPECT_NEAR(extent->yMax(), 36.59, 0.01);
        }
        // A fixture with an empty name is a file holding one class, listed as "nc"; the others are
        // containers whose class goes by f.name.
        const auto names = found.front()->classNames(f.path);
        EXPECT_NE(std::find(names.begin(), names.end(), f.name.empty() ? "nc" : f.name), names.end());
        // Lets go of the class before its data is deleted below.
        fc = nullptr;

        found.front()->remove(f.path, f.name);
        // Removing the class of a single-file format removes the file itself. A container may stay
        // on disk, but must no longer list the class.
        if (f.name.empty()) {
            EXPECT_FALSE(fs::exists(f.path));
        } else {
            const auto left = found.front()->classNames(f.path);
            EXPECT_EQ(std::find(left.begin(), left.end(), f.name), left.end());
        }
    }
}

TEST(DataFormats, RecognisesPathsByFormatAndRefusesWhatItCannotRead)
{
    const fs::path dir = freshFolder("recognise");
    // The folder is left empty, so its name is enough for it to be taken as a geodatabase.
    fs::create_directories(dir / "city.gdb");
    writeText(dir / "plain.json", R"({"name": "not geographic"})");
    // Shares its ending with plain.json but is expected to match, so the content has to decide
    // between them.
    writeText(dir / "roads.json", R"({"type": "FeatureCollection", "features": []})");
    writeText(dir / "notes.xyz", "nothing a reader knows");
    // mkfifo fails if the path already exists, so this also needs a folder not used before.
    ASSERT_EQ(::mkfifo((dir / "pipe.shp").c_str(), 0600), 0);

    struct Case {
        fs::path path;
        std::vector<std::string> formats;
    } cases[] = {
        {kv::test::samplePath("world.gpkg"), {"gpkg", "raster"}},  // a GeoPackage may hold tiles instead
        {kv::test::samplePath("L7_ETMs.tif"), {"raster"}},
        {dir / "city.gdb", {"filegdb"}},
        {dir / "roads.json", {"geojson"}},
        {dir / "plain.json", {}},
        {dir / "notes.xyz", {}},
        {dir / "pipe.shp", {}},  // never opened: a pipe would block the reader
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::vector<std::string> got;
        // The ids are compared as a list, so the order of the formats is checked as well as their
        // presence.
        for (const DataFormat* f : dataFormats().identify(c.path.string())) got.emplace_back(f->id());
        EXPECT_EQ(got, c.formats);
    }

    // The messages must name the file, so that a user can tell which path was refused.
    EXPECT_NE(errorOf([&] { openFeatureClass((dir / "notes.xyz").string()); }).find("notes.xyz"), std::string::npos);
    EXPECT_NE(errorOf([&] { openFeatureClass((dir / "pipe.shp").string()); }).find("neither a file nor a folder"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { openRasterDataset(kv::test::samplePath("nc.dbf")); }).find("nc.dbf"), std::string::npos);
    EXPECT_EQ(openRasterDataset(kv::test::samplePath("elev.tif"))->bandCount(), 1);

    // Endings are compared without regard to case; a KVG file and a shapefile
    // of one name would share their attribute file.
    EXPECT_TRUE(dataFormats().is("/data/ROADS.SHP", "shapefile"));
    // The stem keeps its case while the new ending is in lower case: ROADS.SHP gives ROADS.kvg.
    EXPECT_EQ(dataFormats().attributeSharers("/data/ROADS.SHP"), std::vector<std::string>{"/data/ROADS.kvg"});
    EXPECT_EQ(dataFormats().attributeSharers("/data/roads.kvg"), std::vector<std::string>{"/data/roads.shp"});
    // A path without an ending gives null, which callers must test before using the result.
    EXPECT_EQ(dataFormats().forEnding("/data/roads"), nullptr);
}

// What the table answers about a path's side files and kind, for code that
// must never look at an ending itself: a raster's world file and .prj, the
// rasters the program writes, a personal database, a geodatabase folder.
TEST(DataFormats, AnswersForSideFilesAndKindsOfPaths)
{
    // A world file's ending is the first and last letters of the raster's ending plus "w": .tif
    // gives .tfw and .jpeg gives .jgw. The letters keep their case and the "w" is lower case, so
    // .TIF gives .TFw. Just the last ending is replaced, so x.tar.kvr gives x.tar.krw, and dots in
    // folder names or at the start of a file name are left alone.
    struct Side {
        const char* path;
        const char* world;  // "" none
        const char* projection;
    } sides[] = {
        {"/d/x.tif", "/d/x.tfw", "/d/x.prj"},       {"/d/x.kvr", "/d/x.krw", "/d/x.prj"},
        {"/d/x.jpeg", "/d/x.jgw", "/d/x.prj"},      {"/d/x.lan", "/d/x.lnw", "/d/x.prj"},
        {"/d/x.TIF", "/d/x.TFw", "/d/x.prj"},       {"/d/x.tar.kvr", "/d/x.tar.krw", "/d/x.tar.prj"},
        {"/maps.v2/dem.kvr", "/maps.v2/dem.krw", "/maps.v2/dem.prj"},
        {"/d/.hidden.tif", "/d/.hidden.tfw", "/d/.hidden.prj"},
        {"/d/roads.shp", "", ""},                   {"/d/roads.kvg", "", ""},
    };
    for (const Side& c : sides) {
        SCOPED_TRACE(c.path);
        const DataFormat* f = dataFormats().forEnding(c.path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->worldFilePath(c.path), c.world);
        EXPECT_EQ(f->projectionFilePath(c.path), c.projection);
    }
    EXPECT_EQ(dataFormats().rasterOutputEndings(), (std::vector<std::string>{".tif", ".tiff", ".jpg", ".jpeg", ".kvr", ".lan"}));
    EXPECT_EQ(dataFormats().ownRasterEnding(), ".kvr");

    // Only the last ending of the file name decides: parcels.mdb.shp is not a personal database,
    // nor is a file inside a folder called d.mdb.
    const std::pair<const char*, bool> databases[] = {{"/d/parcels.mdb", true}, {"/d/PARCELS.MDB", true},
                                                      {"/d/parcels.mdb.shp", false}, {"/d.mdb/parcels", false}};
    for (const auto& [path, personal] : databases) EXPECT_EQ(dataFormats().isPersonalDatabase(path), personal) << path;
    // Under a Turkish locale too: "I" folds to "i" only as ASCII.
    EXPECT_TRUE(dataFormats().is("/d/CITY.GDB", "filegdb"));
    EXPECT_FALSE(dataFormats().is("/d/city.gdb.zip", "filegdb"));
}

TEST(DataFormats, PipesBesideOrInsideDataAreNeverOpened)
{
    // GDAL opens a shapefile's ".dbf", a raster's ".aux.xml" and a folder's
    // files by name; a pipe in their place would block it for ever.
    const fs::path dir = freshFolder("pipes");
    // nc.dbf is left out here because a pipe takes its name below.
    for (const char* part : {"nc.shp", "nc.shx", "nc.prj"}) fs::copy_file(kv::test::samplePath(part), dir / part);
    fs::copy_file(kv::test::samplePath("elev.tif"), dir / "elev.tif");
    const fs::path inside = dir / "folder";
    fs::create_directories(inside);
    for (const char* part : {"nc.shp", "nc.shx", "nc.dbf"}) fs::copy_file(kv::test::samplePath(part), inside / part);
    kv::test::TestFifo dbf((dir / "nc.dbf").string());
    kv::test::TestFifo aux((dir / "elev.tif.aux.xml").string());
    // The folder also holds a complete shapefile. Opening the folder as a whole is still refused
    // because of this pipe, while opening nc.shp by its own path works.
    kv::test::TestFifo stray((inside / "stray.shp").string());

    const std::string shapefile = errorOf([&] { openFeatureClass((dir / "nc.shp").string()); });
    EXPECT_NE(shapefile.find("nc.dbf"), std::string::npos) << shapefile;
    const std::string raster = errorOf([&] { openRasterDataset((dir / "elev.tif").string()); });
    EXPECT_NE(raster.find("elev.tif.aux.xml"), std::string::npos) << raster;
    const std::string folder = errorOf([&] { openFeatureClass(inside.string()); });
    EXPECT_NE(folder.find("stray.shp (in the folder of the data)"), std::string::npos) << folder;
    // A file of that folder whose own name has no pipe beside it opens.
    EXPECT_EQ(openFeatureClass((inside / "nc.shp").string())->featureCount(nullptr), 100);
    // Asked after all the opens, so it covers each of them; a right error message alone would not
    // show that no reader had waited.
    EXPECT_FALSE(dbf.releasedAReader() || aux.releasedAReader() || stray.releasedAReader()) << "a reader waited on a pipe";
}

// The side files of a set and the entries of a listed folder: a pipe among
// them is refused by name or passed over, never read.
TEST(DataFormats, APipeAsASideFileOrAmongTheFilesOfAFolderIsNeverRead)
{
    const fs::path dir = freshFolder("side-pipes");
    for (const char* part : {"nc.shp", "nc.shx", "nc.dbf"}) fs::copy_file(kv::test::samplePath(part), dir / part);
    kv::test::TestFifo prj((dir / "nc.prj").string());
    const fs::path kvgDir = dir / "kvg";
    fs::create_directories(kvgDir);
    kv::test::writeFormatFixture("kvg", kvgDir.string());
    // Frees the name for the pipe made next, in case the fixture wrote a projection file of its
    // own.
    fs::remove(kvgDir / "nc.prj");
    kv::test::TestFifo kvgPrj((kvgDir / "nc.prj").string());
    // Telling GeoJSON from other JSON takes a look at the content, so listing this folder would be
    // tempted to read the pipe.
    kv::test::TestFifo json((kvgDir / "roads.json").string());

    const std::string shapefile = errorOf([&] { openFeatureClass((dir / "nc.shp").string()); });
    EXPECT_NE(shapefile.find("nc.prj is not a regular file"), std::string::npos) << shapefile;
    const std::string kvg = errorOf([&] { openFeatureClass((kvgDir / "nc.kvg").string()); });
    EXPECT_NE(kvg.find("nc.prj"), std::string::npos) << kvg;
    auto ws = kv::com::make<WorkspaceFactory>()->openWorkspace(kvgDir.string()).query<IDBWorkspace4>();
    ASSERT_TRUE(ws);
    // Listing is more lenient than opening: nc.kvg is still named although opening it was refused
    // above, and the roads.json pipe is passed over without an error.
    EXPECT_EQ(ws->names(), std::vector<std::string>{"nc.kvg"});
    EXPECT_FALSE(prj.releasedAReader() || kvgPrj.releasedAReader() || json.releasedAReader()) << "a reader waited on a pipe";
}

TEST(Workspace, FolderListsTheClassFilesOfEachFormat)
{
    const std::string dir = freshFolder("listing");
    kv::test::writeFormatFixture("shapefile", dir);
    // The shapefile moves to the stem "a" because the KVG fixture written next uses nc.dbf as
    // well. The .cpg is deleted rather than renamed, so that it does not end up beside the KVG
    // file.
    fs::rename(dir + "/nc.shp", dir + "/a.shp");
    fs::rename(dir + "/nc.shx", dir + "/a.shx");
    fs::rename(dir + "/nc.dbf", dir + "/a.dbf");
    fs::rename(dir + "/nc.prj", dir + "/a.prj");
    fs::remove(dir + "/nc.cpg");
    kv::test::writeFormatFixture("kvg", dir);  // nc.kvg with its nc.dbf, not a table of its own
    // No shapefile or KVG file shares this stem, so the .dbf counts as a table in its own right,
    // unlike a.dbf and nc.dbf.
    fs::copy_file(kv::test::samplePath("world.dbf"), dir + "/world.dbf");
    kv::test::writeFormatFixture("filegdb", dir);  // nc.gdb, a folder
    fs::create_directories(dir + "/plain folder");
    // Looks like comma-separated text, but its .txt ending must keep it out of the list.
    writeText(dir + "/notes.txt", "a,b\n1,2\n");
    writeText(dir + "/plain.json", "{}");

    auto ws = kv::com::make<WorkspaceFactory>()->openWorkspace(dir).query<IDBWorkspace4>();
    ASSERT_TRUE(ws);
    // The names come sorted and with their endings, and the geodatabase folder counts as one
    // entry. The plain folder, the side files and the two text files are absent.
    EXPECT_EQ(ws->names(), (std::vector<std::string>{"a.shp", "nc.gdb", "nc.kvg", "world.dbf"}));
    EXPECT_EQ(ws->kindOf("nc.kvg"), kGeometryPolygon);

    // New classes in a folder are files of the tools' output formats only.
    auto created = ws->createClass("made", "", kGeometryLine, ws->fieldsOf("a.shp").get());
    // "made" has no ending, so the class is written as KVG, where a line has shape code 5.
    EXPECT_EQ(kv::com::query<IKvgFeatureClass>(created)->shapeCode(), 5);
    // Releases the new class before its files are deleted below.
    created = nullptr;
    EXPECT_THROW(ws->createClass("made.geojson", "", kGeometryLine, ws->fieldsOf("a.shp").get()), kv::com::ComError);
    // Deleting by the KVG name must take the attribute file with it, or a leftover made.dbf would
    // be listed as a table like world.dbf.
    ws->deleteTable("made.kvg");
    EXPECT_FALSE(fs::exists(dir + "/made.kvg"));
    EXPECT_FALSE(fs::exists(dir + "/made.dbf"));

    // The geodatabase is a workspace of its own.
    auto gdb = kv::com::make<WorkspaceFactory>()->openWorkspace(dir + "/nc.gdb").query<IDBWorkspace>();
    ASSERT_TRUE(gdb);
    // Inside the geodatabase the class goes by its own name without an ending, and that name is
    // what openClass takes.
    EXPECT_EQ(gdb->names(), std::vector<std::string>{"counties"});
    EXPECT_EQ(kv::com::query<IFeatureClass>(gdb->openClass("counties"))->featureCount(nullptr), 100);
}
