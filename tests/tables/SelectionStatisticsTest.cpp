// The statistics of a numeric field: the figures (population spread, nulls
// not counted), a layer's table window asking for them on a heading, a
// stand-alone table's over its marked rows, and the map view's window
// following the selection, all in the shown program.
#include <ogrsf_frmts.h>

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cmath>

#include "common/strings/LocalizedStrings.h"
#include "common/values/ShownNumberText.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/data/FieldTypes.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "tables/CDlgDBSelStats.h"
#include "tables/CDlgSelStats.h"
#include "tests/tables/StandaloneTableFixture.h"
#include "tests/tables/TableWindowFixture.h"

using namespace kv::ids;
using kv::com::ComPtr;
using kv::framework::UiSeam;

namespace {

QString fixed(double x) { return QString::asprintf("%0.6f", x); }

// The figures of a field of a sample file over the features whose ids are
// given (all when none): count, minimum, maximum, sum, mean, deviation.
std::vector<QString> figuresOfFile(const std::string& path, const char* field, const std::vector<int64_t>& ids = {})
{
    kv::engine::GdalDatasetPtr ds = kv::engine::openGdalDataset(path, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    std::vector<double> xs;
    for (auto& f : *ds->GetLayer(0)) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), f->GetFID()) == ids.end()) continue;
        if (f->IsFieldSetAndNotNull(f->GetFieldIndex(field))) xs.push_back(f->GetFieldAsDouble(field));
    }
    const ValueStatistics s = ComputeValueStatistics(xs);
    return {QLocale().toString(qlonglong(xs.size())), ShownNumberText(s.minimum), ShownNumberText(s.maximum),
            ShownNumberText(s.sum), ShownNumberText(s.mean), ShownNumberText(s.standardDeviation)};
}

std::vector<QString> expectedFigures(const char* sample, const char* field, const std::vector<int64_t>& ids = {})
{
    return figuresOfFile(kv::test::samplePath(sample), field, ids);
}

}  // namespace

TEST(ValueStatistics, PopulationFiguresOfTheNumbers)
{
    struct Case {
        std::vector<double> numbers;
        const char *max, *min, *sum, *mean, *deviation;
    } cases[] = {
        {{-3, -1}, "-1.000000", "-3.000000", "-4.000000", "-2.000000", "1.000000"},
        {{7.5}, "7.500000", "7.500000", "7.500000", "7.500000", "0.000000"},
        {{1, 2, 3, 4}, "4.000000", "1.000000", "10.000000", "2.500000", "1.118034"},
        {{}, "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"},
    };
    for (const Case& c : cases) {
        const ValueStatistics s = ComputeValueStatistics(c.numbers);
        EXPECT_EQ(fixed(s.maximum), QLatin1String(c.max));
        EXPECT_EQ(fixed(s.minimum), QLatin1String(c.min));
        EXPECT_EQ(fixed(s.sum), QLatin1String(c.sum));
        EXPECT_EQ(fixed(s.mean), QLatin1String(c.mean));
        EXPECT_EQ(fixed(s.standardDeviation), QLatin1String(c.deviation));
    }
    // Nulls and values that are no number are not counted.
    std::vector<double> xs;
    for (const kv::engine::FieldValue& v : {kv::engine::FieldValue{}, kv::engine::FieldValue{int64_t(2)},
                                            kv::engine::FieldValue{std::string("x")}, kv::engine::FieldValue{0.5}})
        AppendStatisticsNumber(v, xs);
    EXPECT_EQ(xs, (std::vector<double>{2, 0.5}));
    using namespace kv::engine;
    for (int32_t t : std::initializer_list<int32_t>{kFieldTypeInt16, kFieldTypeInt32 | kFieldTypeFlag, kFieldTypeSingle, kFieldTypeCurrency,
                                                    kFieldTypeDecimal, kFieldTypeUInt64, kFieldTypeNumeric})
        EXPECT_TRUE(IsStatisticsFieldType(t)) << t;
    for (int32_t t : {kFieldTypeText, kFieldTypeDate, kFieldTypeBool}) EXPECT_FALSE(IsStatisticsFieldType(t)) << t;
}

namespace {

class LayerStatisticsTest : public TableWindowTest {
protected:
    struct Shown {
        QString caption, field;
        std::vector<QString> figures;
    };
    // Runs Statistics from the heading at display position column.
    Shown runOn(CDlgTable* window, int column)
    {
        Shown shown;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* dlg = qobject_cast<CDlgSelStats*>(&d);
            if (!dlg) return int(kv::framework::IDCANCEL);
            shown.caption = dlg->windowTitle();
            shown.field = dlg->fieldCombo()->currentText();
            for (int i = 0; i < 6; ++i) shown.figures.push_back(dlg->resultText(i));
            return int(kv::framework::IDCANCEL);
        });
        EXPECT_TRUE(choose(window, 0, column, ID_TABLE_STATISTICS));
        return shown;
    }
};

}  // namespace

