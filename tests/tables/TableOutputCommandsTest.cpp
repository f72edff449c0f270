// The entries of a layer's attribute table that hand its records to other
// tools: disabled while the tool is missing from the program, and with a tool
// present the input each builds, in the shown program on the countries.
#include "engine/data/SpatialFilter.h"

#include "common/strings/LocalizedStrings.h"
#include "engine/data/SpatialFilter.h"
#include "resources/ids/Ids.h"
#include "tables/TableToolServices.h"
#include "tests/tables/CountriesTableFixture.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::panes;
using namespace kv::ids;

namespace {

class TableOutputCommandsTest : public CountriesTableTest {
protected:
    // Each case starts without the tools (the program's own are given back after).
    void SetUp() override
    {
        saved = tableToolServices();
        tableToolServices() = {};
        CountriesTableTest::SetUp();
    }
    void TearDown() override
    {
        tableToolServices() = saved;
        CountriesTableTest::TearDown();
    }
    TableToolServices saved;
    void run(int menuId, int id) { EXPECT_TRUE(choose(menuId, id)) << id; }
};

}  // namespace

TEST_F(TableOutputCommandsTest, EntriesOfMissingToolsAreDisabled)
{
    window->OnGridClick(2, 0, columnOf(QStringLiteral("pop")));
    for (int id : {ID_TABLE_STATISTICS, ID_TABLE_SUMMARIZE}) EXPECT_FALSE(enabledIn(141, id)) << id;
    for (int id : {ID_TABLE_EXPORT_DATA, ID_TABLE_ADD_TO_LAYOUT, ID_SELECTION_BY_ATTRIBUTES})
        EXPECT_FALSE(enabledIn(135, id)) << id;
}

TEST_F(TableOutputCommandsTest, StatisticsAndSelectByAttributesWithTheToolsPresent)
{
    struct Call {
        int32_t field = -99;
        bool selectedOnly = false;
    } stats;
    ComPtr<IMapLayer> chosen;
    tableToolServices().layerStatistics = [&](IFeatureLayer*, int32_t field, bool selectedOnly) {
        stats = {field, selectedOnly};
    };
    tableToolServices().showSelectByAttributes = [&](IMapLayer* layer) { chosen = layer; };

    // Statistics: numeric fields only, never the identifier column.
    const int pop = columnOf(QStringLiteral("pop"));
    window->OnGridClick(2, 0, columnOf(QStringLiteral("continent")));
    EXPECT_FALSE(enabledIn(141, ID_TABLE_STATISTICS));
    window->OnGridClick(2, 0, 0);
    EXPECT_FALSE(enabledIn(141, ID_TABLE_STATISTICS));
    window->OnGridClick(2, 0, pop);
    ASSERT_TRUE(enabledIn(141, ID_TABLE_STATISTICS));
    run(141, ID_TABLE_STATISTICS);
    EXPECT_EQ(stats.field, countries.query<IFeatureLayer>()->featureClass()->fields()->find("pop"));
    EXPECT_FALSE(stats.selectedOnly);
    window->SetShowMode(1);
    window->OnGridClick(2, 0, pop);
    run(141, ID_TABLE_STATISTICS);
    EXPECT_TRUE(stats.selectedOnly);

    // Selecting reads the data only: offered whether or not the layer can be edited.
    EXPECT_TRUE(enabledIn(135, ID_SELECTION_BY_ATTRIBUTES));
    run(135, ID_SELECTION_BY_ATTRIBUTES);
    EXPECT_EQ(chosen.get(), countries.get());
}

TEST_F(TableOutputCommandsTest, ExportAndAddToLayoutWithTheToolsPresent)
{
    QString written;
    tableToolServices().exportData = [&](IUnknown*) { return written; };
    std::vector<int32_t> widths;
    int32_t columns = 0;
    bool filtered = false;
    tableToolServices().addTableToLayout = [&](IUnknown*, IFeatureFilter* filter, int32_t n,
                                               const std::vector<int32_t>& w) {
        columns = n;
        widths = w;
        filtered = filter != nullptr;
        return false;
    };
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });

    // A personal database is never offered to the table contents; a table is.
    for (const char* path : {"/tmp/out.MDB", "/tmp/out.dbf"}) {
        written = QString::fromLatin1(path);
        UiSeam::clearLog();
        ASSERT_TRUE(enabledIn(135, ID_TABLE_EXPORT_DATA));
        run(135, ID_TABLE_EXPORT_DATA);
        const bool asked = !UiSeam::messages().empty();
        EXPECT_EQ(asked, written.endsWith(QStringLiteral(".dbf"))) << path;
        if (asked) EXPECT_EQ(UiSeam::messages()[0].text, LoadLocalizedString(IDS_ASK_ADD_TABLE_TO_MAP));
    }

    // The widths go by field index; a failure says so in the fixed words.
    const int pop = columnOf(QStringLiteral("pop"));
    window->grid()->SetColumnWidth(pop, 133);
    UiSeam::clearLog();
    run(135, ID_TABLE_ADD_TO_LAYOUT);
    auto fields = countries.query<IFeatureLayer>()->featureClass()->fields();
    EXPECT_EQ(columns, std::max(window->grid()->GetColumnCount(), int(fields->count())) - 1);
    ASSERT_GT(int(widths.size()), fields->find("pop"));
    EXPECT_EQ(widths[size_t(fields->find("pop"))], 133);
    EXPECT_FALSE(filtered);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages()[0].text, QStringLiteral("Add to layout failure"));
    // Showing the selected records, only they go to the page.
    auto some = kv::com::make<kv::engine::SpatialFilter>();
    some->addId(window->grid()->GetRowData(1));
    countries.query<IFeatureSelection>()->select(some.get(), kSelectReplace);
    window->SetShowMode(1);
    run(135, ID_TABLE_ADD_TO_LAYOUT);
    EXPECT_TRUE(filtered);
}
