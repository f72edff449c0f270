// The entries of a layer's attribute table that hand its records to other
// tools: the input each builds, in the shown program on the countries.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <set>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/SpatialFilter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/tables/ForwardingTableTools.h"
#include "tests/tables/CountriesTableFixture.h"

using kv::com::ComPtr;
using kv::framework::ScopedInterface;
using kv::framework::UiSeam;
using namespace kv::panes;
using namespace kv::ids;

namespace {

class TableOutputCommandsTest : public CountriesTableTest {
protected:
    void run(int menuId, int id) { EXPECT_TRUE(choose(menuId, id)) << id; }
};

}  // namespace

TEST_F(TableOutputCommandsTest, StatisticsAndSelectByAttributesWithTheToolsPresent)
{
    struct Watch : ForwardingTableTools {
        void layerStatistics(IFeatureLayer*, int32_t f, bool selected) override
        {
            field = f;
            selectedOnly = selected;
        }
        void showSelectByAttributes(IMapLayer* layer) override { chosen = layer; }
        // Starts at a number that is no field index, so a command that never reaches the tool
        // cannot pass the comparison below.
        int32_t field = -99;
        bool selectedOnly = false;
        ComPtr<IMapLayer> chosen;
    } watch;
    ScopedInterface<ITableTools> watching(tableToolsSlot(), watch);

    // Statistics: numeric fields only, never the identifier column.
    const int pop = columnOf(QStringLiteral("pop"));
    // The click comes first because the menu's state depends on the column clicked: this text
    // column and then column 0, the identifiers, leave Statistics disabled, and pop enables it.
    window->OnGridClick(2, 0, columnOf(QStringLiteral("continent")));
    EXPECT_FALSE(enabledIn(141, ID_TABLE_STATISTICS));
    window->OnGridClick(2, 0, 0);
    EXPECT_FALSE(enabledIn(141, ID_TABLE_STATISTICS));
    window->OnGridClick(2, 0, pop);
    ASSERT_TRUE(enabledIn(141, ID_TABLE_STATISTICS));
    run(141, ID_TABLE_STATISTICS);
    // The tool gets the field's index in the feature class, which need not equal the grid position
    // held in pop.
    EXPECT_EQ(watch.field, countries.query<IFeatureLayer>()->featureClass()->fields()->find("pop"));
    EXPECT_FALSE(watch.selectedOnly);
    // Only the show mode changes between the two runs, not the selection, so the flag is shown to
    // follow the mode.
    window->SetShowMode(1);
    window->OnGridClick(2, 0, pop);
    run(141, ID_TABLE_STATISTICS);
    EXPECT_TRUE(watch.selectedOnly);

    // Selecting reads the data only: offered whether or not the layer can be edited.
    EXPECT_TRUE(enabledIn(135, ID_SELECTION_BY_ATTRIBUTES));
    run(135, ID_SELECTION_BY_ATTRIBUTES);
    EXPECT_EQ(watch.chosen.get(), countries.get());
}

TEST_F(TableOutputCommandsTest, AddToLayoutWithTheToolPresent)
{
    struct Watch : ForwardingTableTools {
        // Returning false makes the command take its failure path, which the message check below
        // relies on. The widths are copied because the reference is only known to hold during the
        // call; the filter is just tested for null.
        bool addTableToLayout(IUnknown*, IFeatureFilter* filter, int32_t n, const std::vector<int32_t>& w) override
        {
            columns = n;
            widths = w;
            filtered = filter != nullptr;
            return false;
        }
        std::vector<int32_t> widths;
        int32_t columns = 0;
        bool filtered = false;
    } watch;
    ScopedInterface<ITableTools> watching(tableToolsSlot(), watch);
    const std::vector<int32_t>& widths = watch.widths;

    // The widths go by field index; a failure says so in the fixed words.
    const int pop = columnOf(QStringLiteral("pop"));
    // The width is set by grid position but is looked for below at the index of the field.
    window->grid()->SetColumnWidth(pop, 133);
    UiSeam::clearLog();
    run(135, ID_TABLE_ADD_TO_LAYOUT);
    auto fields = countries.query<IFeatureLayer>()->featureClass()->fields();
    // The count is the larger of grid columns and fields, less one: 12 columns and 10 fields would
    // give 11.
    EXPECT_EQ(watch.columns, std::max(window->grid()->GetColumnCount(), int(fields->count())) - 1);
    ASSERT_GT(int(widths.size()), fields->find("pop"));
    EXPECT_EQ(widths[size_t(fields->find("pop"))], 133);
    // With all records shown the filter is null, which stands for no restriction.
    EXPECT_FALSE(watch.filtered);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages()[0].text, QStringLiteral("Add to layout failure"));
    // Showing the selected records, only they go to the page.
    auto some = kv::com::make<kv::engine::SpatialFilter>();
    // Row 0 holds the headings, so row 1 is the first record; its row data is the feature id that
    // the filter needs.
    some->addId(window->grid()->GetRowData(1));
    countries.query<IFeatureSelection>()->select(some.get(), kSelectReplace);
    window->SetShowMode(1);
    run(135, ID_TABLE_ADD_TO_LAYOUT);
    EXPECT_TRUE(watch.filtered);
}

