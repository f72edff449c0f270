// Summarize: the statistics per group (nulls left out, groups in the order
// they occur, null group values a group of their own), the column names, the
// quoted text output, and the dialog run from a table window's heading menu
// in the shown program, its output read back with ogrinfo.
#include <ogrsf_frmts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTreeWidget>
#include <cmath>
#include <map>

#include "common/data/FeatureAccess.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/data/FieldTypes.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/sources/TableSource.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "platform/com/NumberChars.h"
#include "platform/framework/ControlId.h"
#include "tables/CDlgSummarizeEn.h"
#include "tables/SummaryColumnNames.h"
#include "tests/tables/ForwardingTableTools.h"
#include "tests/tables/StandaloneTableFixture.h"
#include "tests/tables/TableWindowFixture.h"

using namespace kv::tables;
using namespace kv::ids;
using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using S = SummaryStatistic;

namespace {

using Row = std::vector<FieldValue>;

// ogrinfo's listing of a table: per feature, field name -> value text.
std::vector<std::map<std::string, std::string>> ogrinfoRows(const QString& source, QString* fieldList = nullptr)
{
    // Runs ogrinfo and picks the attribute lines out of its text. The checks here are EXPECT,
    // since an ASSERT can't be used in a function that returns a value; on a failed run the caller
    // gets an empty or short list. If fieldList is given, it gathers the unindented lines with ":
    // " that come before the first feature, such as "GRP: String" with its width, along with other
    // header lines of that form.
    QProcess p;
    p.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), source});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<std::map<std::string, std::string>> rows;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // A feature's heading opens a new map, and the indented lines after it fill that map. The
        // test for empty rows below keeps indented header lines out.
        if (line.startsWith(QLatin1String("OGRFeature("))) rows.emplace_back();
        // The line "  Cnt_GRP (Integer) = 2" is split at ") = ", which gives the name "Cnt_GRP"
        // and the value "2". The first match counts, so a value that itself holds ") = " stays
        // whole.
        const int eq = line.indexOf(QLatin1String(") = "));
        if (line.startsWith(QLatin1String("  ")) && eq > 0 && !rows.empty()) {
            const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
            rows.back()[name.toStdString()] = line.mid(eq + 4).toStdString();
        } else if (fieldList && !line.startsWith(QLatin1String("  ")) && line.contains(QLatin1String(": ")) &&
                   rows.empty()) {
            *fieldList += line.trimmed() + QLatin1Char('\n');
        }
    }
    return rows;
}

// Text that isn't a number, such as "(null)", becomes NAN. As NAN equals nothing, the comparisons
// with an expected number then fail instead of passing by chance.
double number(const std::string& text)
{
    return kv::com::doubleFromChars(text).value_or(NAN);
}

}  // namespace

