// The geodatabase access layer on geodatabases made here through GDAL.
#include <gtest/gtest.h>

#include <filesystem>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogrsf_frmts.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

#include "filegdb/api/GdbEnumRows.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/api/ShapeBuffer.h"

using namespace kv::filegdb;

namespace {

// Gives a test its own temporary folder with a new, empty geodatabase in it. Members are destroyed
// in reverse order, so gdb closes before dir removes the folder under it; keep gdb declared after
// dir.
struct GdbFixture : ::testing::Test {
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<Geodatabase> gdb;
    void SetUp() override
    {
        folder = dir.filePath("test.gdb").toStdString();
        // A fatal failure here makes gtest skip the test body, so the tests may use gdb without
        // checking it.
        ASSERT_EQ(Geodatabase::create(folder, gdb), kGdbOk);
    }
    // The alias repeats the name, and a length of 0 is passed for types that are declared without
    // one.
    static GdbFieldDef field(const char* name, GdbFieldType type, int length = 0)
    {
        GdbFieldDef f;
        f.name = name;
        f.alias = name;
        f.type = type;
        f.length = length;
        return f;
    }
    // The order matters to callers: the geometry field is at index 1, and several tests change
    // defs[1] to get another kind of class.
    static std::vector<GdbFieldDef> pointFields(int epsg = 4326)
    {
        GdbFieldDef shape = field("SHAPE", GdbFieldType::Geometry);
        shape.geometry.type = GdbGeometryType::Point;
        shape.geometry.spatialReference.id = epsg;
        return {field("OBJECTID", GdbFieldType::OID), shape, field("NAME", GdbFieldType::String, 40)};
    }
    // Builds a point shape by hand: a 4-byte type of 1, then x at byte 4 and y at byte 12, 20
    // bytes in all. The doubles are not aligned to 8 within the buffer, hence memcpy. The result
    // doubles as the expected bytes when a row is read back.
    static std::vector<uint8_t> pointShape(double x, double y)
    {
        std::vector<uint8_t> s(20);
        const int32_t t = 1;
        std::memcpy(s.data(), &t, 4);
        std::memcpy(s.data() + 4, &x, 8);
        std::memcpy(s.data() + 12, &y, 8);
        return s;
    }
    // A point table "towns" with one row per name given.
    std::unique_ptr<GdbTable> towns(const std::vector<std::string>& names)
    {
        std::unique_ptr<GdbTable> t;
        // EXPECT rather than ASSERT, since gtest's ASSERT returns without a value and this
        // function returns one.
        EXPECT_EQ(gdb->createTable("\\towns", pointFields(), &t), kGdbOk);
        const int name = t->fieldIndex("NAME");
        for (const auto& n : names) {
            GdbRow row;
            t->createRowObject(row);
            row.setString(name, n);
            // Inserting takes the table's write lock, so the handle returned still holds it when
            // at least one name was given.
            EXPECT_EQ(t->insert(row), kGdbOk);
        }
        return t;
    }
    // Runs a command through the shell and returns what it printed. Just standard output is
    // captured, so a caller who wants error text adds 2>&1. If the pipe cannot be opened the
    // result is empty, which makes the searches in it fail.
    static std::string run(const std::string& command)
    {
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
};

}  // namespace

// Writes one row with a value in each field and one row with none, closes everything, and reads
// both back through a new handle. ogrinfo then reads the same folder as an independent check, so
// the test needs that program on the path.
TEST_F(GdbFixture, EveryFieldTypeRoundTripsAndOgrinfoReadsIt)
{
    std::vector<GdbFieldDef> defs = pointFields();
    // These eight follow the three point fields, so the table has eleven; their names are the keys
    // used with at() below.
    for (auto [name, type] : std::initializer_list<std::pair<const char*, GdbFieldType>>{
             {"S", GdbFieldType::SmallInteger}, {"I", GdbFieldType::Integer}, {"F", GdbFieldType::Single},
             {"D", GdbFieldType::Double}, {"T", GdbFieldType::Date}, {"B", GdbFieldType::Blob},
             {"G", GdbFieldType::Guid}, {"X", GdbFieldType::Xml}})
        defs.push_back(field(name, type));
    std::unique_ptr<GdbTable> table;
    ASSERT_EQ(gdb->createTable("\\places", defs, &table), kGdbOk);
    ASSERT_TRUE(table);
    GdbRow row;
    ASSERT_EQ(table->createRowObject(row), kGdbOk);
    const auto shape = pointShape(12.5, -3.25);
    // Captures the variable table by reference, not the object behind it, so the same lambda looks
    // fields up in the reopened table further down.
    auto at = [&](const char* n) { return table->fieldIndex(n); };
    EXPECT_EQ(row.setGeometry(shape.data(), shape.size()), kGdbOk);
    // Letters outside ASCII show whether the text survives both the driver and ogrinfo's output
    // byte for byte.
    EXPECT_EQ(row.setString(at("NAME"), "Zürich ßtraße"), kGdbOk);
    // The smallest 16-bit value here and the largest 32-bit value below would show a conversion
    // through a narrower type or a lost sign.
    EXPECT_EQ(row.setShort(at("S"), -32768), kGdbOk);
    EXPECT_EQ(row.setInteger(at("I"), 2147483647), kGdbOk);
    EXPECT_EQ(row.setFloat(at("F"), 1.5f), kGdbOk);
    // 0.1 has no exact binary form, so the equality further down holds only if the double comes
    // back with the same bits.
    EXPECT_EQ(row.setDouble(at("D"), 0.1), kGdbOk);
    EXPECT_EQ(row.setDate(at("T"), GdbCalendarTime{2024, 2, 29, 23, 59, 30}), kGdbOk);
    EXPECT_EQ(row.setBinary(at("B"), {0, 1, 255}), kGdbOk);
    EXPECT_EQ(row.setString(at("G"), "{4F0B1A2C-1111-2222-3333-444455556666}"), kGdbOk);
    EXPECT_EQ(row.setString(at("X"), "<a>b</a>"), kGdbOk);
    // The setter must match the field's type even where the number would fit. The integer set
    // before is expected unchanged after reopening, so a refused call must leave the row's value
    // alone.
    EXPECT_EQ(row.setDouble(at("I"), 1.0), kGdbFieldInvalidType);
    ASSERT_EQ(table->insert(row), kGdbOk);
    int64_t oid = 0;
    // insert writes the new identifier back into the row it was given; identifiers start at 1 in a
    // new table.
    row.getOID(oid);
    EXPECT_EQ(oid, 1);
    // No field is set in this row, so it is stored with nulls. It is read back by its identifier
    // near the end.
    GdbRow second;
    table->createRowObject(second);
    ASSERT_EQ(table->insert(second), kGdbOk);
    second.getOID(oid);
    EXPECT_EQ(oid, 2);
    // Table first, then geodatabase. Reopening after this makes the checks below read what is on
    // disk and not what a live handle still holds.
    table.reset();
    gdb.reset();

    ASSERT_EQ(Geodatabase::open(folder, gdb), kGdbOk);
    // Opened in capitals although it was created as places: table names are matched without regard
    // to case.
    ASSERT_EQ(gdb->openTable("PLACES", table), kGdbOk);
    const auto& f = table->fields();
    // Same number and same order as defined, the identifier and geometry fields included, so f[i]
    // can be compared with defs[i].
    ASSERT_EQ(f.size(), defs.size());
    // Cast to int so that a mismatch prints as numbers.
    for (size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(int(f[i].type), int(defs[i].type)) << defs[i].name;
    EXPECT_EQ(f[size_t(table->fieldIndex("NAME"))].length, 40);
    EXPECT_EQ(f[1].geometry.spatialReference.id, 4326);
    GdbEnumRows rows;
    ASSERT_EQ(table->search("*", "OBJECTID = 1", rows), kGdbOk);
    GdbRow r;
    ASSERT_EQ(rows.next(r), kGdbOk);
    std::vector<uint8_t> back;
    ASSERT_EQ(r.getGeometry(back), kGdbOk);
    EXPECT_EQ(back, shape);
    std::string s;
    r.getString(at("NAME"), s);
    EXPECT_EQ(s, "Zürich ßtraße");
    int16_t sh = 0;
    r.getShort(at("S"), sh);
    EXPECT_EQ(sh, -32768);
    int32_t in = 0;
    r.getInteger(at("I"), in);
    EXPECT_EQ(in, 2147483647);
    float fl = 0;
    r.getFloat(at("F"), fl);
    EXPECT_EQ(fl, 1.5f);
    double d = 0;
    r.getDouble(at("D"), d);
    EXPECT_EQ(d, 0.1);
    GdbCalendarTime t;
    ASSERT_EQ(r.getDate(at("T"), t), kGdbOk);
    // Packs the date into one number: 2024 * 10000 + 2 * 100 + 29 = 20240229. It is a leap day,
    // which a wrong calendar conversion would move.
    EXPECT_EQ(t.year * 10000 + t.month * 100 + t.day, 20240229);
    // Packed the same way: 23 * 10000 + 59 * 100 + 30 = 235930. The cast to int drops a fraction
    // of a second, if there is one.
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + int(t.second), 235930);
    std::vector<uint8_t> blob;
    r.getBinary(at("B"), blob);
    EXPECT_EQ(blob, (std::vector<uint8_t>{0, 1, 255}));
    r.getString(at("G"), s);
    EXPECT_EQ(s, "{4F0B1A2C-1111-2222-3333-444455556666}");
    r.getString(at("X"), s);
    EXPECT_EQ(s, "<a>b</a>");
    // The end of a cursor has a code of its own, so a loop can tell it from a failed read.
    EXPECT_EQ(rows.next(r), kGdbNoRow);
    bool null = false;
    ASSERT_EQ(table->getRow(2, r), kGdbOk);
    r.isNull(at("NAME"), null);
    EXPECT_TRUE(null);
    // Cursor, table and geodatabase are closed in that order before another process opens the
    // folder.
    rows.close();
    table.reset();
    gdb.reset();

    const std::string info = run("ogrinfo -ro -al '" + folder + "' 2>&1");
    // Both rows count, the one with nulls as well.
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = Zürich ßtraße"), std::string::npos) << info;
    EXPECT_NE(info.find("POINT (12.5 -3.25)"), std::string::npos) << info;
}

// Builds a small tree, with one class in a dataset, one class and one table at the root, and one
// empty dataset. It then checks what the listings, definitions, domains and deletions say about
// it.
TEST_F(GdbFixture, ListingsDefinitionsAndDomains)
{
    GdbSpatialReference utm{32632, {}};
    ASSERT_EQ(gdb->createFeatureDataset("transport", utm), kGdbOk);
    ASSERT_EQ(gdb->createFeatureDataset("empty", GdbSpatialReference{4326, {}}), kGdbOk);
    // Dataset names clash without regard to case.
    EXPECT_EQ(gdb->createFeatureDataset("EMPTY", GdbSpatialReference{4326, {}}), kGdbDatasetAlreadyExists);
    std::vector<GdbFieldDef> fields = pointFields(32632);
    ASSERT_EQ(gdb->createTable("\\transport\\stops", fields, nullptr), kGdbOk);
    ASSERT_EQ(gdb->createTable("\\towns", pointFields(), nullptr), kGdbOk);
    // A path without the leading backslash means the root; the listing below returns it as \notes.
    // With no geometry field it counts as a table, not as a feature class.
    ASSERT_EQ(gdb->createTable("notes", {field("OBJECTID", GdbFieldType::OID), field("TEXT", GdbFieldType::String, 10)},
                               nullptr),
              kGdbOk);
    EXPECT_EQ(gdb->createTable("\\towns", pointFields(), nullptr), kGdbTableAlreadyExists);
    std::vector<std::string> got;
    ASSERT_EQ(gdb->getChildDatasets("\\", "Feature Dataset", got), kGdbOk);
    // Sorted because the test does not rely on the order in which children are listed.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"\\empty", "\\transport"}));
    gdb->getChildDatasets("\\", "Feature Class", got);
    // A listing covers the direct children of its parent: stops, which lies inside transport, is
    // not among them.
    EXPECT_EQ(got, (std::vector<std::string>{"\\towns"}));
    gdb->getChildDatasets("\\", "Table", got);
    EXPECT_EQ(got, (std::vector<std::string>{"\\notes"}));
    gdb->getChildDatasets("\\transport", "Feature Class", got);
    EXPECT_EQ(got, (std::vector<std::string>{"\\transport\\stops"}));
    // A dataset with nothing in it is a success with an empty list, while a missing parent is an
    // error. The list still held stops from the call before, so it must be cleared as well.
    EXPECT_EQ(gdb->getChildDatasets("\\empty", "Feature Class", got), kGdbOk);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(gdb->getChildDatasets("\\missing", "Table", got), kGdbTableNotFound);

    std::string xml;
    ASSERT_EQ(gdb->getDatasetDefinition("\\transport", "Feature Dataset", xml), kGdbOk);
    EXPECT_NE(xml.find("<WKID>32632</WKID>"), std::string::npos) << xml;
    // The dataset was created from the number 32632 with its text left empty, so the WKT here has
    // been derived from the number.
    EXPECT_NE(xml.find("<WKT>PROJCS["), std::string::npos) << xml;
    EXPECT_EQ(gdb->getDatasetDefinition("\\nothere", "Feature Dataset", xml), kGdbTableNotFound);
    std::unique_ptr<GdbTable> t;
    EXPECT_EQ(gdb->openTable("\\transport\\stops", t), kGdbOk);
    // When a path names a dataset, the class must be in that one. The stops of transport is not
    // found through empty.
    EXPECT_EQ(gdb->openTable("\\empty\\stops", t), kGdbTableNotFound);
    t.reset();

    // Domains as the driver writes them.
    std::vector<OGRCodedValue> codes{{CPLStrdup("1"), CPLStrdup("Asphalt")}, {CPLStrdup("2"), CPLStrdup("Gravel")}};
    std::string failure;
    // The domain takes over the code strings and frees them with CPLFree, so they are made with
    // CPLStrdup and not passed as literals.
    ASSERT_TRUE(gdb->dataset()->AddFieldDomain(
        std::make_unique<OGRCodedFieldDomain>("Surface", "", OFTInteger, OFSTNone, std::move(codes)),
        failure));
    // OGRField is a union, so the member filled in must suit the domain's type: Real for OFTReal.
    // The two true flags further down make both ends part of the range.
    OGRField lo, hi;
    lo.Real = 0;
    hi.Real = 100;
    ASSERT_TRUE(gdb->dataset()->AddFieldDomain(
        std::make_unique<OGRRangeFieldDomain>("Percent", "", OFTReal, OFSTNone, lo, true, hi, true), failure));
    std::vector<std::string> domains;
    ASSERT_EQ(gdb->getDomains(domains), kGdbOk);
    std::sort(domains.begin(), domains.end());
    EXPECT_EQ(domains, (std::vector<std::string>{"Percent", "Surface"}));
    ASSERT_EQ(gdb->getDomainDefinition("Surface", xml), kGdbOk);
    EXPECT_NE(xml.find("CodedValueDomain"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Gravel"), std::string::npos) << xml;
    // Domain names are matched without regard to case too: this one was added as Percent.
    ASSERT_EQ(gdb->getDomainDefinition("percent", xml), kGdbOk);
    EXPECT_NE(xml.find("RangeDomain"), std::string::npos) << xml;
    EXPECT_EQ(gdb->getDomainDefinition("Nothing", xml), kGdbTableNotFound);
    // A domain named as a table gives its own definition, not the table's.
    std::vector<OGRCodedValue> kinds{{CPLStrdup("T"), CPLStrdup("Town")}};
    ASSERT_TRUE(gdb->dataset()->AddFieldDomain(
        std::make_unique<OGRCodedFieldDomain>("towns", "", OFTString, OFSTNone, std::move(kinds)), failure));
    ASSERT_EQ(gdb->getDomainDefinition("towns", xml), kGdbOk);
    EXPECT_NE(xml.find("CodedValueDomain"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Town"), std::string::npos) << xml;

    // Not offered by the driver: said so, nothing touched.
    EXPECT_EQ(gdb->deleteDataset("\\transport", "Feature Dataset"), kGdbNotImplemented);
    // The refusal also leaves a readable message, which names the kind of thing that was asked
    // for.
    EXPECT_NE(gdb->lastMessage().find("feature dataset"), std::string::npos);
    EXPECT_EQ(gdb->deleteDataset("\\notes", "Table"), kGdbOk);
    gdb->getChildDatasets("\\", "Table", got);
    EXPECT_TRUE(got.empty());
}

// Two Geodatabase objects on one folder stand for two users. The lock belongs to a table handle,
// is taken by the first edit or by setWriteLock, and is seen by handles of the other object.
TEST_F(GdbFixture, WriteLockBlocksASecondHandleUntilFreed)
{
    std::unique_ptr<GdbTable> a;
    ASSERT_EQ(gdb->createTable("\\towns", pointFields(), &a), kGdbOk);
    std::unique_ptr<Geodatabase> other;
    ASSERT_EQ(Geodatabase::open(folder, other), kGdbOk);
    std::unique_ptr<GdbTable> b;
    ASSERT_EQ(other->openTable("TOWNS", b), kGdbOk);
    GdbRow row;
    a->createRowObject(row);
    ASSERT_EQ(a->insert(row), kGdbOk);  // takes the lock
    GdbRow theirs;
    b->createRowObject(theirs);
    // Inserting, locking and deleting are all refused with the same code while the first handle
    // holds the lock.
    EXPECT_EQ(b->insert(theirs), kGdbLockConflict);
    EXPECT_EQ(b->setWriteLock(), kGdbLockConflict);
    EXPECT_EQ(b->deleteRow(1), kGdbLockConflict);
    EXPECT_EQ(a->freeWriteLock(), kGdbOk);
    EXPECT_EQ(b->setWriteLock(), kGdbOk);
    // The lock has changed sides, so the handle that held it before is now the one kept out.
    EXPECT_EQ(a->setWriteLock(), kGdbLockConflict);
    EXPECT_EQ(b->freeWriteLock(), kGdbOk);
    // Freeing a lock that is not held is reported with its own code and not passed over as a
    // success.
    EXPECT_EQ(b->freeWriteLock(), kGdbObjectNotLocked);
    // Nothing of the lock stays in the user's geodatabase.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".kvwritelock") << entry.path();
    // Taken again after that, it still keeps the other handle out.
    EXPECT_EQ(a->setWriteLock(), kGdbOk);
    EXPECT_EQ(b->setWriteLock(), kGdbLockConflict);
}

// One handle is opened through the dataset and the other by the class name alone and in another
// case. The lock must recognise both as the same table, or two writers could edit it at once.
TEST_F(GdbFixture, WriteLockOfAClassInADatasetHoldsHoweverItsPathIsSpelt)
{
    ASSERT_EQ(gdb->createFeatureDataset("transport", {}), kGdbOk);
    ASSERT_EQ(gdb->createTable("\\transport\\stops", pointFields(), nullptr), kGdbOk);
    std::unique_ptr<Geodatabase> other;
    ASSERT_EQ(Geodatabase::open(folder, other), kGdbOk);
    std::unique_ptr<GdbTable> byDataset, byName;
    ASSERT_EQ(gdb->openTable("\\transport\\stops", byDataset), kGdbOk);
    ASSERT_EQ(other->openTable("\\Stops", byName), kGdbOk);
    ASSERT_EQ(byDataset->setWriteLock(), kGdbOk);
    EXPECT_EQ(byName->setWriteLock(), kGdbLockConflict);
    // Nor is it deleted while another handle edits it.
    byName.reset();
    // byName is closed by now, so the refusal comes from the lock of byDataset and not from a
    // handle that other itself has open.
    EXPECT_EQ(other->deleteDataset("\\stops", "Table"), kGdbLockConflict);
    byDataset->freeWriteLock();
    // byDataset is still open and merely unlocked; a handle of another Geodatabase object does not
    // hinder the deletion.
    EXPECT_EQ(other->deleteDataset("\\stops", "Table"), kGdbOk);
}

// Creating a table is all or nothing. The failure shows up at a late field, when the table itself
// has been started, so whatever was made must be taken back.
TEST_F(GdbFixture, ATableWhoseFieldsCannotAllBeMadeIsNotLeftBehind)
{
    // Names differing only in case are one field to the format: the second is refused.
    auto fields = pointFields();
    fields.push_back(field("Name", GdbFieldType::Integer));
    std::unique_ptr<GdbTable> t;
    EXPECT_EQ(gdb->createTable("\\towns", fields, &t), kGdbFieldAlreadyExists);
    // The output handle stays empty on failure; a caller can test either the code or the pointer.
    EXPECT_FALSE(t);
    EXPECT_EQ(gdb->openTable("\\towns", t), kGdbTableNotFound);
    std::vector<std::string> listed;
    ASSERT_EQ(gdb->getChildDatasets("\\", "Feature Class", listed), kGdbOk);
    EXPECT_TRUE(listed.empty());
    // The name is free for a table made right.
    EXPECT_EQ(gdb->createTable("\\towns", pointFields(), &t), kGdbOk);
}

TEST_F(GdbFixture, AlterFieldRenamesAndWidensButRefusesATypeChange)
{
    std::unique_ptr<GdbTable> t;
    ASSERT_EQ(gdb->createTable("\\towns", pointFields(), &t), kGdbOk);
    GdbFieldDef wider = field("LABEL", GdbFieldType::String, 80);
    // One call changes both the name and the length, from NAME with 40 to LABEL with 80. The old
    // name is found without regard to case.
    ASSERT_EQ(t->alterField("name", wider), kGdbOk);
    ASSERT_GE(t->fieldIndex("LABEL"), 0);
    // fieldIndex gives -1 for a name that is gone, so a result must be checked before it is cast
    // to size_t and used as an index.
    EXPECT_EQ(t->fieldIndex("NAME"), -1);
    EXPECT_EQ(t->fields()[size_t(t->fieldIndex("LABEL"))].length, 80);
    // The same name with another type: a text field is not turned into a number field.
    EXPECT_EQ(t->alterField("LABEL", field("LABEL", GdbFieldType::Integer)), kGdbFieldInvalidType);
    EXPECT_EQ(t->alterField("nothing", wider), kGdbFieldNotFound);
    EXPECT_EQ(t->alterField("OBJECTID", field("OID2", GdbFieldType::OID)), kGdbFieldNotEditable);
    // Differs from LABEL in case alone, so it counts as the same field.
    EXPECT_EQ(t->addField(field("label", GdbFieldType::String, 5)), kGdbFieldAlreadyExists);
    EXPECT_EQ(t->addField(field("POP", GdbFieldType::Integer)), kGdbOk);
    EXPECT_EQ(t->deleteField("pop"), kGdbOk);
    // The shape field cannot be deleted. The result is compared through its numeric code.
    EXPECT_EQ(t->deleteField("SHAPE"), code(0x8004065B));
    // Closed and opened again to see that the new length reached the disk and not just the
    // handle's own field list.
    t.reset();
    gdb.reset();
    ASSERT_EQ(Geodatabase::open(folder, gdb), kGdbOk);
    ASSERT_EQ(gdb->openTable("towns", t), kGdbOk);
    EXPECT_EQ(t->fields()[size_t(t->fieldIndex("LABEL"))].length, 80);
}

// Interleaves two cursors on one handle, then changes rows by identifier. A shared read position
// would make one cursor skip or repeat rows of the other.
TEST_F(GdbFixture, TwoCursorsOnOneTableDoNotMoveEachOtherAndRowsChangeByOid)
{
    auto t = towns({"town 0", "town 1", "town 2", "town 3", "town 4"});
    const int name = t->fieldIndex("NAME");
    GdbEnumRows first, second;
    ASSERT_EQ(t->search("*", "", first), kGdbOk);
    GdbRow a, b;
    ASSERT_EQ(first.next(a), kGdbOk);
    // Opened while the first cursor stands after row 1, and with fewer fields, so both the
    // position and the choice of fields must be kept apart.
    ASSERT_EQ(t->search("NAME", "", second), kGdbOk);
    int inSecond = 0;
    while (second.next(b) == kGdbOk) ++inSecond;
    EXPECT_EQ(inSecond, 5);
    // Starts at 1 for the row already read before the second cursor was opened; four more make 5.
    int inFirst = 1;
    while (first.next(a) == kGdbOk) ++inFirst;
    EXPECT_EQ(inFirst, 5);
    first.close();
    second.close();
    // Update and delete find their row by its identifier, wherever a reader stands.
    ASSERT_EQ(t->getRow(3, a), kGdbOk);
    a.setString(name, "changed");
    ASSERT_EQ(t->update(a), kGdbOk);
    EXPECT_EQ(t->deleteRow(4), kGdbOk);
    // The row is already gone. A missing row is reported with the same code as a missing table.
    EXPECT_EQ(t->deleteRow(4), kGdbTableNotFound);
    int64_t count = 0;
    t->getRowCount(count);
    // Five rows less the deleted one; the update must not have added a row.
    EXPECT_EQ(count, 4);
    ASSERT_EQ(t->getRow(3, b), kGdbOk);
    std::string s;
    b.getString(name, s);
    EXPECT_EQ(s, "changed");
    GdbEnumRows bad;
    // Bad SQL is reported by search itself, so the caller learns of it before asking for a row.
    EXPECT_EQ(t->search("*", "NOPE ===", bad), kGdbInvalidSql);
}

// Opens the table twice through one Geodatabase and mixes cursors, counts and single reads across
// the two handles. What one handle does must not change the position or the field selection that
// the other works with.
TEST_F(GdbFixture, HandlesOfOneTableShareItsReaderAndCountingDoesNotRestartACursor)
{
    std::unique_ptr<GdbTable> t, other;
    ASSERT_EQ(gdb->createTable("\\towns", pointFields(), &t), kGdbOk);
    const int name = t->fieldIndex("NAME");
    // Identifiers start at 1 and the names at 0, so row 2 is "town 1", which the last check relies
    // on.
    for (int i = 0; i < 4; ++i) {
        GdbRow row;
        t->createRowObject(row);
        row.setString(name, "town " + std::to_string(i));
        ASSERT_EQ(t->insert(row), kGdbOk);
    }
    // The same Geodatabase object as for t, unlike the lock tests, which open the folder a second
    // time.
    ASSERT_EQ(gdb->openTable("\\TOWNS", other), kGdbOk);
    GdbEnumRows first, second;
    GdbRow a, b;
    int64_t oid = 0, count = 0;
    // The first cursor reads the identifiers only; counting rows meanwhile
    // must not send it back to the start.
    ASSERT_EQ(t->search("OBJECTID", "", first), kGdbOk);
    ASSERT_EQ(first.next(a), kGdbOk);
    ASSERT_EQ(other->getRowCount(count), kGdbOk);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(first.next(a), kGdbOk);
    a.getOID(oid);
    EXPECT_EQ(oid, 2);
    // A cursor of the second handle does not take over the first one's reader.
    ASSERT_EQ(other->search("*", "", second), kGdbOk);
    ASSERT_EQ(second.next(b), kGdbOk);
    b.getOID(oid);
    EXPECT_EQ(oid, 1);
    ASSERT_EQ(first.next(a), kGdbOk);
    a.getOID(oid);
    EXPECT_EQ(oid, 3);
    // A row fetched through the second handle comes whole although the
    // first cursor leaves the names unread.
    second.close();
    ASSERT_EQ(other->getRow(2, b), kGdbOk);
    std::string s;
    ASSERT_EQ(b.getString(other->fieldIndex("NAME"), s), kGdbOk);
    EXPECT_EQ(s, "town 1");
}

// Changing fields requires being the sole open handle in this Geodatabase, and deleting requires
// that none is open. Editing rows needs neither.
TEST_F(GdbFixture, ATableOpenElsewhereIsNotDeletedOrChangedUnderIt)
{
    std::unique_ptr<GdbTable> t, other;
    ASSERT_EQ(gdb->createTable("\\towns", pointFields(), &t), kGdbOk);
    ASSERT_EQ(gdb->openTable("\\towns", other), kGdbOk);
    // Another handle reads the table: its fields and its layer must stay.
    EXPECT_EQ(t->addField(field("POP", GdbFieldType::Integer)), kGdbSchemaLockConflict);
    EXPECT_EQ(t->deleteField("NAME"), kGdbSchemaLockConflict);
    EXPECT_EQ(t->alterField("NAME", field("LABEL", GdbFieldType::String, 40)), kGdbSchemaLockConflict);
    other.reset();
    // The second handle is closed, but t itself is still open and is enough to block the deletion.
    EXPECT_EQ(gdb->deleteDataset("\\towns", "Table"), kGdbSchemaLockConflict);
    // Still OBJECTID, SHAPE and NAME: the three refused changes left the field list alone.
    EXPECT_EQ(t->fields().size(), 3u);
    GdbRow row;
    ASSERT_EQ(t->createRowObject(row), kGdbOk);
    EXPECT_EQ(t->insert(row), kGdbOk);
    // Alone, the handle changes its fields; closed, the table can go.
    EXPECT_EQ(t->addField(field("POP", GdbFieldType::Integer)), kGdbOk);
    t.reset();
    EXPECT_EQ(gdb->deleteDataset("\\towns", "Table"), kGdbOk);
    EXPECT_EQ(gdb->openTable("\\towns", t), kGdbTableNotFound);
}

// Takes a shape per case from WKT through WKB to a shape buffer, stores it, and compares the
// buffer read back with the one written.
TEST_F(GdbFixture, ShapesOfEveryKindRoundTripThroughRows)
{
    // z and m are used twice, for the class definition and for the conversion, and have to agree
    // with the WKT.
    struct Case {
        const char* name;
        GdbGeometryType type;
        bool z, m;
        const char* wkt;
    } cases[] = {
        {"p", GdbGeometryType::Point, false, false, "POINT (1 2)"},
        {"pz", GdbGeometryType::Point, true, false, "POINT Z (1 2 3)"},
        {"pm", GdbGeometryType::Point, false, true, "POINT M (1 2 4)"},
        {"pzm", GdbGeometryType::Point, true, true, "POINT ZM (1 2 3 4)"},
        {"mp", GdbGeometryType::Multipoint, false, false, "MULTIPOINT ((1 2),(3 4))"},
        {"l", GdbGeometryType::Polyline, false, false, "MULTILINESTRING ((0 0,1 1),(2 2,3 3))"},
        {"a", GdbGeometryType::Polygon, true, false,
         "POLYGON Z ((0 0 1,0 10 1,10 10 1,10 0 1,0 0 1),(2 2 1,4 2 1,4 4 1,2 4 1,2 2 1))"},
    };
    for (const auto& c : cases) {
        std::vector<GdbFieldDef> defs = pointFields();
        defs[1].geometry.type = c.type;
        defs[1].geometry.hasZ = c.z;
        defs[1].geometry.hasM = c.m;
        std::unique_ptr<GdbTable> t;
        ASSERT_EQ(gdb->createTable(c.name, defs, &t), kGdbOk) << c.name;
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(c.wkt, nullptr, &g);
        std::vector<uint8_t> wkb(g->WkbSize()), shape;
        // The ISO form puts Z and M into the type number, for example 3001 for POINT ZM, so
        // measures are carried along as well as heights.
        g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
        OGRGeometryFactory::destroyGeometry(g);
        // A result above 0 means the shape was converted; otherwise the case ends here and does
        // not go on to store an empty buffer.
        ASSERT_GT(wkbToShapeBuffer(wkb.data(), wkb.size(), shape, c.z, c.m), 0) << c.name;
        GdbRow row;
        t->createRowObject(row);
        ASSERT_EQ(row.setGeometry(shape.data(), shape.size()), kGdbOk) << c.name;
        ASSERT_EQ(t->insert(row), kGdbOk) << c.name;
        GdbRow back;
        ASSERT_EQ(t->getRow(1, back), kGdbOk) << c.name;
        std::vector<uint8_t> again;
        ASSERT_EQ(back.getGeometry(again), kGdbOk) << c.name;
        // Compared byte by byte, so part order, ring direction, Z and M must all match. The
        // coordinates are whole numbers, which come back from the class's grid unchanged.
        EXPECT_EQ(again, shape) << c.name;
    }
}

// Asks for the row count between reads, once with a plain cursor and once with a filtered one, and
// checks that the identifiers seen are complete and without repeats.
TEST_F(GdbFixture, CountingRowsLeavesAReadingCursorWhereItStands)
{
    auto t = towns({"even", "odd", "even", "odd", "even"});
    for (const char* where : {"", "NAME = 'even'"}) {
        GdbEnumRows rows;
        ASSERT_EQ(t->search("*", where, rows), kGdbOk);
        GdbRow r;
        std::vector<int64_t> seen;
        while (rows.next(r) == kGdbOk) {
            int64_t oid = 0, count = 0;
            r.getOID(oid);
            seen.push_back(oid);
            ASSERT_EQ(t->getRowCount(count), kGdbOk);
            // The count is that of the whole table, 5, even while the filtered cursor will give
            // just 3 rows.
            EXPECT_EQ(count, 5);
            // Without this stop, a cursor sent back to the start by the count would keep the loop
            // running forever.
            ASSERT_LT(seen.size(), 10u) << "the cursor started again";
        }
        // With no condition the five rows come in order; "even" was inserted as the first, third
        // and fifth, giving 1, 3, 5.
        EXPECT_EQ(seen, (*where ? std::vector<int64_t>{1, 3, 5} : std::vector<int64_t>{1, 2, 3, 4, 5})) << where;
    }
}

TEST_F(GdbFixture, TheWriteLockKeepsOutEveryWayToTheSameTable)
{
    GdbSpatialReference wgs84;
    wgs84.id = 4326;
    ASSERT_EQ(gdb->createFeatureDataset("transport", wgs84), kGdbOk);
    std::unique_ptr<GdbTable> a;
    ASSERT_EQ(gdb->createTable("\\transport\\roads", pointFields(), &a), kGdbOk);
    ASSERT_EQ(a->setWriteLock(), kGdbOk);
    std::unique_ptr<Geodatabase> other;
    ASSERT_EQ(Geodatabase::open(folder, other), kGdbOk);
    // Table names are unique in a geodatabase: the class is the same one
    // however its path is written.
    for (const char* path : {"\\transport\\roads", "\\roads", "Transport/ROADS"}) {
        // Declared inside the loop so that it closes after each path. None of these handles is
        // left open when other tries to delete the class.
        std::unique_ptr<GdbTable> b;
        ASSERT_EQ(other->openTable(path, b), kGdbOk) << path;
        EXPECT_EQ(b->setWriteLock(), kGdbLockConflict) << path;
    }
    // A table being edited through another handle is not deleted under it.
    EXPECT_EQ(other->deleteDataset("\\transport\\roads", "Feature Class"), kGdbLockConflict);
    // The refusal must also leave the class listed in its dataset.
    std::vector<std::string> left;
    other->getChildDatasets("\\transport", "Feature Class", left);
    EXPECT_EQ(left, std::vector<std::string>{"\\transport\\roads"});
    EXPECT_EQ(a->freeWriteLock(), kGdbOk);
    // The handle in the first geodatabase is closed too, so the class is neither locked nor open
    // when it is deleted below.
    a.reset();
    EXPECT_EQ(other->deleteDataset("\\transport\\roads", "Feature Class"), kGdbOk);
    other->getChildDatasets("\\transport", "Feature Class", left);
    EXPECT_TRUE(left.empty());
}

TEST_F(GdbFixture, AnOpenTableIsNotDeletedUnderIt)
{
    auto t = towns({"Ayvalık", "İzmir"});
    // Inserting the rows left this handle holding the write lock. Freed, the open handle alone is
    // the reason for the refusal that follows, which the schema lock code confirms.
    t->freeWriteLock();
    EXPECT_EQ(gdb->deleteDataset("\\towns", "Feature Class"), kGdbSchemaLockConflict) << "the table is open here";
    // The message names the table, so a user can tell which one to close.
    EXPECT_NE(gdb->lastMessage().find("towns"), std::string::npos) << gdb->lastMessage();
    // Still whole and readable.
    int64_t count = 0;
    ASSERT_EQ(t->getRowCount(count), kGdbOk);
    EXPECT_EQ(count, 2);
    GdbRow row;
    // The second name inserted is in row 2, read through the handle that was open during the
    // refused deletion.
    ASSERT_EQ(t->getRow(2, row), kGdbOk);
    std::string name;
    row.getString(t->fieldIndex("NAME"), name);
    EXPECT_EQ(name, "İzmir");
    t.reset();
    EXPECT_EQ(gdb->deleteDataset("\\towns", "Feature Class"), kGdbOk);
    std::vector<std::string> left;
    gdb->getChildDatasets("\\", "Feature Class", left);
    EXPECT_TRUE(left.empty());
}

// Writes the features directly through the OGR layer, past this library, and reads them through
// it. Shapes are compared as WKT after going back from the shape buffer.
TEST_F(GdbFixture, MultipatchRowsOfTrianglesReadAsTheirPolygons)
{
    // The driver hands out a multipatch's strips, fans and triangle lists as
    // triangle surfaces; their rows must still have shapes.
    char** options = CSLSetNameValue(nullptr, "CREATE_MULTIPATCH", "YES");
    // The layer type is a collection with Z; it is the creation option that makes the class one of
    // multipatches.
    OGRLayer* layer = gdb->dataset()->CreateLayer("buildings", nullptr, wkbGeometryCollection25D, options);
    CSLDestroy(options);
    ASSERT_TRUE(layer);
    // stored is what goes in and read is what is expected out. Outer rings come back clockwise:
    // the first triangle, 0 0, 1 0, 0 1, runs the other way and is reversed to 0 0, 0 1, 1 0,
    // while the second is already clockwise and keeps its order.
    struct Case {
        const char* stored;
        const char* read;
    } cases[] = {
        {"TIN Z (((0 0 0,1 0 0,0 1 0,0 0 0)),((1 0 0,0 1 0,1 1 0,1 0 0)))",
         "MULTIPOLYGON Z (((0 0 0,0 1 0,1 0 0,0 0 0)),((1 0 0,0 1 0,1 1 0,1 0 0)))"},
        {"GEOMETRYCOLLECTION Z (TIN Z (((0 0 0,1 0 0,0 1 0,0 0 0))),MULTIPOLYGON Z (((5 5 1,5 6 1,6 6 1,6 5 1,5 5 1))))",
         "MULTIPOLYGON Z (((0 0 0,0 1 0,1 0 0,0 0 0)),((5 5 1,5 6 1,6 6 1,6 5 1,5 5 1)))"},
    };
    for (const auto& c : cases) {
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(c.stored, nullptr, &g);
        OGRFeature f(layer->GetLayerDefn());
        // The feature takes ownership of the geometry on the next line, so it is not destroyed
        // here.
        f.SetGeometryDirectly(g);
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE) << c.stored;
    }
    // Pushes the new features out of the layer before the table is opened by name.
    layer->SyncToDisk();
    std::unique_ptr<GdbTable> t;
    ASSERT_EQ(gdb->openTable("buildings", t), kGdbOk);
    // The features were created in the order of the cases in an empty class, so identifier 1
    // belongs to cases[0].
    for (int64_t oid = 1; oid <= 2; ++oid) {
        GdbRow row;
        ASSERT_EQ(t->getRow(oid, row), kGdbOk);
        std::vector<uint8_t> shape, wkb;
        ASSERT_EQ(row.getGeometry(shape), kGdbOk) << cases[oid - 1].stored;
        ASSERT_TRUE(shapeBufferToWkb(shape.data(), shape.size(), wkb)) << cases[oid - 1].stored;
        OGRGeometry* read = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &read, wkb.size()), OGRERR_NONE);
        // exportToWkt allocates the text, which must be released with CPLFree and not with delete.
        char* text = nullptr;
        read->exportToWkt(&text, wkbVariantIso);
        EXPECT_STREQ(text, cases[oid - 1].read);
        CPLFree(text);
        OGRGeometryFactory::destroyGeometry(read);
    }
    // Opened again, the driver tells the class only as one of any shapes;
    // it is still a class of multipatches.
    t.reset();
    gdb.reset();
    ASSERT_EQ(Geodatabase::open(folder, gdb), kGdbOk);
    ASSERT_EQ(gdb->openTable("buildings", t), kGdbOk);
    // Asserted first, because geometryField is cast to an index on the next line.
    ASSERT_GE(t->geometryField(), 0);
    EXPECT_EQ(t->fields()[size_t(t->geometryField())].geometry.type, GdbGeometryType::Multipatch);
    EXPECT_TRUE(t->hasZ());
}

// Opens the class by its full path, by name alone and in capitals. The field types and the
// definition must be found in each case, although two of the paths leave out the dataset it is in.
TEST_F(GdbFixture, AClassInADatasetNamedWithoutItKeepsItsFieldTypes)
{
    ASSERT_EQ(gdb->createFeatureDataset("transport", GdbSpatialReference{4326, {}}), kGdbOk);
    auto fields = pointFields();
    fields.push_back(field("KEY", GdbFieldType::Guid));
    ASSERT_EQ(gdb->createTable("\\transport\\stops", fields, nullptr), kGdbOk);
    for (const char* path : {"\\transport\\stops", "\\stops", "STOPS"}) {
        std::unique_ptr<GdbTable> t;
        ASSERT_EQ(gdb->openTable(path, t), kGdbOk) << path;
        const int key = t->fieldIndex("KEY");
        ASSERT_GE(key, 0) << path;
        // A GUID is set and read as text in a row, so a lost definition would show up here as a
        // field of another type.
        EXPECT_EQ(t->fields()[size_t(key)].type, GdbFieldType::Guid) << path;
        std::string xml;
        EXPECT_EQ(gdb->getDatasetDefinition(path, "Feature Class", xml), kGdbOk) << path;
        EXPECT_NE(xml.find("stops"), std::string::npos) << path;
    }
}

TEST_F(GdbFixture, ADatasetAndATableDoNotShareAName)
{
    // One name space for tables, classes and feature datasets: a second
    // holder of a name would hide the first from every listing and delete.
    auto t = towns({"a"});
    t.reset();
    // The name is taken by a table, so a dataset cannot have it; the code is the one for datasets
    // because that is what was being created.
    EXPECT_EQ(gdb->createFeatureDataset("TOWNS", GdbSpatialReference{4326, {}}), kGdbDatasetAlreadyExists);
    ASSERT_EQ(gdb->createFeatureDataset("transport", GdbSpatialReference{4326, {}}), kGdbOk);
    // The reverse: a dataset holds the name, and the failed call answers with the code for tables.
    EXPECT_EQ(gdb->createTable("\\Transport", pointFields(), nullptr), kGdbTableAlreadyExists);
    // Being inside the dataset does not help, since a class shares the name space with its own
    // parent.
    EXPECT_EQ(gdb->createTable("\\transport\\transport", pointFields(), nullptr), kGdbTableAlreadyExists);
    // Names with an 'I' too, whatever the character locale.
    ASSERT_EQ(gdb->createTable("\\cities", pointFields(), nullptr), kGdbOk);
    EXPECT_EQ(gdb->createTable("\\CITIES", pointFields(), nullptr), kGdbTableAlreadyExists);
    EXPECT_EQ(gdb->createFeatureDataset("CITIES", GdbSpatialReference{4326, {}}), kGdbDatasetAlreadyExists);
    // With cities gone, the listings below should show just the first holders of the names, and
    // nothing left over from the refused calls.
    EXPECT_EQ(gdb->deleteDataset("\\cities", "Feature Class"), kGdbOk);
    std::vector<std::string> got;
    gdb->getChildDatasets("\\", "Feature Dataset", got);
    EXPECT_EQ(got, std::vector<std::string>{"\\transport"});
    gdb->getChildDatasets("\\", "Feature Class", got);
    EXPECT_EQ(got, std::vector<std::string>{"\\towns"});
    gdb->getChildDatasets("\\transport", "Feature Class", got);
    EXPECT_TRUE(got.empty());
}

TEST_F(GdbFixture, ShapesWithTrueCurvesReadAsLinesOfPoints)
{
    // Arcs as other programs store them: the driver hands them out as curves.
    OGRLayer* parcels = gdb->dataset()->CreateLayer("parcels", nullptr, wkbMultiPolygon, nullptr);
    OGRLayer* roads = gdb->dataset()->CreateLayer("roads", nullptr, wkbMultiLineString, nullptr);
    // stored holds the curve as written, and kind is the geometry name expected once the curve has
    // become a line of points.
    struct Case {
        OGRLayer* layer;
        const char* stored;
        const char* kind;
    } cases[] = {
        {parcels, "CURVEPOLYGON (CIRCULARSTRING (0 0,1 1,2 0,1 -1,0 0))", "POLYGON"},
        {parcels, "MULTISURFACE (CURVEPOLYGON (COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0),(2 0,0 0))))", "POLYGON"},
        {roads, "COMPOUNDCURVE (CIRCULARSTRING (0 0,1 1,2 0),(2 0,3 0))", "LINESTRING"},
    };
    for (const auto& c : cases) {
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(c.stored, nullptr, &g);
        // Built on the case's own layer definition, as the cases are split between two layers.
        OGRFeature f(c.layer->GetLayerDefn());
        f.SetGeometryDirectly(g);
        ASSERT_EQ(c.layer->CreateFeature(&f), OGRERR_NONE) << c.stored;
    }
    parcels->SyncToDisk();
    roads->SyncToDisk();
    std::unique_ptr<GdbTable> p, r;
    ASSERT_EQ(gdb->openTable("parcels", p), kGdbOk);
    ASSERT_EQ(gdb->openTable("roads", r), kGdbOk);
    // tables and oids run alongside cases: the first two are rows 1 and 2 of parcels, the third is
    // row 1 of roads.
    GdbTable* tables[] = {p.get(), p.get(), r.get()};
    const int64_t oids[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        GdbRow row;
        ASSERT_EQ(tables[i]->getRow(oids[i], row), kGdbOk);
        std::vector<uint8_t> shape, wkb;
        ASSERT_EQ(row.getGeometry(shape), kGdbOk) << cases[i].stored;
        ASSERT_TRUE(shapeBufferToWkb(shape.data(), shape.size(), wkb)) << cases[i].stored;
        OGRGeometry* read = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &read, wkb.size()), OGRERR_NONE);
        // A single part comes back as a plain POLYGON or LINESTRING, even from a MULTISURFACE and
        // although both layers are of multi types.
        EXPECT_STREQ(read->getGeometryName(), cases[i].kind) << cases[i].stored;
        OGREnvelope box;
        read->getEnvelope(&box);
        EXPECT_NEAR(box.MaxY, 1.0, 1e-3) << cases[i].stored;  // near the arc's top, not just its ends
        // The first case is a full circle of radius 1 round (1, 0), so its area is pi. Joining its
        // four given points by straight lines would give just 2, so this shows that the arcs were
        // really divided finely.
        if (i == 0) EXPECT_NEAR(read->toPolygon()->get_Area(), M_PI, 0.01);
        OGRGeometryFactory::destroyGeometry(read);
    }
}

