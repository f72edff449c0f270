// The Export Raster dialog as Export > Raster opens it for a raster layer of
// the map: the output it proposes, the colour choices it starts with, square
// cells, the view's extent snapped to the layer's cells, and the written file
// offered to the map.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QRadioButton>
#include <cmath>
#include <gdal_priv.h>

#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/control/IMapCtrl.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/panes/TestRasters.h"
#include "tools/CDlgExpRaster.h"

using kv::com::ComPtr;
using kv::framework::findControlAs;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

class ExportRasterDialogTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
        ASSERT_TRUE(app->InitInstance());
        view = app->mainFrame()->mapViewWnd();
        ASSERT_TRUE(view);
    }
    void TearDown() override
    {
        app.reset();
        AppTest::TearDown();
    }
    // The raster written and added to the active map; its layer.
    ComPtr<IRasterLayer> addRaster(const kv::test::TestRaster& r)
    {
        const std::string path = kv::test::writeTestRaster(r);
        EXPECT_FALSE(path.empty());
        QString reason;
        EXPECT_TRUE(view->AddDataFileToMap(view->GetActiveMap().get(), QString::fromStdString(path), false, &reason))
            << reason.toStdString();
        auto layers = kv::com::query<ILayerGroup>(view->GetActiveMap().get());
        for (int i = 0; i < layers->count(); ++i)
            if (auto raster = layers->layer(i).query<IRasterLayer>(); raster && raster->path() == path) return raster;
        return {};
    }
    static QString text(QDialog& d, int id)
    {
        auto* edit = findControlAs<QLineEdit>(&d, id);
        return edit ? edit->text() : QString();
    }
    // Types into an edit as the user does.
    static void type(QDialog& d, int id, const QString& typed)
    {
        auto* edit = findControlAs<QLineEdit>(&d, id);
        ASSERT_TRUE(edit) << id;
        edit->setText(typed);
        Q_EMIT edit->textEdited(typed);
    }
    static double number(QDialog& d, int id) { return text(d, id).toDouble(); }

    std::unique_ptr<CKestrava3App> app;
    CKestrava3View* view = nullptr;
};

}  // namespace

TEST_F(ExportRasterDialogTest, TheOutputIsProposedBesideTheSourceInTheProgramsFormat)
{
    struct Case {
        const char* source;
        QString preset;
        QString proposed;  // in the source's folder, or the preset as it is
    } cases[] = {
        {"proposal-a.tif", {}, QStringLiteral("proposal-a_Export.kvr")},
        {"proposal-b.lan", {}, QStringLiteral("proposal-b_Export.lan")},
        {"proposal-c.KVR", {}, QStringLiteral("proposal-c_Export.KVR")},
        {"proposal-d.img", QStringLiteral("/elsewhere/chosen.tif"), QStringLiteral("/elsewhere/chosen.tif")},
    };
    for (const Case& c : cases) {
        kv::test::TestRaster r;
        r.name = c.source;
        r.bands = 3;
        ComPtr<IRasterLayer> layer = addRaster(r);
        ASSERT_TRUE(layer) << c.source;
        const QString folder = QFileInfo(QString::fromStdString(layer->path())).absolutePath();
        // A name taken already gets the next number.
        const bool taken = std::string(c.source) == "proposal-a.tif";
        QFile::remove(folder + "/proposal-a_Export1.kvr");
        if (taken) {
            QFile file(folder + "/proposal-a_Export.kvr");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QString proposed;
        bool forceChecked = false, forceEnabled = true, forceEnabledWithDisplay = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            proposed = text(d, 1288);
            auto* force = findControlAs<QCheckBox>(&d, 6108);
            auto* display = findControlAs<QCheckBox>(&d, 6107);
            forceChecked = force->isChecked();
            forceEnabled = force->isEnabled();
            display->click();
            forceEnabledWithDisplay = force->isEnabled();
            return int(kv::framework::IDCANCEL);
        });
        ExportRasterLayer(c.preset, layer.get());
        const QString expected =
            c.preset.isEmpty() ? folder + "/" + (taken ? QStringLiteral("proposal-a_Export1.kvr") : c.proposed) : c.proposed;
        EXPECT_EQ(proposed, expected) << c.source;
        EXPECT_TRUE(forceChecked) << "three bands start with three colour bands";
        EXPECT_FALSE(forceEnabled) << "only the colours as drawn may be forced to RGB";
        EXPECT_TRUE(forceEnabledWithDisplay);
    }
}