// Drives the accumulator directly, without dialog or file. A result row holds the group value,
// then the count of rows, then the statistics in the order given to the constructor, so statistic
// k stands in column k + 2.
TEST(SummaryStatistics, GroupsInOrderOfFirstOccurrenceWithNullsLeftOut)
{
    SummaryAccumulator acc({S::Minimum, S::Maximum, S::Average, S::Sum, S::StandardDeviation, S::Variance, S::First,
                            S::Last});
    // The accumulator gets a bare pointer with no length, so the array must hold one value per
    // statistic in the constructor's order: six times the number, then twice the text for First
    // and Last.
    auto add = [&](FieldValue group, FieldValue x, FieldValue text) {
        const Row values{x, x, x, x, x, x, text, text};
        acc.add(group, values.data());
    };
    // Group b mixes whole numbers and reals on purpose: they must run into the same statistics.
    // Its rows are also interleaved with other groups, so a group can't be taken for a run of
    // neighbouring rows.
    add(std::string("b"), int64_t(1), std::string("one"));
    add(std::string("B"), 5.0, std::string("five"));
    add(std::string("b"), int64_t(2), FieldValue{});
    add(FieldValue{}, 7.0, std::string("seven"));
    add(std::string("b"), FieldValue{}, std::string("none"));
    add(std::string("b"), 3.0, std::string("three"));
    add(std::string("b"), int64_t(4), std::string("four"));
    add(std::string(""), FieldValue{}, FieldValue{});
    const auto rows = acc.rows();
    // Must be an ASSERT, as the lines below index rows 0 to 3.
    ASSERT_EQ(rows.size(), 4u);
    // Case counts; a null group is its own group, apart from the empty text.
    EXPECT_EQ(rows[0][0], FieldValue{std::string("b")});
    EXPECT_EQ(rows[1][0], FieldValue{std::string("B")});
    EXPECT_TRUE(kv::engine::isNull(rows[2][0]));
    EXPECT_EQ(rows[3][0], FieldValue{std::string("")});
    // Group b: 1, 2, 3, 4 and a null: five rows, four numbers.
    const Row& b = rows[0];
    // The count covers rows, not values: the row with the null number counts here but not in the
    // average, which is 10 / 4 = 2.5.
    EXPECT_EQ(b[1], FieldValue{int64_t(5)});
    EXPECT_DOUBLE_EQ(std::get<double>(b[2]), 1);
    EXPECT_DOUBLE_EQ(std::get<double>(b[3]), 4);
    EXPECT_DOUBLE_EQ(std::get<double>(b[4]), 2.5);
    EXPECT_DOUBLE_EQ(std::get<double>(b[5]), 10);
    // The variance divides by n, not n - 1. Around the mean 2.5 the squares are 2.25 + 0.25 + 0.25
    // + 2.25 = 5, and 5 / 4 = 1.25; dividing by 3 would give 1.67.
    EXPECT_DOUBLE_EQ(std::get<double>(b[6]), std::sqrt(1.25));
    EXPECT_DOUBLE_EQ(std::get<double>(b[7]), 1.25);
    EXPECT_EQ(b[8], FieldValue{std::string("one")});
    EXPECT_EQ(b[9], FieldValue{std::string("four")});
    // A one-row group spreads by 0; a group without numbers has no statistics.
    EXPECT_DOUBLE_EQ(std::get<double>(rows[1][6]), 0);
    EXPECT_DOUBLE_EQ(std::get<double>(rows[1][7]), 0);
    // Starts at column 2 because the group value and the row count are filled even for a group
    // without values. First and Last are null here too, as the group's one text is null.
    for (size_t j = 2; j < rows[3].size(); ++j) EXPECT_TRUE(kv::engine::isNull(rows[3][j])) << j;
}

// Sets which statistics a field type offers. The order of the list matters as well: the dialog
// tests below tick the entries by position in the tree.
TEST(SummaryStatistics, EveryNumericTypeOffersTheNumericStatistics)
{
    using namespace kv::engine;
    for (int32_t type : {kFieldTypeInt16, kFieldTypeInt32, kFieldTypeSingle, kFieldTypeDouble, kFieldTypeInt64,
                         kFieldTypeDecimal, kFieldTypeNumeric})
        EXPECT_EQ(StatisticsForFieldType(type, false).size(), 6u) << type;
    EXPECT_EQ(StatisticsForFieldType(kFieldTypeText, false), (std::vector<S>{S::First, S::Last}));
    EXPECT_EQ(StatisticsForFieldType(kObjectIdFieldType, true), (std::vector<S>{S::First, S::Last}));
    // Dates offer nothing at all, not even First and Last.
    EXPECT_TRUE(StatisticsForFieldType(kFieldTypeDate, false).empty());
    EXPECT_EQ(SummaryNumberText(3), QStringLiteral("3"));
    EXPECT_EQ(SummaryNumberText(-2.5), QStringLiteral("-2.5"));
    // Large numbers are written out in full; an exponent form such as 7.8e+09 would fail here.
    EXPECT_EQ(SummaryNumberText(7.8e9), QStringLiteral("7800000000"));
}

