// The table text of Copy Selected and the splitting of pasted text.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "common/data/FeatureAccess.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/data/SpatialFilter.h"
#include "tables/TableClipboardText.h"
#include "tests/tables/TableTestData.h"

using kv::com::ComPtr;
using namespace kv::tables;

namespace {

// The returned interface pointer holds its own reference, so the layer outlives the local that
// created it.
ComPtr<IFeatureLayer> placesLayer()
{
    const std::string path = kv::test::writeTableData(kv::test::scratchDir() + "/places.gpkg", "GPKG");
    // ASSERT_FALSE returns without a value and so compiles only in a void function; here a failed
    // write is recorded and the helper carries on.
    EXPECT_FALSE(path.empty());
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(path);
    return layer.query<IFeatureLayer>();
}

// The ids become the whole selection: a second call drops what the first one selected.
void selectIds(IFeatureSelection* selection, std::initializer_list<int32_t> ids)
{
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : ids) filter.query<IQueryFilter>()->addId(id);
    selection->select(filter.query<IFeatureFilter>().get(), kSelectReplace);
}

}  // namespace

TEST(TableClipboardText, SelectedFeaturesWithANullAreCopiedWithAnEmptyField)
{
    auto layer = placesLayer();
    auto selection = layer.query<IFeatureSelection>();
    selectIds(selection.get(), {1, 2});
    // Brin's AREA and POP are null. Their tabs stay, so the row still has four fields and lines up
    // with the heading.
    EXPECT_EQ(SelectedFeaturesText(layer.get(), true).toStdString(),
              "fid\tNAME\tAREA\tPOP\r\n1\tAlba\t12.5\t300\r\n2\tBrin\t\t\r\n");
    // Without the identifier column the first name opens the line.
    selectIds(selection.get(), {3});
    EXPECT_EQ(SelectedFeaturesText(layer.get(), false).toStdString(), "NAME\tAREA\tPOP\r\nCora\t7.25\t40\r\n");
}

TEST(TableClipboardText, OnlyTheShownFieldsAreCopiedUnderTheirOwnNames)
{
    auto layer = placesLayer();
    auto infos = layer.query<IFieldInfos>();
    ComPtr<IFieldInfo> area = infos->entryByName("AREA");
    ASSERT_TRUE(area);
    // The entry belongs to the layer's own settings, so hiding it here takes AREA's heading and
    // value out of the copied text.
    area->setHidden(true);
    infos->entryByName("POP")->setAlias("People");
    selectIds(layer.query<IFeatureSelection>().get(), {3});
    EXPECT_EQ(SelectedFeaturesText(layer.get(), false).toStdString(), "NAME\tPeople\r\nCora\t40\r\n");
}

TEST(TableClipboardText, NothingSelectedGivesTheHeadingLineOnly)
{
    auto layer = placesLayer();
    EXPECT_EQ(SelectedFeaturesText(layer.get(), true).toStdString(), "fid\tNAME\tAREA\tPOP\r\n");
}

TEST(TableClipboardText, StandAloneRecordsAreCopiedInPositionOrder)
{
    const std::string path = kv::test::writeTableData(kv::test::scratchDir() + "/people.dbf", "ESRI Shapefile");
    ASSERT_FALSE(path.empty());
    ComPtr<ITableSource> source = OpenTableFile(QString::fromStdString(path));
    ASSERT_TRUE(source);
    // Positions out of order and one past the end.
    auto text = SelectedTableRowsText(source.get(), {2, 1, 7}, false);
    ASSERT_TRUE(text);
    // Positions count from zero, so 1 is Brin and 2 is Cora. The rows come out ascending though
    // asked for as 2, 1, and position 7 is skipped without failing the call.
    EXPECT_EQ(text->toStdString(), "NAME\tAREA\tPOP\r\nBrin\t\t\r\nCora\t7.25\t40\r\n");
    // Without a source there is no text at all, which differs from a heading line with no rows.
    EXPECT_FALSE(SelectedTableRowsText(nullptr, {0}, false));
}

TEST(TableClipboardText, PastedTextSplitsIntoTheValuesOfSuccessiveRows)
{
    struct Case {
        const char* text;
        std::vector<QString> values;
    };
    // Tabs and line ends both separate values, so the row shape is lost. A final separator closes
    // the last value and starts no new one: "a\t" gives one value, "a\t\t" gives "a" and an empty
    // one.
    const Case cases[] = {
        {"a\tb\r\nc\td\r\n", {"a", "b", "c", "d"}},
        {"a\t\tb", {"a", "", "b"}},
        {"a\t", {"a"}},
        {"a\r\n", {"a"}},
        {"a\t\t", {"a", ""}},
        {"\ta", {"", "a"}},
        {"one value", {"one value"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitPasteText(QString::fromUtf8(c.text)), c.values) << c.text;
}

TEST(TableClipboardText, TheClipboardCarriesPlainText)
{
    PutClipboardText(QStringLiteral("x\ty\r\n"));
    EXPECT_EQ(ClipboardText().value_or(QString()).toStdString(), "x\ty\r\n");
    auto* image = new QMimeData;
    image->setData("application/x-other", "bytes");
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(ClipboardText());
}