TEST_F(LayerStatisticsTest, TheTableWindowsFieldOverTheSelectionOrEveryFeature)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    // Moved to the front, the column still stands for its own field.
    ASSERT_TRUE(window->grid()->MoveColumn(columnOf(window, QStringLiteral("pop")), 1));
    ASSERT_EQ(columnOf(window, QStringLiteral("pop")), 1);

    Shown all = runOn(window, 1);
    EXPECT_EQ(all.field, QStringLiteral("pop"));
    EXPECT_EQ(all.caption, LoadLocalizedString(IDS_STATISTICS_OF_ALL_FEATURES));
    EXPECT_EQ(all.figures, expectedFigures("world.gpkg", "pop"));
    // Populations are whole numbers: their sum and extremes show no decimals.
    for (int i : {1, 2, 3}) EXPECT_FALSE(all.figures[size_t(i)].contains(QLocale().decimalPoint())) << all.figures[size_t(i)].toStdString();

    selectIds({3, 5, 8});
    Shown some = runOn(window, 1);
    EXPECT_EQ(some.caption, QStringLiteral("Statistics of Selected Features"));
    EXPECT_EQ(some.figures, expectedFigures("world.gpkg", "pop", {3, 5, 8}));

    // Showing the selected records with none selected: nothing to count.
    selection->clear();
    window->SetShowMode(1);
    Shown none = runOn(window, 1);
    EXPECT_EQ(none.figures, std::vector<QString>(6, QStringLiteral("0")));
}

// Many selected features, in batches of the reading and across them, with
// empty values among them: the figures are those of a reading of the file.
TEST_F(LayerStatisticsTest, ManySelectedFeaturesOfAGeoPackageAndAShapefile)
{
    constexpr int kFeatures = 2600;
    for (const char* driver : {"GPKG", "ESRI Shapefile"}) {
        SCOPED_TRACE(driver);
        static int copies = 0;
        const bool gpkg = std::string(driver) == "GPKG";
        const std::string path = kv::test::scratchDir() + "/many" + std::to_string(++copies) + (gpkg ? ".gpkg" : ".shp");
        {
            kv::engine::GdalDatasetPtr ds = kv::engine::createVectorDataset(driver, path, kv::engine::dataFormats());
            ASSERT_TRUE(ds);
            OGRLayer* layer = ds->CreateLayer(gpkg ? "many" : QFileInfo(QString::fromStdString(path)).baseName().toStdString().c_str(),
                                              nullptr, wkbPoint, nullptr);
            ASSERT_TRUE(layer);
            OGRFieldDefn name("NAME", OFTString);
            OGRFieldDefn value("v", OFTReal);
            ASSERT_EQ(layer->CreateField(&name), OGRERR_NONE);
            ASSERT_EQ(layer->CreateField(&value), OGRERR_NONE);
            ASSERT_EQ(layer->StartTransaction(), OGRERR_NONE);
            OGRFeature f(layer->GetLayerDefn());
            for (int i = 0; i < kFeatures; ++i) {
                f.SetFID(OGRNullFID);
                f.SetField(0, ("n" + std::to_string(i)).c_str());
                if (i % 7 == 3) f.SetFieldNull(1);
                else
                    f.SetField(1, (i % 113) * 0.37 - 20.5);
                OGRPoint p(i % 50, i / 50);
                f.SetGeometry(&p);
                ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
            }
            ASSERT_EQ(layer->CommitTransaction(), OGRERR_NONE);
        }
        QString reason;
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(path), false, &reason)) << reason.toStdString();
        ComPtr<IMapLayer> many = layers->layer(0);
        CDlgTable* window = openTable(many.get());
        ASSERT_TRUE(window);
        // Past its first page the window's rows come from a worker: every row is wanted below.
        window->EnsureAllRows();
        const int column = columnOf(window, QStringLiteral("v"));
        ASSERT_GT(column, 0);
        // Every second feature with others between, and the last.
        std::vector<int64_t> chosen;
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t k : window->grid()->rowKeys())
            if (k % 2 == 0 || k % 1000 == 999 || k == window->grid()->rowKeys().back()) {
                chosen.push_back(k);
                filter->addId(k);
            }
        ASSERT_GT(chosen.size(), 1000u);
        many.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
        const Shown some = runOn(window, column);
        EXPECT_EQ(some.figures, figuresOfFile(path, "v", chosen));
        window->close();
    }
}

