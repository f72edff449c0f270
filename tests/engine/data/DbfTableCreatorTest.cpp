/*
 * Checks the writing of dBase tables by reading them back through OGR and by looking at which
 * files are left in the folder. The calls have a fixed order: createDbfTable puts an empty table
 * in place, startEdit opens the one session for filling it, rows are created, set and stored, and
 * endEdit puts the filled table in place. Failures of the table as a whole show in status and
 * errorText, while calls on rows throw ComError. The later tests make a step fail and check that
 * the files from before are still there.
 */
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <QFile>
#include <QString>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/sources/DbfTableCreator.h"
#include "engine/data/Fields.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IFeature.h"
#include "platform/com/ComError.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

// Wraps the bare definitions made by field() in the order given, which becomes the order of the
// columns.
ComPtr<IFields> fieldsOf(std::initializer_list<FieldDefinition*> defs)
{
    auto f = kv::com::make<FieldsEdit>();
    for (FieldDefinition* d : defs) f->add(ComPtr<IField>(d));
    return f.query<IFields>();
}

// Decimals matter only to the floating-point columns here, so text and integer columns leave them
// at 0.
FieldDefinition* field(const char* name, int32_t type, int32_t length, int32_t decimals = 0)
{
    return new FieldDefinition(name, type, length, decimals);
}

// What was left in folder besides the expected files (a staging folder, say).
std::vector<std::string> entries(const std::string& folder)
{
    // Folders are listed as well as files, so a staging folder left behind shows up. A directory
    // iterator promises no order, hence the sort before lists are compared.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Values go to columns by position, the first to column 0. An edit session must be open, since
// createTableRow throws without one.
void addRow(const ComPtr<DbfTableCreator>& creator, std::vector<FieldValue> values)
{
    auto row = creator->createTableRow();
    for (size_t i = 0; i < values.size(); ++i) row->setValue(static_cast<int32_t>(i), values[i]);
    row->store();
}

}  // namespace

TEST(DbaseFieldNames, CutToTenBytesAndMadeUnique)
{
    using V = std::vector<std::string>;
    // Both names are cut to "Population", which is ten bytes. The second then gives up two more
    // letters to make room for its number and becomes "Populati_1", again ten bytes.
    EXPECT_EQ(dbaseFieldNames({"Population1", "Population2"}), (V{"Population", "Populati_1"}));
    EXPECT_EQ(dbaseFieldNames({"Cnt_Population", "NAME"}), (V{"Cnt_Popula", "NAME"}));
    // Names that differ only in case count as equal, but each keeps the case it came with.
    EXPECT_EQ(dbaseFieldNames({"a", "A"}), (V{"a", "A_1"}));
    // A numbered name never takes one that a later field holds.
    EXPECT_EQ(dbaseFieldNames({"X", "X", "X_1"}), (V{"X", "X_2", "X_1"}));
    // An empty name is replaced by "FIELD" and then numbered like any other duplicate.
    EXPECT_EQ(dbaseFieldNames({"", ""}), (V{"FIELD", "FIELD_1"}));
    // Six two-byte letters: five fit, none is split.
    EXPECT_EQ(dbaseFieldNames({"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"}),
              (V{"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"}));
}

// dBase names differ in more than case, under every locale: the C library of a
// Turkish one would not take "city" and "CITY" for the same name.
TEST(DbaseFieldNames, AreMadeUniqueIgnoringCaseInEveryLocale)
{
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    using V = std::vector<std::string>;
    // The last two names are cut to "Cities_of_" and "CITIES_OF_", which are equal when case is
    // ignored, so the second is shortened to eight bytes and numbered: "CITIES_O_1".
    EXPECT_EQ(dbaseFieldNames({"city", "CITY", "Cities_of_1900", "CITIES_OF_2000"}),
              (V{"city", "CITY_1", "Cities_of_", "CITIES_O_1"}));
}