TEST_F(GdbFixture, ATableThatOutlivesItsGeodatabaseEndsQuietly)
{
    // The module closes every geodatabase when it unloads, tables or not.
    auto t = towns({"a"});
    // Locked on purpose, so that the handle has something to give back after its geodatabase is
    // gone.
    ASSERT_EQ(t->setWriteLock(), kGdbOk);
    gdb.reset();
    t.reset();  // touches neither the closed dataset nor the freed geodatabase
    std::unique_ptr<Geodatabase> again;
    ASSERT_EQ(Geodatabase::open(folder, again), kGdbOk);
    std::unique_ptr<GdbTable> u;
    ASSERT_EQ(again->openTable("towns", u), kGdbOk);
    int64_t count = 0;
    ASSERT_EQ(u->getRowCount(count), kGdbOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(u->setWriteLock(), kGdbOk);  // the lock went with the table
}

// A class of multipoints accepts a point shape and stores it as a multipoint of one, with and
// without Z.
TEST_F(GdbFixture, ASinglePointGoesIntoAClassOfMultipoints)
{
    for (bool z : {false, true}) {
        auto defs = pointFields();
        defs[1].geometry.type = GdbGeometryType::Multipoint;
        defs[1].geometry.hasZ = z;
        std::unique_ptr<GdbTable> t;
        ASSERT_EQ(gdb->createTable(z ? "wells_z" : "wells", defs, &t), kGdbOk);
        // Called on the spot, so wkb is the finished byte vector. Setting z makes the point
        // three-dimensional, which changes both WkbSize and the type written.
        const auto wkb = [&] {
            OGRPoint p(3, 4);
            if (z) p.setZ(5);
            std::vector<uint8_t> out(p.WkbSize());
            p.exportToWkb(wkbNDR, out.data(), wkbVariantIso);
            return out;
        }();
        std::vector<uint8_t> shape;
        // The buffer is still a point shape here; the class's own kind comes into play when the
        // row takes and stores it.
        ASSERT_GT(wkbToShapeBuffer(wkb.data(), wkb.size(), shape, z, false), 0);
        GdbRow row;
        t->createRowObject(row);
        ASSERT_EQ(row.setGeometry(shape.data(), shape.size()), kGdbOk);
        ASSERT_EQ(t->insert(row), kGdbOk) << z;
        GdbRow back;
        ASSERT_EQ(t->getRow(1, back), kGdbOk);
        std::vector<uint8_t> stored;
        // Read as WKB this time, so the text below shows the stored kind directly.
        ASSERT_EQ(back.getWkb(stored), kGdbOk);
        OGRGeometry* read = nullptr;
        ASSERT_EQ(OGRGeometryFactory::createFromWkb(stored.data(), nullptr, &read, stored.size()), OGRERR_NONE);
        char* text = nullptr;
        read->exportToWkt(&text, wkbVariantIso);
        EXPECT_STREQ(text, z ? "MULTIPOINT Z ((3 4 5))" : "MULTIPOINT ((3 4))");
        CPLFree(text);
        OGRGeometryFactory::destroyGeometry(read);
    }
}

// The reverse of the test before: a multipoint is accepted by a class of points as long as it
// holds exactly one.
TEST_F(GdbFixture, AMultipointOfOnePointGoesIntoAClassOfPoints)
{
    std::unique_ptr<GdbTable> t;
    ASSERT_EQ(gdb->createTable("wells", pointFields(), &t), kGdbOk);
    auto shapeOf = [](const char* text) {
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(text, nullptr, &g);
        std::vector<uint8_t> wkb(g->WkbSize()), shape;
        g->exportToWkb(wkbNDR, wkb.data(), wkbVariantIso);
        OGRGeometryFactory::destroyGeometry(g);
        wkbToShapeBuffer(wkb.data(), wkb.size(), shape, false, false);
        return shape;
    };
    GdbRow row;
    t->createRowObject(row);
    const auto two = shapeOf("MULTIPOINT ((1 2),(3 4))");
    // Two points cannot become one without losing data, so the row refuses them when they are set,
    // before anything is inserted.
    EXPECT_EQ(row.setGeometry(two.data(), two.size()), kGdbInvalidArg);
    const auto one = shapeOf("MULTIPOINT ((3 4))");
    // The same row is used again, so a refused shape must not leave it unusable.
    ASSERT_EQ(row.setGeometry(one.data(), one.size()), kGdbOk);
    ASSERT_EQ(t->insert(row), kGdbOk);
    GdbRow back;
    ASSERT_EQ(t->getRow(1, back), kGdbOk);
    std::vector<uint8_t> shape;
    ASSERT_EQ(back.getGeometry(shape), kGdbOk);
    // Equal to a hand-made point buffer, so the row gives back a true point and not a multipoint
    // with one member.
    EXPECT_EQ(shape, pointShape(3, 4));
}

// A class keeps x and y on a grid of its own: a shape read back moved onto
// it by less than half a step is the shape written; one that differs by more
// is told as different.
TEST_F(GdbFixture, AShapeReadBackOnTheClassGridIsTheOneWritten)
{
    std::unique_ptr<GdbTable> table;
    ASSERT_EQ(gdb->createTable("\\marks", pointFields(), &table), kGdbOk);
    // The distance between neighbouring grid values, in the units of the class's coordinates, here
    // degrees.
    const double step = table->xyResolution();
    ASSERT_GT(step, 0);
    ASSERT_LT(step, 1e-3);
    // Off the grid by about a third of a step.
    const double x = 12.25 + step / 3, y = -3.5 - step / 3;
    GdbRow written;
    table->createRowObject(written);
    const auto shape = pointShape(x, y);
    ASSERT_EQ(written.setGeometry(shape.data(), shape.size()), kGdbOk);
    ASSERT_EQ(table->insert(written), kGdbOk);
    int64_t oid = 0;
    written.getOID(oid);
    GdbRow read;
    ASSERT_EQ(table->getRow(oid, read), kGdbOk);
    // firstDifference gives an empty string for equal rows. Without a tolerance the shift of about
    // a third of a step is already a difference.
    EXPECT_NE(written.firstDifference(read, {}, true), "") << "the driver moved the point onto its grid";
    // The same two rows, now with one step passed as the tolerance, count as equal.
    EXPECT_EQ(written.firstDifference(read, {}, true, step), "");
    // A point two steps away is another point.
    GdbRow other;
    table->createRowObject(other);
    const auto moved = pointShape(x + 2 * step, y);
    ASSERT_EQ(other.setGeometry(moved.data(), moved.size()), kGdbOk);
    // Two steps in x, give or take the shift of the stored point, is beyond the tolerance, so the
    // comparison still notices a real move.
    EXPECT_NE(other.firstDifference(read, {}, true, step), "");
}