// The names come in the order group, count, then field by field with the statistics of that field.
// COUNTRY_NAME is cut to ten characters, and behind the four of "Cnt_" six are left, giving
// Cnt_COUNTR.
TEST(SummaryColumnNames, BasesAreCutNumberedAndFitTenBytes)
{
    const std::vector<SummaryCheckedField> both{{QStringLiteral("Population1"), {S::Minimum}},
                                                {QStringLiteral("Population2"), {S::Minimum, S::Maximum}}};
    // Both minimum columns would be cut to Min_Popula, so the base is shortened to Min_Popu to
    // make room for _1 and _2 within ten characters. Max_Popula occurs once and gets no number.
    EXPECT_EQ(MakeSummaryColumnNames(QStringLiteral("COUNTRY_NAME"), both),
              (std::vector<QString>{QStringLiteral("COUNTRY_NA"), QStringLiteral("Cnt_COUNTR"),
                                    QStringLiteral("Min_Popu_1"), QStringLiteral("Min_Popu_2"),
                                    QStringLiteral("Max_Popula")}));
    const std::vector<SummaryCheckedField> texts{{QStringLiteral("Region"), {S::First, S::Last}},
                                                 {QStringLiteral("Regional"), {S::First}}};
    // First_Region and First_Regional meet in First_Regi and are numbered, although Last_Regio
    // stands between them: the numbering looks at the whole list, not at neighbours.
    EXPECT_EQ(MakeSummaryColumnNames(QStringLiteral("K"), texts),
              (std::vector<QString>{QStringLiteral("K"), QStringLiteral("Cnt_K"), QStringLiteral("First_Re_1"),
                                    QStringLiteral("Last_Regio"), QStringLiteral("First_Re_2")}));
}

// Text cells are put in quotes with inner quotes doubled, and a leading =, @, - or + gets an
// apostrophe before it. Lines are parted by CR LF, with none after the last.
TEST(SummaryOutput, TextCellsAreQuotedAndSpreadsheetFormulasDefused)
{
    SummaryTable table;
    table.names = {QStringLiteral("GRP"), QStringLiteral("Cnt_GRP"), QStringLiteral("Sum_X"), QStringLiteral("First_T")};
    table.types = {kSummaryText, kSummaryInteger, kSummaryDouble, kSummaryText};
    // The column type decides, not the look of the cell: the number -3 is written bare, while the
    // text -y becomes '-y. Nulls leave the cell empty without quotes, whether the column is text
    // or real.
    table.rows = {{std::string("=1+2"), int64_t(2), -3.0, std::string("a \"b\", c")},
                  {std::string("@x"), int64_t(1), 2.5, std::string("-y")},
                  {FieldValue{}, int64_t(1), FieldValue{}, std::string("+z")}};
    EXPECT_EQ(SummaryCsvText(table).toStdString(),
              "\"GRP\",\"Cnt_GRP\",\"Sum_X\",\"First_T\"\r\n"
              "\"'=1+2\",2,-3,\"a \"\"b\"\", c\"\r\n"
              "\"'@x\",1,2.5,\"'-y\"\r\n"
              ",1,,\"'+z\"");
    // The kind is told from the file ending, whatever its case. An ending that isn't known gives
    // None.
    EXPECT_EQ(summaryOutputKind(QStringLiteral("/a/b.TXT")), SummaryOutputKind::Text);
    EXPECT_EQ(summaryOutputKind(QStringLiteral("/a/b.csv")), SummaryOutputKind::Text);
    EXPECT_EQ(summaryOutputKind(QStringLiteral("/a/b.Dbf")), SummaryOutputKind::Dbase);
    EXPECT_EQ(summaryOutputKind(QStringLiteral("/a/b.xls")), SummaryOutputKind::None);
}