TEST(DbfTableCreator, WritesTheColumnsAndRowsOgrReadsBack)
{
    const std::string folder = kv::test::scratchDir();
    const std::string path = folder + "/summary.dbf";
    auto creator = kv::com::make<DbfTableCreator>();
    auto fields = fieldsOf({field("COUNTRY", kFieldTypeText, 50), field("Cnt_COUNTRY", kFieldTypeInt32, 9),
                            field("Ave_Population1", kFieldTypeDouble, 19, 11),
                            field("Ave_Population2", kFieldTypeDouble, 19, 11), field("NOTE", kFieldTypeText, 0)});
    ASSERT_TRUE(creator->createDbfTable(path, fields.get(), 0)) << creator->errorText();
    EXPECT_THROW(creator->createTableRow(), kv::com::ComError);  // no session yet
    ASSERT_TRUE(creator->startEdit());
    EXPECT_EQ(creator->editState(), 1);
    // The value types need not match the columns: the text "2.5" goes into a floating-point column
    // and must come back as the number 2.5.
    addRow(creator, {std::string("France"), int64_t(3), 1234.567891, std::string("2.5"), std::string("x, \"y\"")});
    // Texts outside any one-byte code page.
    addRow(creator, {std::string(""), 1.0, FieldValue{}, -0.000001, std::string("War\u012Bs\u0101n, \u041A\u0438\u0457\u0432")});
    // This row is never stored, so the table must end up with two rows. "many" is no number, 2.5
    // is not whole (the 1.0 stored above was accepted for the same integer column), and index 9
    // lies past the last column, 4.
    auto bad = creator->createTableRow();
    EXPECT_THROW(bad->setValue(1, std::string("many")), kv::com::ComError);
    EXPECT_THROW(bad->setValue(1, 2.5), kv::com::ComError);
    EXPECT_THROW(bad->setValue(9, 1.0), kv::com::ComError);
    creator->endEdit();
    EXPECT_EQ(creator->editState(), 0);
    EXPECT_EQ(creator->status(), S_OK) << creator->errorText();
    EXPECT_FALSE(creator->startEdit());  // the table is filled once

    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    // What the definitions above must turn into. "Cnt_COUNTRY" loses its eleventh letter, the two
    // averages both cut to "Ave_Popula" so the second becomes "Ave_Popu_1", and the text column of
    // length 0 gets a width of 50.
    struct Column {
        const char* name;
        OGRFieldType type;
        int width, precision;
    } columns[] = {{"COUNTRY", OFTString, 50, 0},
                   {"Cnt_COUNTR", OFTInteger, 9, 0},
                   {"Ave_Popula", OFTReal, 19, 11},
                   {"Ave_Popu_1", OFTReal, 19, 11},
                   {"NOTE", OFTString, 50, 0}};
    ASSERT_EQ(defn->GetFieldCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i].name);
        const OGRFieldDefn* fd = defn->GetFieldDefn(i);
        EXPECT_STREQ(fd->GetNameRef(), columns[i].name);
        EXPECT_EQ(fd->GetType(), columns[i].type);
        EXPECT_EQ(fd->GetWidth(), columns[i].width);
        EXPECT_EQ(fd->GetPrecision(), columns[i].precision);
    }
    EXPECT_EQ(layer->GetFeatureCount(), 2);
    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
    EXPECT_STREQ(f->GetFieldAsString(0), "France");
    EXPECT_EQ(f->GetFieldAsInteger(1), 3);
    EXPECT_DOUBLE_EQ(f->GetFieldAsDouble(2), 1234.567891);
    EXPECT_DOUBLE_EQ(f->GetFieldAsDouble(3), 2.5);
    EXPECT_STREQ(f->GetFieldAsString(4), "x, \"y\"");
    // The caller owns each feature OGR hands out, so reset frees the first row as it takes the
    // second.
    f.reset(layer->GetNextFeature());
    EXPECT_EQ(f->GetFieldAsInteger(1), 1);
    // An empty value must come back as null, not as 0.
    EXPECT_FALSE(f->IsFieldSetAndNotNull(2));
    EXPECT_DOUBLE_EQ(f->GetFieldAsDouble(3), -0.000001);
    EXPECT_STREQ(f->GetFieldAsString(4), "War\u012Bs\u0101n, \u041A\u0438\u0457\u0432");
    ds.reset();
    // Nothing but the table and what the dBase writer puts beside it.
    for (const std::string& name : entries(folder)) EXPECT_EQ(name.rfind("summary.", 0), 0u) << name;
}

// The table is opened right after createDbfTable, with no edit session at all, so that call alone
// must leave a complete file on disk.
TEST(DbfTableCreator, ATableWithoutRowsHasItsFields)
{
    const std::string path = kv::test::scratchDir() + "/empty.dbf";
    auto creator = kv::com::make<DbfTableCreator>();
    auto fields = fieldsOf({field("NAME", kFieldTypeText, 50), field("Cnt_NAME", kFieldTypeInt32, 9)});
    ASSERT_TRUE(creator->createDbfTable(path, fields.get(), 0));
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->GetLayer(0)->GetFeatureCount(), 0);
    EXPECT_EQ(ds->GetLayer(0)->GetLayerDefn()->GetFieldCount(), 2);
}

