// Workspaces, the shared geodatabase cache, new classes with their name
// rules, and row values, on geodatabases made here.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "filegdb/api/GdbEnumRows.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GdbWorkspace.h"
#include "filegdb/component/GeodatabaseCache.h"
#include "filegdb/component/NameRules.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

using namespace kv::filegdb;
using kv::com::Variant;

namespace {

// Drives workspaces on geodatabases made in a temporary folder and checks what they report back.
// Tests on the fixture start with data.gdb newly created and held open by ws, so its holder count
// begins at one. From there they open, create and close further workspaces and compare the results
// with the counts in GeodatabaseCache, the tables handed back and the listings. Error texts and
// the name rules need no geodatabase and are tested by direct calls.
struct WorkspaceFixture : ::testing::Test {
    // Deletes the folder when the fixture is destroyed, which is after TearDown has closed ws and
    // so after the workspace has let go of its files.
    QTemporaryDir dir;
    std::string folder;
    GdbWorkspace ws;
    void SetUp() override
    {
        folder = dir.filePath("data.gdb").toStdString();
        ASSERT_TRUE(ws.create(folder));
    }
    // Also runs after tests that have closed ws themselves, so close has to accept a workspace
    // that holds nothing.
    void TearDown() override { ws.close(); }
};

// Gives the field names in table order, so a comparison with the result checks the order as well
// as the spelling.
std::vector<std::string> namesOf(const GdbTable& t)
{
    std::vector<std::string> out;
    for (const auto& f : t.fields()) out.push_back(f.name);
    return out;
}

}  // namespace