// Needs a folder in which no Summ_Output.dbf exists yet, since the first check expects the name
// without a number.
TEST(SummaryOutput, DefaultPathTakesTheFirstFreeNumberInAnyFolder)
{
    // A folder name longer than a hundred characters is kept whole.
    const QString folder = QString::fromStdString(kv::test::scratchDir()) + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(CDlgSummarizeEn::MakeDefaultSummaryPath(folder), folder + QStringLiteral("/Summ_Output.dbf"));
    // The files are left empty, as their mere existence makes a name taken. Each is closed when f
    // goes out of scope at the end of its round.
    for (const char* name : {"/Summ_Output.dbf", "/Summ_Output_1.dbf"}) {
        QFile f(folder + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(CDlgSummarizeEn::MakeDefaultSummaryPath(folder), folder + QStringLiteral("/Summ_Output_2.dbf"));
}

namespace {

// Six records with a text group field holding case variants, a null, an empty
// text and a formula; whole numbers of 16 and 32 bits, single and double
// reals with nulls; and a name.
struct Item {
    const char* grp;  // null: NULL
    int i16;
    int i32;  // < 0: NULL
    double f32;
    double r;  // < 0: NULL
    const char* name;
};
// The order carries meaning: the tests expect the groups a, A, null, formula, empty text in this
// sequence, and take the first two records by the ids 1 and 2.
const Item kItems[] = {
    {"a", 1, 10, 1.5, 1, "n1"},
    {"A", 2, 20, 2.5, -1, "n2"},
    {nullptr, 3, -1, 3.5, 2, "n3"},
    {"a", 4, 30, 4.5, 3, "n4"},
    {"=1+2, \"x\"", 5, 40, 5.5, 4, "n5"},
    {"", 6, 50, 6.5, 5, "n6"},
};

// Writes kItems as a point layer into a new GeoPackage. Returns the path, or an empty string if
// the dataset can't be made or a record can't be stored; SetUp checks for that.
std::string writeItems(const std::string& path)
{
    kv::engine::ensureGdal();
    kv::engine::GdalDatasetPtr ds = kv::engine::createVectorDataset("GPKG", path, kv::engine::dataFormats());
    if (!ds) return {};
    OGRLayer* layer = ds->CreateLayer("items", nullptr, wkbPoint, nullptr);
    OGRFieldDefn grp("GRP", OFTString), i16("I16", OFTInteger), i32("I32", OFTInteger), f32("F32", OFTReal),
        r("R", OFTReal), name("NAME", OFTString);
    // The subtypes make real 16-bit and single-precision fields of these two. Without them the
    // fields would be plain integer and double, and the narrower types would go untested in the
    // dialog.
    i16.SetSubType(OFSTInt16);
    f32.SetSubType(OFSTFloat32);
    for (OGRFieldDefn* d : {&grp, &i16, &i32, &f32, &r, &name}) layer->CreateField(d);
    for (const Item& it : kItems) {
        OGRFeature f(layer->GetLayerDefn());
        // The nulls are set by field index, which follows the order of CreateField above: 0 is
        // GRP, 2 is I32, 4 is R. A field put in between would shift them.
        if (it.grp) f.SetField("GRP", it.grp);
        else
            f.SetFieldNull(0);
        f.SetField("I16", it.i16);
        if (it.i32 >= 0) f.SetField("I32", it.i32);
        else
            f.SetFieldNull(2);
        f.SetField("F32", it.f32);
        if (it.r >= 0) f.SetField("R", it.r);
        else
            f.SetFieldNull(4);
        f.SetField("NAME", it.name);
        OGRPoint p(1, 1);
        // SetGeometry stores a copy, so the local point may go out of scope.
        f.SetGeometry(&p);
        if (layer->CreateFeature(&f) != OGRERR_NONE) return {};
    }
    return path;
}

// Checks the statistic of a field in the dialog's tree.
void check(QTreeWidget* tree, const QString& field, int statistic)
{
    // The statistic is the position among the field's children, so it must be less than their
    // number. Numeric fields list minimum, maximum, average, sum, standard deviation, variance as
    // 0 to 5; text fields list first and last as 0 and 1.
    for (int k = 0; k < tree->topLevelItemCount(); ++k)
        if (tree->topLevelItem(k)->text(0) == field) {
            tree->topLevelItem(k)->child(statistic)->setCheckState(0, Qt::Checked);
            return;
        }
    ADD_FAILURE() << "no field " << field.toStdString() << " in the tree";
}

// Returns -1 for a field that isn't in the tree, to tell it from a field listed without
// statistics, which gives 0.
int childrenOf(QTreeWidget* tree, const QString& field)
{
    for (int k = 0; k < tree->topLevelItemCount(); ++k)
        if (tree->topLevelItem(k)->text(0) == field) return tree->topLevelItem(k)->childCount();
    return -1;
}

// Gives each test its own folder, adds the items file to the map as a layer and opens that layer's
// table window. A failed ASSERT in SetUp keeps the test body from running, so the tests can use
// items and window without checking them.
class SummarizeTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        // Must come first: program, map and layers, used below, belong to the base fixture.
        TableWindowTest::SetUp();
        folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/summarize-%1").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(folder));
        const std::string data = writeItems((folder + QStringLiteral("/items.gpkg")).toStdString());
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(data), false));
        items = layers->layer(0);
        ASSERT_TRUE(items);
        window = openTable(items.get());
        ASSERT_TRUE(window);
    }
    // Static because googletest builds a new fixture object for each test; a plain member would
    // start again at 0 and the tests would share one folder.
    static inline int serial = 0;
    QString folder;
    ComPtr<IMapLayer> items;
    CDlgTable* window = nullptr;
};

}  // namespace