// A name chosen in the file dialog without a raster ending takes the first
// ending of the type chosen there; a name with one keeps it as typed.
TEST_F(ExportRasterDialogTest, ANameChosenWithoutARasterEndingTakesTheChosenTypesEnding)
{
    kv::test::TestRaster r;
    r.name = "browse-source.tif";
    ComPtr<IRasterLayer> layer = addRaster(r);
    ASSERT_TRUE(layer);
    struct Case {
        QString chosen;
        int type;  // 1-based, as the dialog tells it
        QString expected;
    } cases[] = {
        {"/out/dem", 1, "/out/dem.kvr"},       {"/out/dem", 2, "/out/dem.jpg"}, {"/out/dem", 3, "/out/dem.tif"},
        {"/out/dem", 4, "/out/dem.lan"},       {"/out/dem", 9, "/out/dem.kvr"}, {"/out/dem.v2", 3, "/out/dem.v2.tif"},
        {"/out/DEM.TIFF", 1, "/out/DEM.TIFF"},
    };
    for (const Case& c : cases) {
        QString offered, written;
        UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& request) {
            offered = request.filter;
            kv::framework::FileDialogResult result;
            result.accepted = true;
            result.files = {c.chosen};
            result.filterIndex = c.type;
            return result;
        });
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* browse = findControlAs<QPushButton>(&d, 1074);
            if (browse) QTest::mouseClick(browse, Qt::LeftButton);
            written = text(d, 1288);
            return int(kv::framework::IDCANCEL);
        });
        ExportRasterLayer({}, layer.get());
        EXPECT_TRUE(offered.contains(QStringLiteral("*.jpg;*.jpeg"))) << offered.toStdString();
        EXPECT_EQ(written, c.expected) << c.chosen.toStdString() << " as type " << c.type;
    }
}

TEST_F(ExportRasterDialogTest, SquareCellsAndTheViewSnappedToTheLayersCells)
{
    // 100 x 50 cells of 10 m: 1000 x 500 map units from (1000, 5000).
    kv::test::TestRaster r;
    r.name = "square-source.tif";
    r.columns = 100, r.rows = 50, r.cellWidth = r.cellHeight = 10;
    ComPtr<IRasterLayer> layer = addRaster(r);
    ASSERT_TRUE(layer);
    // The view well inside the layer, off its cell lines.
    view->mapControl()->setExtent({1123.4, 4612.3, 1456.7, 4877.7});
    const WKSEnvelope visible = view->displayTransformation()->visibleBounds();
    ASSERT_GT(visible.minx, 1000);
    ASSERT_LT(visible.maxx, 2000);

    UiSeam::setDialogResponder([&](QDialog& d) {
        // Square cells: 100 columns over 1000 units make cells of 10 both ways, so 50 rows.
        findControlAs<QRadioButton>(&d, 6111)->click();
        findControlAs<QCheckBox>(&d, 6112)->click();
        type(d, 1015, QStringLiteral("100"));
        EXPECT_EQ(number(d, 1287), 10);
        EXPECT_EQ(number(d, 1014), 10);
        EXPECT_EQ(text(d, 1016), QStringLiteral("50"));
        // 40 columns: cells of 25, and 20 rows.
        type(d, 1015, QStringLiteral("40"));
        EXPECT_EQ(number(d, 1014), 25);
        EXPECT_EQ(text(d, 1016), QStringLiteral("20"));

        // The view: each edge out to the next line of the layer's 10 m cells; in
        // cell-size mode the cells stay and the counts follow.
        findControlAs<QRadioButton>(&d, 6110)->click();
        type(d, 1287, QStringLiteral("10"));
        type(d, 1014, QStringLiteral("10"));
        findControlAs<QRadioButton>(&d, 6103)->click();
        const double left = number(d, 1018), right = number(d, 1019), top = number(d, 1020), bottom = number(d, 1022);
        EXPECT_EQ(left, 1000 + 10 * std::floor((visible.minx - 1000) / 10));
        EXPECT_EQ(right, 1000 + 10 * std::ceil((visible.maxx - 1000) / 10));
        EXPECT_EQ(bottom, 5000 - 10 * std::ceil((5000 - visible.miny) / 10));
        EXPECT_EQ(top, 5000 - 10 * std::floor((5000 - visible.maxy) / 10));
        EXPECT_EQ(text(d, 1015).toInt(), std::lround((right - left) / 10));
        EXPECT_EQ(text(d, 1016).toInt(), std::lround((top - bottom) / 10));
        EXPECT_FALSE(findControlAs<QLineEdit>(&d, 1018)->isEnabled()) << "edges are typed only for a custom extent";
        return int(kv::framework::IDCANCEL);
    });
    ExportRasterLayer({}, layer.get());
}