// Export Data as the program has it: its dialog proposes the selected
// features when some are selected and writes the file that the user names.
TEST_F(TableOutputCommandsTest, ExportDataWritesTheRecordsToTheNamedFile)
{
    ComPtr<IFeatureClass> fc = countries.query<IFeatureLayer>()->featureClass();
    ComPtr<IFields> fields = GetLayerFields(countries.query<IFeatureLayer>().get());
    const int32_t name = fields->find("name_long");
    ASSERT_GE(name, 0);
    const int32_t all = fc->featureCount(nullptr);
    // Two records are selected below, so there must be more than two for the selected and the full
    // export to differ.
    ASSERT_GT(all, 2);

    // Two selected features to text: the dialog offers them first.
    auto some = kv::com::make<kv::engine::SpatialFilter>();
    some->addId(window->grid()->GetRowData(1));
    some->addId(window->grid()->GetRowData(2));
    countries.query<IFeatureSelection>()->select(some.get(), kSelectReplace);
    const QString text = folder + QStringLiteral("/chosen.txt");
    int offered = -1;
    // Answers the export dialog when the command opens it. Entry 1 of the combo stands for the
    // selected features and entry 0 for all; the current entry is noted before anything is
    // changed. A missing control cancels, which leaves offered at -1. The locals are captured by
    // reference and must outlive the export.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* combo = kv::framework::findControlAs<QComboBox>(&d, 1130);
        auto* edit = kv::framework::findControlAs<QLineEdit>(&d, 1015);
        if (!combo || !edit) return int(kv::framework::IDCANCEL);
        offered = combo->currentIndex();
        edit->setText(text);
        return int(kv::framework::IDOK);
    });
    // Answers No to the question whether to add the new table to the map, and stays in place for
    // the second export too.
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    UiSeam::clearLog();
    ASSERT_TRUE(enabledIn(135, ID_TABLE_EXPORT_DATA));
    run(135, ID_TABLE_EXPORT_DATA);
    EXPECT_EQ(offered, 1) << "selected features chosen";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing written";
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Three lines that each end in a line feed split into four pieces, the last one empty. The
    // carriage return stays on each line, hence the "\r" in the header comparison.
    ASSERT_EQ(lines.size(), 4) << "header, two records, nothing after the last line end";
    EXPECT_TRUE(lines[3].isEmpty());
    QByteArray header;
    for (int32_t i = 0; i < fields->count(); ++i) header += (i ? "," : "") + QByteArray::fromStdString(fields->field(i)->name());
    EXPECT_EQ(lines[0], header + "\r");
    // A set, since the order of the two records in the file is not what is checked. The names are
    // put in quotes as the text file writes them.
    std::set<QByteArray> names;
    for (auto c = fc->search(some.get()); auto f = c->next();)
        names.insert('"' + QByteArray::fromStdString(kv::engine::toText(f->value(name))) + '"');
    // The split ignores quotes, so the field index finds the name only while no value before or in
    // it contains a comma.
    for (int k : {1, 2}) EXPECT_TRUE(names.count(lines[k].split(',')[name])) << lines[k].toStdString();
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(IDS_ASK_ADD_TABLE_TO_MAP));

    // All features to dBase: every record with its values.
    const QString dbase = folder + QStringLiteral("/every.dbf");
    UiSeam::setDialogResponder([&](QDialog& d) {
        // The two features are still selected, so entry 0 has to be chosen to export every record.
        kv::framework::findControlAs<QComboBox>(&d, 1130)->setCurrentIndex(0);
        kv::framework::findControlAs<QLineEdit>(&d, 1015)->setText(dbase);
        return int(kv::framework::IDOK);
    });
    run(135, ID_TABLE_EXPORT_DATA);
    ComPtr<IFeatureClass> written = kv::engine::openFeatureClass(dbase.toStdString());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->featureCount(nullptr), all);
    // The index is looked up again in the written file, whose fields need not stand at the same
    // places as in the source.
    const int32_t writtenName = written->fields()->find("name_long");
    ASSERT_GE(writtenName, 0);
    // Multisets ignore the record order but keep repeats: a name held by two records must come
    // back twice.
    std::multiset<std::string> expected, got;
    for (auto c = fc->search(nullptr); auto f = c->next();) expected.insert(kv::engine::toText(f->value(name)));
    for (auto c = written->search(nullptr); auto f = c->next();) got.insert(kv::engine::toText(f->value(writtenName)));
    EXPECT_EQ(got, expected);
}