// Follows one summary all the way: the choices in the dialog, the dBase file as ogrinfo reads it,
// the table contents and the long names handed to the window.
TEST_F(SummarizeTest, GroupsAndStatisticsPerTypeReadBackWithOgrinfo)
{
    const QString out = folder + QStringLiteral("/summary.dbf");
    int offered16 = 0, offered32 = 0, offeredSingle = 0, offeredName = 0;
    QString firstGroupEntry;
    // The responders have to be in place before the menu command runs. This one fills in the
    // dialog and answers with OK; a dialog of another class is cancelled. The results go to
    // locals, to be checked once the command is done.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CDlgSummarizeEn*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        auto* combo = findControlAs<QComboBox>(dlg, 1138);
        auto* tree = findControlAs<QTreeWidget>(dlg, 1083);
        firstGroupEntry = combo->itemText(0);
        combo->setCurrentIndex(combo->findText(QStringLiteral("GRP")));
        offered16 = childrenOf(tree, QStringLiteral("I16"));
        offered32 = childrenOf(tree, QStringLiteral("I32"));
        offeredSingle = childrenOf(tree, QStringLiteral("F32"));
        offeredName = childrenOf(tree, QStringLiteral("NAME"));
        check(tree, QStringLiteral("I16"), 3);  // Sum
        check(tree, QStringLiteral("I32"), 2);  // Average
        check(tree, QStringLiteral("F32"), 1);  // Maximum
        check(tree, QStringLiteral("R"), 2);    // Average
        check(tree, QStringLiteral("R"), 5);    // Variance
        check(tree, QStringLiteral("NAME"), 0);
        check(tree, QStringLiteral("NAME"), 1);
        findControlAs<QLineEdit>(dlg, 1013)->setText(out);
        return int(kv::framework::IDOK);
    });
    // What the dialog hands the window.
    struct Watch : ForwardingTableTools {
        TableSummary summarize(IUnknown* source, bool selectedOnly) override
        {
            // Keeps a copy of the summary and returns it to the caller, so the window goes on as
            // it would without the watch.
            return given = ForwardingTableTools::summarize(source, selectedOnly);
        }
        TableSummary given;
    } watch;
    // Puts the watch in the tools slot until the end of the test. It is declared after watch and
    // so destroyed before it, which keeps the slot from pointing to a dead object.
    kv::framework::ScopedInterface<ITableTools> watching(tableToolsSlot(), watch);
    const TableSummary& given = watch.given;
    // Yes: the new table goes to the table contents.
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDYES); });
    ASSERT_TRUE(choose(window, 0, columnOf(window, QStringLiteral("GRP")), ID_TABLE_SUMMARIZE));

    // The identifier field comes first; whole numbers and single reals offer the numeric statistics.
    EXPECT_EQ(firstGroupEntry, QStringLiteral("fid"));
    EXPECT_EQ(offered16, 6);
    EXPECT_EQ(offered32, 6);
    EXPECT_EQ(offeredSingle, 6);
    EXPECT_EQ(offeredName, 2);

    QString fields;
    const auto rows = ogrinfoRows(out, &fields);
    for (const char* column : {"GRP: String", "Cnt_GRP: Integer", "Sum_I16: Real", "Ave_I32: Real", "Max_F32: Real",
                               "Ave_R: Real", "Var_R: Real", "First_NAME: String", "Last_NAME: String"})
        EXPECT_TRUE(fields.contains(QLatin1String(column))) << column << "\n"
                                                            << fields.toStdString();
    // Six records make five groups, as n1 and n4 share the group a. The fifth is the empty text,
    // which isn't merged with the null group.
    ASSERT_EQ(rows.size(), 5u);
    // Groups in order of first occurrence; the null group is a group, not an abort.
    EXPECT_EQ(rows[0].at("GRP"), "a");
    EXPECT_EQ(rows[1].at("GRP"), "A");
    EXPECT_EQ(rows[2].at("GRP"), "(null)");
    // In the dBase file the formula text stays as it is, without the apostrophe that the text
    // output puts before it.
    EXPECT_EQ(rows[3].at("GRP"), "=1+2, \"x\"");
    // Group a holds n1 and n4: I16 1 + 4 = 5, I32 (10 + 30) / 2 = 20, the larger F32 4.5, R (1 +
    // 3) / 2 = 2, and the variance of R (1 + 1) / 2 = 1.
    EXPECT_EQ(rows[0].at("Cnt_GRP"), "2");
    EXPECT_DOUBLE_EQ(number(rows[0].at("Sum_I16")), 5);
    EXPECT_DOUBLE_EQ(number(rows[0].at("Ave_I32")), 20);
    EXPECT_DOUBLE_EQ(number(rows[0].at("Max_F32")), 4.5);
    EXPECT_DOUBLE_EQ(number(rows[0].at("Ave_R")), 2);
    EXPECT_DOUBLE_EQ(number(rows[0].at("Var_R")), 1);
    EXPECT_EQ(rows[0].at("First_NAME"), "n1");
    EXPECT_EQ(rows[0].at("Last_NAME"), "n4");
    // Nulls are not counted as 0: group A's R has no value, the null group's I32 neither.
    EXPECT_EQ(rows[1].at("Ave_R"), "(null)");
    EXPECT_EQ(rows[2].at("Ave_I32"), "(null)");
    EXPECT_DOUBLE_EQ(number(rows[2].at("Ave_R")), 2);

    auto* tables = kv::panes::TableContentsPane();
    ASSERT_TRUE(tables);
    ComPtr<ITableSource> listed;
    // The new table is listed under its file name without the ending.
    for (const auto& source : tables->tree()->ListedTableSources())
        if (source->name() == "summary") listed = source;
    ASSERT_TRUE(listed);
    // The long names that the window gives the new table's fields.
    EXPECT_EQ(given.aliases.mid(0, 3), (QStringList{QStringLiteral("Count_GRP"), QStringLiteral("Sum_I16"),
                                                    QStringLiteral("Average_I32")}));
    // The aliases start with the count and leave out the group column, so the sixth, at index 5,
    // belongs to the sixth statistic ticked in tree order: the variance of R.
    EXPECT_EQ(given.aliases.value(5), QStringLiteral("Variance_R"));
    EXPECT_EQ(given.outputPath, out);
}