// Follows the holder count through opens and closes: one from the fixture, two once the link is
// opened, one after ws closes, zero after the second closes.
TEST_F(WorkspaceFixture, WorkspacesOfOneFolderInAnyCaseShareItsGeodatabase)
{
    EXPECT_EQ(GeodatabaseCache::holders(folder), 1);
    const std::string upper = dir.filePath("DATA.GDB").toStdString();
    // The folder in another case: the same files on a case-sensitive system
    // only through a link, as a mounted share of another system would give.
    ASSERT_TRUE(QFile::link(QString::fromStdString(folder), QString::fromStdString(upper)));
    GdbWorkspace second;
    ASSERT_TRUE(second.open(upper));
    EXPECT_EQ(second.geodatabase(), ws.geodatabase());
    EXPECT_EQ(GeodatabaseCache::holders(folder), 2);
    ws.close();
    // The spelling is swapped on purpose: the count has to be found under either path, whichever
    // workspace is left holding the geodatabase.
    EXPECT_EQ(GeodatabaseCache::holders(upper), 1);
    second.close();
    EXPECT_EQ(GeodatabaseCache::holders(folder), 0);

    // Open refuses what is not a ".gdb" folder, and lets go of what it held.
    ASSERT_TRUE(ws.open(folder));
    // An ordinary file with the right extension, to show that the name alone is not enough for
    // open.
    QFile file(dir.filePath("file.gdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Four ways to be refused: a file instead of a folder, a path that does not exist, a bare
    // "gdb" without its dot, and an existing folder without the extension.
    for (const std::string& bad : {dir.filePath("file.gdb").toStdString(), dir.filePath("none.gdb").toStdString(),
                                  std::string("gdb"), dir.path().toStdString()})
        EXPECT_FALSE(ws.open(bad)) << bad;
    EXPECT_FALSE(ws.isOpen());
    EXPECT_EQ(GeodatabaseCache::holders(folder), 0);
    EXPECT_FALSE(ws.create(folder));  // something is there
    EXPECT_EQ(GdbWorkspace::errorMessage(kGdbAccessDenied), "Access Denied");
    // A code without a text of its own is shown as a signed decimal number, so -1 stays -1 and is
    // not turned into a large unsigned value.
    EXPECT_EQ(GdbWorkspace::errorMessage(7), "Error code=7");
    EXPECT_EQ(GdbWorkspace::errorMessage(-1), "Error code=-1");
}

TEST(GdbErrorMessages, EveryCodeOfTheLibraryReadsAsItsName)
{
    // The library's codes with the texts users are shown; a code answers the
    // first text listed for it.
    const struct {
        GdbResult code;
        const char* text;
    } cases[] = {
        {code(0x00000000), "OK"},
        {code(0x00000001), "False"},
        {code(0x80004005), "Fail"},
        {code(0x80070057), "Invalid arguments"},
        {code(0x80004001), "Not implement"},
        {code(0x8007000E), "Out of memory"},
        {code(0x80004003), "Pointer error"},
        {code(0x80004002), "No interface"},
        {code(0x8000FFFF), "Unexpected"},
        {code(0x80070005), "Access Denied"},
        {code(0x80070002), "FILE_NOT_FOUND"},
        {code(0x80070003), "PATH_NOT_FOUND"},
        {code(0x80070052), "CANNOT_MAKE"},
        {code(0x80070019), "SEEK"},
        {code(0x80070006), "INVALID_HANDLE"},
        {code(0x80070050), "FILE_EXISTS"},
        {code(0x80070027), "HANDLE_DISK_FULL"},
        {code(0x80040205), "NO_PERMISSION"},
        {code(0x80040203), "NOT_SUPPORTED"},
        {code(0x80040211), "FILE_IO"},
        {code(0x80040653), "FIELD_NOT_FOUND"},
        {code(0x80040652), "FIELD_INVALID_NAME"},
        {code(0x80040659), "FIELD_NOT_NULLABLE"},
        {code(0x80040658), "FIELD_NOT_EDITABLE"},
        {code(0x80040655), "FIELD_INVALID_TYPE"},
        {code(0x80040654), "FIELD_ALREADY_EXISTS"},
        {code(0x80040705), "FIELDS_MULTIPLE_OIDS"},
        {code(0x80040706), "FIELDS_MULTIPLE_GEOMETRIES"},
        {code(0x80040708), "FIELDS_MULTIPLE_RASTERS"},
        {code(0x80040709), "FIELDS_MULTIPLE_GLOBALIDS"},
        {code(0x8004070A), "FIELDS_EMPTY"},
        {code(0x8004065B), "FIELD_CANNOT_DELETE_REQUIRED_FIELD"},
        {code(0x80040352), "TABLE_INVALID_NAME"},
        {code(0x80040351), "TABLE_NOT_FOUND"},
        {code(0x80040353), "TABLE_ALREADY_EXISTS"},
        {code(0x80040354), "TABLE_NO_OID_FIELD"},
        {code(0x80040302), "DATASET_INVALID_NAME"},
        {code(0x80040303), "DATASET_ALREADY_EXISTS"},
        {code(0x80040753), "INDEX_NOT_FOUND"},
        {code(0x8004120F), "GRID_SIZE_TOO_SMALL"},
        {code(0x80041202), "INVALID_GRID_SIZE"},
        {code(0x80041207), "NO_SPATIALREF"},
        {code(0x80040207), "INVALID_SQL"},
        {code(0x80041901), "XML_PARSE_ERROR"},
        {code(0x80041252), "SPATIALFILTER_INVALID_GEOMETRY"},
        {code(0x80041204), "SPATIALREF_INVALID"},
        {code(0x8004025A), "WORKSPACE_ALREADY_EXISTS"},
        {code(0x8004021B), "INVALID_RELEASE"},
        {code(0x8004022D), "LOCK_CONFLICT"},
        {code(0x80040216), "SCHEMA_LOCK_CONFLICT"},
        {code(0x80040218), "OBJECT_NOT_LOCKED"},
        {code(0x80040263), "WORKSPACE_READONLY"},
        {code(0x8004056F), "CANNOT_EDIT_COMPRESSED_DATASET"},
        {code(0x80040570), "CANNOT_UPDATE_COMPRESSED_DATASET"},
        {code(0x80040573), "COMPRESSED_DATASET_NOT_INSTALLED"},
        {code(0x8004022F), "NEGATIVE_FID"},
        {code(0x8004100D), "FEATURE_VALUE_TYPE_MISMATCH"},
        {code(0x80040955), "ROW_BAD_VALUE"},
        {code(0x80040956), "ROW_ALREADY_EXISTS"},
        {code(0x80040952), "ROW_NOT_FOUND"},
        {code(0x80040229), "TABLE_SIZE_EXCEEDED"},
        {code(0x8004055A), "NOT_EDITING"},
        {code(0x80040223), "EDIT_OPERATION_REQUIRED"},
        {code(0x80042606), "CANNOT_CHANGE_ITEM_VISIBILITY"},
        {code(0x80042601), "ITEM_NOT_FOUND"},
        {code(0x8004260E), "ITEM_RELATIONSHIP_NOT_FOUND"},
        {code(0x80043001), "DOMAIN_NOT_FOUND"},
        {code(0x80043004), "DOMAIN_NAME_ALREADY_EXISTS"},
        {code(0x80043016), "DOMAIN_INVALID_NAME"},
    };
    // A failure prints the code in hexadecimal, the notation of the table, so the row can be found
    // by searching for it.
    for (const auto& c : cases) EXPECT_EQ(GdbWorkspace::errorMessage(c.code), c.text) << std::hex << uint32_t(c.code);
    // Guards the table itself: the loop checks only what is listed, so a row lost from it would
    // otherwise go unnoticed. Adding a code means raising this number.
    EXPECT_EQ(std::size(cases), 69u);
}

// The counterpart of the link test: there two spellings led to one folder, here they are two
// folders. Sharing therefore has to depend on which folder is meant on disk, not on the path with
// its case folded. The test needs a case-sensitive file system, as create refuses a path where
// something already exists.
TEST_F(WorkspaceFixture, FoldersWhoseNamesDifferOnlyInCaseAreTwoGeodatabases)
{
    // Two folders on a case-sensitive system: each workspace sees its own tables.
    const std::string other = dir.filePath("DATA.gdb").toStdString();
    GdbWorkspace second;
    ASSERT_TRUE(second.create(other));
    EXPECT_NE(second.geodatabase(), ws.geodatabase());
    EXPECT_EQ(GeodatabaseCache::holders(folder), 1);
    EXPECT_EQ(GeodatabaseCache::holders(other), 1);
    const std::vector<SourceField> source{{"label", 8, 20}};
    ASSERT_EQ(second.createClass("onlyhere", "", 0, source, {}, nullptr), kGdbOk);
    // The class shows up through the workspace that made it and not through ws, which would list
    // it too if both had been given one geodatabase.
    EXPECT_EQ(second.listing("\\"), std::vector<std::string>{"onlyhere"});
    EXPECT_TRUE(ws.listing("\\").empty());
    second.close();
    EXPECT_EQ(GeodatabaseCache::holders(folder), 1);
}

TEST_F(WorkspaceFixture, NewClassesGetValidUniqueNamesAndConvertedFields)
{
    const GdbSpatialReference wgs{4326, {}};
    // The first three names differ only in case, OBJECTID clashes with the id field the class gets
    // anyway, and "select" is a reserved word. The four fields of type 14 differ only in their
    // width and decimals.
    const std::vector<SourceField> source{
        {"Name", 8, 30}, {"NAME", 8, 10}, {"name", 8, 5}, {"OBJECTID", 3}, {"select", 3},
        {"Shape", 8209, 0},  // an array named like the geometry field: left out
        {"price", 14, 10, 2}, {"ratio", 14, 10, 5}, {"count", 14, 10, 0}, {"small", 14, 5, 0},
        {"when", 7}, {"flag", 11}};
    std::unique_ptr<GdbTable> t;
    ASSERT_EQ(ws.createClass("\\1roads", "", 3003, source, wgs, &t), kGdbOk);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path(), "\\_1roads");
    // The id and geometry fields come first, then the source fields in their order. Names are
    // compared without case but keep their own: "Name" stays, "NAME" becomes "NAME_1", and "name"
    // finds both taken and becomes "name_2". Twelve source fields less the array, plus the two
    // leading ones, give thirteen.
    EXPECT_EQ(namesOf(*t), (std::vector<std::string>{"OBJECTID", "SHAPE", "Name", "NAME_1", "name_2", "OBJECTID_",
                                                     "select_", "price", "ratio", "count", "small", "when", "flag"}));
    // Expects a name the table has, since the index found is used directly.
    auto type = [&](const char* n) { return t->fields()[size_t(t->fieldIndex(n))].type; };
    // Width and decimals choose the type: 10 with 2 decimals gives Single, 10 with 5 Double, 10
    // with none Integer, and 5 with none SmallInteger.
    EXPECT_EQ(type("price"), GdbFieldType::Single);
    EXPECT_EQ(type("ratio"), GdbFieldType::Double);
    EXPECT_EQ(type("count"), GdbFieldType::Integer);
    EXPECT_EQ(type("small"), GdbFieldType::SmallInteger);
    EXPECT_EQ(type("when"), GdbFieldType::Date);
    EXPECT_EQ(type("flag"), GdbFieldType::SmallInteger);
    // The geometry field is at index 1, right after the id field. Type 3003 has to come apart into
    // a polygon with both Z and M, and geometryType below puts the same number together again.
    const GdbGeometryDef& g = t->fields()[1].geometry;
    EXPECT_EQ(g.type, GdbGeometryType::Polygon);
    EXPECT_TRUE(g.hasZ);
    EXPECT_TRUE(g.hasM);
    t.reset();
    EXPECT_EQ(ws.geometryType("_1roads"), 3003);

    // The clash is judged after the digit rule: "1roads" turns into "_1roads", which exists
    // already. The null last argument is for callers that do not want the table back.
    EXPECT_EQ(ws.createClass("1roads", "", 1, source, wgs, nullptr), kCreateNameTaken);
    EXPECT_EQ(ws.createClass("", "", 1, source, wgs, nullptr), kCreateNoName);
    EXPECT_EQ(ws.createClass("x", "", 1, {}, wgs, nullptr), kCreateNoFields);
    // The lower-case prefix "sde_" gets an underscore in front, while "SDE_" in the next call is
    // left as it is; the names looked up and listed below show both.
    ASSERT_EQ(ws.createClass("sde_points", "", 2001, {{"a", 3}}, wgs, nullptr), kGdbOk);
    ASSERT_EQ(ws.createClass("SDE_lines", "", 2, {{"a", 3}}, wgs, nullptr), kGdbOk);
    // Geometry type 0 makes a plain table, and geometryType answers 0 for it.
    ASSERT_EQ(ws.createClass("notes", "", 0, {{"text", 8, 20}}, {}, nullptr), kGdbOk);
    EXPECT_EQ(ws.geometryType("_sde_points"), 2001);
    EXPECT_EQ(ws.geometryType("notes"), 0);
    // dataset\class makes the dataset with the given reference; later classes take the dataset's.
    ASSERT_EQ(ws.createClass("net\\stops", "", 1, {{"a", 3}}, GdbSpatialReference{32632, {}}, &t), kGdbOk);
    EXPECT_EQ(t->fields()[1].geometry.spatialReference.id, 32632);
    ASSERT_EQ(ws.createClass("net\\lines", "", 2, {{"a", 3}}, wgs, &t), kGdbOk);
    // The call passed 4326, so reading 32632 here shows that the argument gave way to the
    // dataset's reference.
    EXPECT_EQ(t->fields()[1].geometry.spatialReference.id, 32632);
    t.reset();
    auto listing = ws.listing("\\");
    // Sorted so that the test does not depend on the listing's order. The sort goes by character
    // code, which puts "S" before "_" and "_" before "n".
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{"SDE_lines", "_1roads", "_sde_points", "notes"}));
    // Root and datasets only: the classes are left to listing, and those in "net" are missing from
    // the root's listing above.
    EXPECT_EQ(ws.rootListing(), (std::vector<std::string>{"\\", "net"}));
    listing = ws.listing("net");
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (std::vector<std::string>{"net\\lines", "net\\stops"}));
    GdbSpatialReference sr;
    ASSERT_EQ(ws.datasetSpatialReference("\\net", sr), kGdbOk);
    EXPECT_EQ(sr.id, 32632);
    // The reference was given by number with no text, so the text found here has to have been
    // filled in from 32632, a UTM zone.
    EXPECT_NE(sr.wkt.find("UTM"), std::string::npos);
    EXPECT_EQ(ws.datasetSpatialReference("nothing", sr), kGdbTableNotFound);
}