// OK writes the file and offers it to the map; a file a layer of the map
// draws is refused, and the dialog stays for another name.
TEST_F(ExportRasterDialogTest, OkWritesTheFileAndOffersItToTheMap)
{
    kv::test::TestRaster r;
    r.name = "ok-source.tif";
    r.columns = r.rows = 8;
    r.value = [](int, int column, int row) { return double(column + 8 * row); };
    ComPtr<IRasterLayer> layer = addRaster(r);
    ASSERT_TRUE(layer);
    const QString output = QString::fromStdString(kv::test::scratchDir()) + "/ok-written.tif";
    QFile::remove(output);
    std::vector<QString> told;
    UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        told.push_back(m.text);
        return int(kv::framework::IDYES);
    });
    int shown = 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        ++shown;
        type(d, 1288, QString::fromStdString(layer->path()));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted) << "the source itself is not overwritten";
        type(d, 1288, output);
        return int(kv::framework::IDOK);
    });
    auto layers = kv::com::query<ILayerGroup>(view->GetActiveMap().get());
    const int before = layers->count();
    ExportRasterLayer({}, layer.get());
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], QStringLiteral("File already exists in Kestrava layers, can not overwrite!"));
    EXPECT_EQ(told[1], QStringLiteral("Do you want to add this layer to the map?"));
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_EQ(layers->count(), before + 1);
}

// Cells finer than a millionth of a map unit, or with more digits than six
// decimals hold, reach the written file as the layer has them: OK reads the
// edits back, so they must show the values whole.
TEST_F(ExportRasterDialogTest, OkKeepsFineCellSizesAndEdgesWhole)
{
    kv::test::TestRaster r;
    r.name = "fine-cells.tif";
    r.columns = r.rows = 12;
    r.left = 12.3456789012, r.top = 45.6789012345;
    r.cellWidth = r.cellHeight = 0.000833333333333;
    r.value = [](int, int column, int row) { return double(column + 12 * row); };
    ComPtr<IRasterLayer> layer = addRaster(r);
    ASSERT_TRUE(layer);
    const QString output = QString::fromStdString(kv::test::scratchDir()) + "/fine-cells-written.tif";
    QFile::remove(output);
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDNO); });
    UiSeam::setDialogResponder([&](QDialog& d) {
        type(d, 1288, output);
        return int(kv::framework::IDOK);
    });
    ExportRasterLayer({}, layer.get());
    GDALDatasetUniquePtr written(GDALDataset::Open(output.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->GetRasterXSize(), 12);
    ASSERT_EQ(written->GetRasterYSize(), 12);
    double gt[6] = {};
    ASSERT_EQ(written->GetGeoTransform(gt), CE_None);
    EXPECT_NEAR(gt[0], r.left, 1e-9);
    EXPECT_NEAR(gt[3], r.top, 1e-9);
    EXPECT_NEAR(gt[1], r.cellWidth, 1e-12);
    EXPECT_NEAR(-gt[5], r.cellHeight, 1e-12);
    // Every cell where it was, none dropped or doubled.
    std::vector<double> cells(144);
    ASSERT_EQ(written->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 12, 12, cells.data(), 12, 12, GDT_Float64, 0, 0, nullptr),
              CE_None);
    for (int i = 0; i < 144; ++i) EXPECT_EQ(cells[size_t(i)], double(i)) << i;
}