TEST_F(SummarizeTest, SelectedRecordsOnlyAndAFailedWriteKeepsTheDialogOpen)
{
    selection = items.query<IFeatureSelection>();
    // The selection has to stand before the dialog opens, because the box for selected records is
    // expected to start out checked.
    selectIds({1, 2});  // n1 (a) and n2 (A)
    const QString out = folder + QStringLiteral("/selected.txt");
    bool startedChecked = false, stayedOpen = false;
    QString told;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        told = m.text;
        return int(kv::framework::IDNO);
    });
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CDlgSummarizeEn*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        auto* combo = findControlAs<QComboBox>(dlg, 1138);
        combo->setCurrentIndex(combo->findText(QStringLiteral("GRP")));
        startedChecked = findControlAs<QCheckBox>(dlg, 9403)->isChecked();
        auto* path = findControlAs<QLineEdit>(dlg, 1013);
        // A folder that does not exist: said, naming the file; the dialog stays.
        path->setText(folder + QStringLiteral("/missing/out.txt"));
        // Called directly, so that the failed write happens while the responder still holds the
        // dialog. The OK returned at the end then makes the second attempt, with a path that
        // works.
        dlg->accept();
        // Both signs are needed: the dialog wasn't accepted, and the message named the file. The
        // message responder above keeps the last text it was shown.
        stayedOpen = dlg->result() != QDialog::Accepted && told.contains(QStringLiteral("missing/out.txt"));
        check(findControlAs<QTreeWidget>(dlg, 1083), QStringLiteral("I16"), 3);
        path->setText(out);
        return int(kv::framework::IDOK);
    });
    ASSERT_TRUE(choose(window, 0, columnOf(window, QStringLiteral("GRP")), ID_TABLE_SUMMARIZE));
    EXPECT_TRUE(startedChecked);
    EXPECT_TRUE(stayedOpen) << told.toStdString();
    // The failed attempt must not create the folder either.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/missing")));

    QFile text(out);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Record n4 also belongs to group a but isn't selected; had it been counted, the first line
    // would read 2 and 5 instead of 1 and 1.
    EXPECT_EQ(text.readAll().toStdString(), "\"GRP\",\"Cnt_GRP\",\"Sum_I16\"\r\n\"a\",1,1\r\n\"A\",1,2");
    // The prefix names GDAL's CSV driver, since the file ends in .txt.
    const auto rows = ogrinfoRows(QStringLiteral("CSV:") + out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at("GRP"), "A");
    EXPECT_EQ(rows[1].at("Sum_I16"), "2");
}