namespace {

class ViewStatisticsTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        cities = add("cities.gpkg");
        ASSERT_TRUE(cities);
    }
    CDlgSelStats* show()
    {
        QAction* a = program.frame->router()->action(ID_SELECTION_STATISTICS);
        program.frame->router()->updateAction(a);
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(program.frame->router()->execute(ID_SELECTION_STATISTICS));
        for (auto* w : program.frame->findChildren<CDlgSelStats*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Waits until the view has told its windows of the selection.
    void settleSelection(CDlgSelStats* window, const QString& status)
    {
        QElapsedTimer t;
        t.start();
        while (window->statusText() != status && t.elapsed() < 3000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
    static QString total(int n)
    {
        return LoadLocalizedString(IDS_FEATURES_SELECTED_IN_ALL_LAYERS).replace(QLatin1String("%d"), QString::number(n));
    }
    ComPtr<IMapLayer> cities;
};

}  // namespace

TEST_F(ViewStatisticsTest, TheViewsWindowFollowsTheSelection)
{
    CDlgSelStats* window = show();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->layerCombo()->count(), 0);
    EXPECT_EQ(window->resultText(0), QStringLiteral("0"));
    EXPECT_EQ(window->statusText(), total(0));

    selectIds({3, 5});
    settleSelection(window, total(2));
    ASSERT_EQ(window->statusText(), total(2));
    ASSERT_EQ(window->layerCombo()->count(), 1);
    EXPECT_EQ(window->layerCombo()->GetComboLayer().get(), countries.get());
    const QString field = window->fieldCombo()->currentText();
    EXPECT_EQ(field, QStringLiteral("area_km2"));
    EXPECT_EQ(window->resultText(3), expectedFigures("world.gpkg", "area_km2", {3, 5})[3]);

    // A selection in another layer lists it and leaves the figures shown.
    const QString before = window->resultText(3);
    auto citySelection = cities.query<IFeatureSelection>();
    auto one = kv::com::make<kv::engine::SpatialFilter>();
    one->addId(1);
    citySelection->select(one.get(), kSelectReplace);
    settleSelection(window, total(3));
    EXPECT_EQ(window->layerCombo()->count(), 2);
    EXPECT_EQ(window->layerCombo()->GetComboLayer().get(), countries.get());
    EXPECT_EQ(window->resultText(3), before);

    // The shown layer's selection cleared: it leaves the list for the next.
    selection->clear();
    settleSelection(window, total(1));
    ASSERT_EQ(window->layerCombo()->count(), 1);
    EXPECT_EQ(window->layerCombo()->GetComboLayer().get(), cities.get());
    EXPECT_EQ(window->resultText(0), QStringLiteral("0"));  // cities have no numeric field

    // Closed, it is hidden and kept; the command shows the same window again.
    window->reject();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(show(), window);

    // Another map frame made active: the window lists that map's layers.
    auto other = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(program.view->AddMapFrame(other.get(), true), 1);
    program.view->ActivateMapFrame(other.get(), true);
    EXPECT_EQ(window->layerCombo()->count(), 0);
    EXPECT_EQ(window->statusText(), total(0));
    program.view->ActivateMapFrame(map.get(), true);
    ASSERT_EQ(window->layerCombo()->count(), 1);
    EXPECT_EQ(window->layerCombo()->GetComboLayer().get(), cities.get());
}

namespace {
class TableStatisticsTest : public StandaloneTableTest {
protected:
    TableStatisticsTest() : StandaloneTableTest(QStringLiteral("tablestats")) {}
};
}  // namespace

TEST_F(TableStatisticsTest, TheMarkedRowsOrEveryRow)
{
    int hoval = -1;
    for (int c = 1; c < window->grid()->GetColumnCount(); ++c)
        if (window->grid()->GetCellText(0, c) == QStringLiteral("HOVAL")) hoval = c;
    ASSERT_GT(hoval, 0);
    std::vector<QString> figures;
    QString label;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dlg = qobject_cast<CDlgDBSelStats*>(&d);
        if (!dlg) return int(kv::framework::IDCANCEL);
        figures.clear();
        for (int i = 0; i < 6; ++i) figures.push_back(dlg->resultText(i));
        label = kv::framework::findControlAs<QLabel>(dlg, 9301)->text();
        EXPECT_EQ(dlg->fieldCombo()->currentText(), QStringLiteral("HOVAL"));
        EXPECT_EQ(dlg->windowTitle(), LoadLocalizedString(IDS_STATISTICS_OF_ALL_FEATURES));
        return int(kv::framework::IDCANCEL);
    });
    window->OnGridClick(2, 0, hoval);
    ASSERT_TRUE(choose(141, ID_TABLE_STATISTICS));
    EXPECT_EQ(figures, expectedFigures("columbus.dbf", "HOVAL"));
    EXPECT_EQ(label, LoadLocalizedString(IDS_TABLES));

    window->grid()->SetRowMark(3, true);
    window->grid()->SetRowMark(5, true);
    window->OnGridClick(2, 0, hoval);
    ASSERT_TRUE(choose(141, ID_TABLE_STATISTICS));
    // Rows by their numbers: the dBase record numbers of the two marked rows.
    const std::vector<int64_t> ids{window->grid()->GetRowData(3), window->grid()->GetRowData(5)};
    EXPECT_EQ(figures, expectedFigures("columbus.dbf", "HOVAL", ids));
}