TEST(DbfTableCreator, RefusesWhatItCannotWriteAndSaysWhy)
{
    const std::string folder = kv::test::scratchDir();
    auto fields = fieldsOf({field("NAME", kFieldTypeText, 50)});
    // Each case has one thing wrong. The last has a usable path, so only the absent fields can
    // cause the failure.
    struct Case {
        const char* name;
        std::string path;
        IFields* fields;
    } cases[] = {
        {"missing folder", folder + "/no/such/out.dbf", fields.get()},
        {"not a dBase name", folder + "/out.txt", fields.get()},
        {"no fields", folder + "/nofields.dbf", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto creator = kv::com::make<DbfTableCreator>();
        EXPECT_FALSE(creator->createDbfTable(c.path, c.fields, 0));
        EXPECT_TRUE(FAILED(creator->status()));
        EXPECT_NE(creator->errorText().find(fs::path(c.path).filename().string()), std::string::npos)
            << creator->errorText();
        // A creator whose table could not be made must not open a session either.
        EXPECT_FALSE(creator->startEdit());
        EXPECT_FALSE(fs::exists(c.path));
    }
    // The attribute file of a shapefile is not replaced.
    std::ofstream(folder + "/roads.shp") << "shape";
    // Each of these temporary streams closes at the end of its statement, so both files are
    // complete on disk before the creator looks at them.
    std::ofstream(folder + "/roads.dbf") << "attributes";
    auto creator = kv::com::make<DbfTableCreator>();
    EXPECT_FALSE(creator->createDbfTable(folder + "/roads.dbf", fields.get(), 0));
    // The message has to name the shapefile, because its presence is what makes "roads.dbf" an
    // attribute file.
    EXPECT_NE(creator->errorText().find("roads.shp"), std::string::npos);
    std::ifstream in(folder + "/roads.dbf");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "attributes");
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"roads.dbf", "roads.shp"}));
}

TEST(DbfTableCreator, AFailedFillLeavesTheLastWholeTable)
{
    const std::string folder = kv::test::scratchDir();
    const std::string path = folder + "/out.dbf";
    auto creator = kv::com::make<DbfTableCreator>();
    auto fields = fieldsOf({field("NAME", kFieldTypeText, 50)});
    ASSERT_TRUE(creator->createDbfTable(path, fields.get(), 0));
    // The size of the empty table, taken before any row is added, serves below to show that the
    // file in place was not touched.
    const auto before = fs::file_size(path);
    ASSERT_TRUE(creator->startEdit());
    addRow(creator, {std::string("a")});
    // The rows being written vanish before the session ends (a removed folder
    // stands for any write that did not reach the disk).
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_directory()) fs::remove_all(e.path());
    // endEdit returns nothing, so a failed write can be seen only through status and errorText.
    creator->endEdit();
    EXPECT_TRUE(FAILED(creator->status()));
    EXPECT_NE(creator->errorText().find(path), std::string::npos) << creator->errorText();
    EXPECT_EQ(fs::file_size(path), before);
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    ASSERT_TRUE(ds);
    // No rows at all means the empty table from createDbfTable is still in place, not a partly
    // filled one.
    EXPECT_EQ(ds->GetLayer(0)->GetFeatureCount(), 0);
}

TEST(DbfTableCreator, AFullDiskKeepsTheEmptyTableAndSaysSo)
{
    kv::test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const std::string path = disk.path() + "/out.dbf";
    auto creator = kv::com::make<DbfTableCreator>();
    auto fields = fieldsOf({field("NAME", kFieldTypeText, 200), field("VALUE", kFieldTypeDouble, 19, 11)});
    ASSERT_TRUE(creator->createDbfTable(path, fields.get(), 0)) << creator->errorText();
    const auto before = fs::file_size(path);
    // The empty table is made before the disk is filled, so only the session runs out of space.
    // The file used for filling stays there and appears as "filler" in the listing at the end.
    ASSERT_TRUE(disk.fill());
    // On a full disk startEdit may already fail. That is accepted, as the checks after this block
    // ask only for a failed status and an untouched table, whichever step gave up.
    if (creator->startEdit()) {
        // Rows until the disk refuses one (or far more than fit).
        for (int i = 0; i < 2000; ++i) {
            try {
                // A record takes 200 bytes for the name, 19 for the value and one for the deletion
                // mark, so 2000 rows come to about 440,000 bytes.
                addRow(creator, {std::string(150, 'x'), double(i)});
            } catch (const kv::com::ComError&) {
                break;
            }
        }
        // The session is ended even after a refused row, since the staging folder must be gone
        // afterwards.
        creator->endEdit();
    }
    EXPECT_TRUE(FAILED(creator->status()));
    EXPECT_NE(creator->errorText().find(path), std::string::npos) << creator->errorText();
    EXPECT_EQ(fs::file_size(path), before);
    // No staging folder is left behind.
    EXPECT_EQ(entries(disk.path()), (std::vector<std::string>{"filler", "out.cpg", "out.dbf"}));
}