namespace {
class SummarizeTableTest : public StandaloneTableTest {
protected:
    SummarizeTableTest() : StandaloneTableTest(QStringLiteral("summarize")) {}
};
}  // namespace

// Runs the dialog from a table without a layer and compares the averages with ones worked out here
// from the source file.
TEST_F(SummarizeTableTest, AStandAloneTableSummarizesToCsv)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/summarize-csv");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString out = dir + QStringLiteral("/by-cp.csv");
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CDlgSummarizeEn*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        auto* combo = findControlAs<QComboBox>(dlg, 1138);
        combo->setCurrentIndex(combo->findText(QStringLiteral("CP")));
        // A table has no selection to restrict to.
        EXPECT_FALSE(findControlAs<QCheckBox>(dlg, 9403)->isEnabled());
        check(findControlAs<QTreeWidget>(dlg, 1083), QStringLiteral("HOVAL"), 2);
        findControlAs<QLineEdit>(dlg, 1013)->setText(out);
        return int(kv::framework::IDOK);
    });
    // The headings stand in row 0 of the grid, and the search starts at column 1. If CP isn't
    // found, cp stays -1 and the ASSERT ends the test.
    int cp = -1;
    for (int c = 1; c < window->grid()->GetColumnCount(); ++c)
        if (window->grid()->GetCellText(0, c) == QStringLiteral("CP")) cp = c;
    ASSERT_GT(cp, 0);
    // The click on the heading picks the column; the menu call after it names no column.
    window->OnGridClick(2, 0, cp);
    ASSERT_TRUE(choose(141, ID_TABLE_SUMMARIZE));

    // The averages against the table's own values.
    std::map<std::string, std::pair<double, int>> expected;
    kv::engine::GdalDatasetPtr ds = kv::engine::openGdalDataset(kv::test::samplePath("columbus.dbf"),
                                                                GDAL_OF_VECTOR | GDAL_OF_READONLY);
    ASSERT_TRUE(ds);
    for (auto& f : *ds->GetLayer(0)) {
        // The key is the number turned to text, which has to match the CP text that ogrinfo
        // prints: expected.at below throws for a key it doesn't hold.
        auto& e = expected[kv::engine::toText(FieldValue{f->GetFieldAsDouble("CP")})];
        e.first += f->GetFieldAsDouble("HOVAL");
        ++e.second;
    }
    const auto rows = ogrinfoRows(out);
    ASSERT_EQ(rows.size(), expected.size());
    for (const auto& row : rows) {
        const auto& e = expected.at(row.at("CP"));
        EXPECT_EQ(row.at("Cnt_CP"), std::to_string(e.second));
        // The averages have passed through text, hence a tolerance instead of exact equality.
        EXPECT_NEAR(number(row.at("Ave_HOVAL")), e.first / e.second, 1e-6);
    }
}