TEST(NameRules, Table)
{
    EXPECT_EQ(applyDigitRule("9lives"), "_9lives");
    EXPECT_EQ(applyDigitRule("lives9"), "lives9");
    // The prefix flag switches on the check for names such as "sde_x" and "delta_x"; with it off,
    // "gdb_x" stays. Reserved words get their trailing underscore either way and in mixed case, as
    // "Where" shows, while the prefix check tells "SDE_x" from "sde_x".
    struct Case {
        const char* in;
        bool prefix;
        const char* out;
    } cases[] = {{"select", true, "select_"}, {"Where", false, "Where_"}, {"sde_x", true, "_sde_x"},
                 {"SDE_x", true, "SDE_x"},   {"gdb_x", false, "gdb_x"},  {"delta_x", true, "_delta_x"},
                 {"roads", true, "roads"}};
    for (const auto& c : cases) EXPECT_EQ(makeValidFieldName(c.in, c.prefix), c.out) << c.in;
    // Stored names combine the rules: characters such as space, hyphen and dot become underscores,
    // and the reserved-word and digit rules apply too. A letter outside ASCII is kept.
    const std::pair<const char*, const char*> stored[] = {
        {"road name", "road_name"}, {"DATE", "DATE_"}, {"1st", "_1st"}, {"a-b.c", "a_b_c"}, {"k\u00f6y", "k\u00f6y"}};
    for (const auto& [in, out] : stored) EXPECT_EQ(storedFieldName(in), out) << in;
    // The last argument is where numbering starts. With 0 the bare name is tried first: "a"
    // clashes with "A", "a_1" is taken, so "a_2" is the answer. With 3 the bare name is skipped
    // even though it is free, giving "a_3".
    EXPECT_EQ(makeUniqueName("a", {"A", "a_1", "b"}, 0), "a_2");
    EXPECT_EQ(makeUniqueName("a", {"b"}, 0), "a");
    EXPECT_EQ(makeUniqueName("a", {"b"}, 3), "a_3");
}

TEST_F(WorkspaceFixture, ListingsLeaveOutSystemAndInternalTables)
{
    // Creation succeeds for the hidden names too; only listings drop them. Each hidden name has a
    // near miss that must stay visible: "kvlayerinformation2", "block" without an underscore and
    // number, and "auxiliary", which merely begins with "aux".
    for (const char* name : {"kvlayerinformation", "kvlayerinformation2", "BLOCK_12", "aux_ab", "block", "auxiliary"})
        ASSERT_EQ(ws.createClass(name, "", 0, {{"a", 3}}, {}, nullptr), kGdbOk) << name;
    auto names = ws.listing("\\");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"auxiliary", "block", "kvlayerinformation2"}));
    EXPECT_EQ(ws.rootListing(), (std::vector<std::string>{"\\"}));
}