TEST(DbfTableCreator, ANewTableReplacesTheOldTableAndItsCodePageTogetherOrNotAtAll)
{
    const std::string folder = kv::test::scratchDir();
    const std::string path = folder + "/out.dbf";
    // A missing file yields a marker text instead of empty bytes, so it cannot be mistaken for an
    // empty file when contents are compared.
    auto bytes = [](const std::string& file) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    {
        auto creator = kv::com::make<DbfTableCreator>();
        ASSERT_TRUE(creator->createDbfTable(path, fieldsOf({field("NAME", kFieldTypeText, 50)}).get(), 0));
        ASSERT_TRUE(creator->startEdit());
        addRow(creator, {std::string("old")});
        creator->endEdit();
        ASSERT_EQ(creator->status(), S_OK) << creator->errorText();
    }
    // The old table's code page names another encoding than the new one's.
    std::ofstream(folder + "/out.cpg", std::ios::trunc) << "ISO-8859-1";
    // Both files are read after the code page has been overwritten, so this is the exact state a
    // failed replacement must leave.
    const QByteArray table = bytes(path), codePage = bytes(folder + "/out.cpg");
    // A step failing at the first file put in place, or after it; then none failing.
    std::vector<std::pair<SwapStep, int>> steps;
    // The failing rounds come first because they compare with the old files; the round with 0
    // replaces those for good.
    for (int failAt : {1, 2, 0}) {
        SCOPED_TRACE(failAt);
        steps.clear();
        auto creator = kv::com::make<DbfTableCreator>();
        bool made = false;
        {
            // The hook notes each step and returns an error number, where 0 means carry on. Moved
            // files are counted from 1, so a failAt of 0 matches none and the replacement goes
            // through.
            ScopedSwapHook hook([&](SwapStep step, int index) {
                steps.emplace_back(step, index);
                return step == SwapStep::Moved && index == failAt ? EIO : 0;
            });
            made = creator->createDbfTable(path, fieldsOf({field("OTHER", kFieldTypeInt32, 9)}).get(), 0);
        }
        // When nothing is to fail, the second move is looked for, as it shows that two files went
        // through the same replacement. In the other rounds the failing move itself must have been
        // reached.
        EXPECT_TRUE(std::count(steps.begin(), steps.end(), std::pair{SwapStep::Moved, failAt == 0 ? 2 : failAt}) > 0)
            << "the table and its code page are put in place by one replacement";
        EXPECT_EQ(entries(folder), (std::vector<std::string>{"out.cpg", "out.dbf"}));
        if (failAt == 0) {
            ASSERT_TRUE(made) << creator->errorText();
            // The new table brings its own code page file, so the "ISO-8859-1" written above must
            // be gone.
            EXPECT_NE(bytes(folder + "/out.cpg"), codePage);
            continue;
        }
        EXPECT_FALSE(made);
        EXPECT_NE(creator->errorText().find(path), std::string::npos) << creator->errorText();
        EXPECT_NE(creator->errorText().find(qt_error_string(EIO).toStdString()), std::string::npos) << creator->errorText();
        // With a failAt of 2 both new files were already in place when the error came, so matching
        // bytes mean that both old files were put back.
        EXPECT_EQ(bytes(path), table);
        EXPECT_EQ(bytes(folder + "/out.cpg"), codePage);
    }
}

// What GDAL kept beside the old table about it describes a table that is gone;
// a file of another name that only begins as the table's stays.
TEST(DbfTableCreator, ANewTableTakesTheOldTablesSideFilesAwayAndLeavesOtherFiles)
{
    const std::string folder = kv::test::scratchDir();
    const std::string path = folder + "/out.dbf";
    // Makes the table anew with a single text column of the given name. An ASSERT inside a lambda
    // leaves only the lambda, so the test itself would go on after a failure here.
    auto write = [&](const char* name) {
        auto creator = kv::com::make<DbfTableCreator>();
        ASSERT_TRUE(creator->createDbfTable(path, fieldsOf({field(name, kFieldTypeText, 20)}).get(), 0)) << creator->errorText();
    };
    write("OLD");
    // GDAL keeps extra metadata about a file under the file's full name with ".aux.xml" added, so
    // this one belongs to the old table. "out.notes.txt" shares only the start of the name.
    std::ofstream(folder + "/out.dbf.aux.xml") << "<PAMDataset><Metadata><MDI key=\"OLD\">stale</MDI></Metadata></PAMDataset>";
    std::ofstream(folder + "/out.notes.txt") << "kept";
    write("NEW");
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"out.cpg", "out.dbf", "out.notes.txt"}));
    GdalDatasetPtr ds = openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    ASSERT_TRUE(ds);
    // Index 0 means "NEW" is the first column of the table now in place; GetFieldIndex gives -1
    // for a name it does not find.
    EXPECT_EQ(ds->GetLayer(0)->GetLayerDefn()->GetFieldIndex("NEW"), 0);
}