// The new table of a stand-alone table's summary shows its fields by their
// long names (the dBase file holds ten characters), in its window too, and
// keeps them when the table is stored and read back.
TEST_F(SummarizeTableTest, TheNewTableKeepsTheLongNamesOfItsFields)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/summarize-aliases");
    // Starts from an empty folder, so that output left by an earlier run can't pass for the new
    // table.
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString out = dir + QStringLiteral("/by_cp.dbf");
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDYES); });
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CDlgSummarizeEn*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        auto* combo = findControlAs<QComboBox>(dlg, 1138);
        combo->setCurrentIndex(combo->findText(QStringLiteral("CP")));
        check(findControlAs<QTreeWidget>(dlg, 1083), QStringLiteral("HOVAL"), 2);  // Average
        findControlAs<QLineEdit>(dlg, 1013)->setText(out);
        return int(kv::framework::IDOK);
    });
    int cp = -1;
    for (int c = 1; c < window->grid()->GetColumnCount(); ++c)
        if (window->grid()->GetCellText(0, c) == QStringLiteral("CP")) cp = c;
    ASSERT_GT(cp, 0);
    window->OnGridClick(2, 0, cp);
    ASSERT_TRUE(choose(141, ID_TABLE_SUMMARIZE));

    ComPtr<ITableSource> listed;
    for (const auto& source : pane->tree()->ListedTableSources())
        if (source->name() == "by_cp") listed = source;
    ASSERT_TRUE(listed);
    auto infos = listed.query<IFieldInfos>();
    ASSERT_TRUE(infos);
    auto alias = [](IFieldInfos* in, int i) {
        ComPtr<IFieldInfo> e = in->entry(i);
        return e ? e->alias() : std::string("<none>");
    };
    // Entry 0 is the group column. Average_HOVAL has 13 characters, more than the dBase name can
    // hold, so it can't have come from the file's own field name.
    EXPECT_EQ(alias(infos.get(), 1), "Count_CP");
    EXPECT_EQ(alias(infos.get(), 2), "Average_HOVAL");

    // Its window shows them as the column headings.
    kv::panes::ClearMarks(pane->tree());
    kv::panes::MarkItem(CKvTableContent::FindTableSourceNode(pane->tree(), listed.get(), nullptr));
    pane->RunCommand(kv::ids::ID_TABLES_OPEN_TABLE);
    CDlgDBTable* shown = nullptr;
    // The window of the source table is open as well, so it is passed over, as are hidden windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible() && t != window) shown = t;
    ASSERT_TRUE(shown);
    QStringList headings;
    for (int c = 1; c < shown->grid()->GetColumnCount(); ++c) headings << shown->grid()->GetCellText(0, c);
    EXPECT_TRUE(headings.contains(QStringLiteral("Average_HOVAL"))) << headings.join(',').toStdString();

    // Stored with the table and read back.
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("Table");
    listed.query<IPersistXML>()->Save(element);
    // A fresh object that knows nothing but the stored element, so the alias found in it must have
    // been saved and loaded.
    auto again = kv::com::make<kv::engine::TableSource>();
    again->Load(element);
    EXPECT_EQ(alias(again.query<IFieldInfos>().get(), 2), "Average_HOVAL");
}

// Uses the countries layer and a window of its own instead of the items table, and takes the
// expected sums straight from the sample file.
TEST_F(SummarizeTest, LargeSumsKeepEveryDigitInTheDbaseTable)
{
    // Continents' populations run to billions: a column of eleven decimals
    // could not hold them.
    const QString out = folder + QStringLiteral("/continents.dbf");
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CDlgSummarizeEn*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        auto* combo = findControlAs<QComboBox>(dlg, 1138);
        combo->setCurrentIndex(combo->findText(QStringLiteral("continent")));
        check(findControlAs<QTreeWidget>(dlg, 1083), QStringLiteral("pop"), 3);
        findControlAs<QLineEdit>(dlg, 1013)->setText(out);
        return int(kv::framework::IDOK);
    });
    CDlgTable* world = openTable(countries.get());
    ASSERT_TRUE(world);
    ASSERT_TRUE(choose(world, 0, columnOf(world, QStringLiteral("continent")), ID_TABLE_SUMMARIZE));

    std::map<std::string, std::pair<double, int>> sums;
    kv::engine::GdalDatasetPtr ds =
        kv::engine::openGdalDataset(kv::test::samplePath("world.gpkg"), GDAL_OF_VECTOR | GDAL_OF_READONLY);
    for (auto& f : *ds->GetLayer(0)) {
        // The entry is made before the null check, so a continent without figures still counts as
        // a group and the number of rows can be compared.
        auto& sum = sums[f->GetFieldAsString("continent")];
        // Reading a null field as a double gives 0, which would hide the difference between no
        // value and a sum of 0.
        if (f->IsFieldSetAndNotNull(f->GetFieldIndex("pop"))) {
            sum.first += f->GetFieldAsDouble("pop");
            ++sum.second;
        }
    }
    const auto rows = ogrinfoRows(out);
    ASSERT_EQ(rows.size(), sums.size());
    for (const auto& row : rows) {
        const auto [expected, values] = sums.at(row.at("continent"));
        // A continent without any population figure has no sum, not 0.
        if (values == 0) {
            EXPECT_EQ(row.at("Sum_pop"), "(null)");
            continue;
        }
        // The tolerance grows with the sum: for 4,000,000,000 it is 0.004, so a result off by a
        // single unit fails. The lower bound of 1.0 keeps it from shrinking to nothing for small
        // sums.
        EXPECT_NEAR(number(row.at("Sum_pop")), expected, std::max(1.0, expected) * 1e-12) << row.at("continent");
    }
}
