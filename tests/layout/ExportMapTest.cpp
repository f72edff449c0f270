// File > Export Map through the program: the dialog's options, the page and
// the map view written as pictures, and refusals reported.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>

#include "app/CExpMapDialog.h"
#include "engine/mapexport/MapExport.h"
#include "layout/CLayoutView.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/engine/control/SlowLayer.h"
#include "tests/layout/LayoutTestSupport.h"

namespace {

using kv::framework::UiSeam;

struct ExportMapTest : kv::test::LayoutProgram {
    std::string folder = kv::test::scratchDir();
    kv::framework::ScopedResponders responders;

    // Runs File > Export Map, choosing as the user would.
    void exportAs(const QString& name, int filter, const std::function<void(CExpMapDialog&)>& options = {})
    {
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* dialog = qobject_cast<CExpMapDialog*>(&d);
            if (!dialog) return int(kv::framework::IDCANCEL);
            dialog->setDirectory(QString::fromStdString(folder));
            dialog->selectFilterIndex(filter);
            if (options) options(*dialog);
            dialog->selectFile(name);
            return int(kv::framework::IDOK);
        });
        ASSERT_TRUE(enabled(kv::ids::ID_FILE_EXPORT_MAP));
        run(kv::ids::ID_FILE_EXPORT_MAP);
    }
    QString at(const char* name) const { return QString::fromStdString(folder) + "/" + name; }
};

TEST_F(ExportMapTest, ThePageExportsAtTheChosenResolution)
{
    paintPage();
    double w = 0, h = 0;
    ASSERT_TRUE(layout->exportPaperSize(w, h));
    bool worldFileOffered = true;
    exportAs(QStringLiteral("page"), CExpMapDialog::kPng, [&](CExpMapDialog& d) {
        d.resolutionBox()->setValue(150);
        worldFileOffered = d.worldFileBox()->isEnabled();
        EXPECT_EQ(d.widthBox()->text().toInt(), kv::engine::PagePixelSize(w, h, 150).width());
    });
    EXPECT_FALSE(worldFileOffered) << "a page has no place on the ground";
    const QImage page(at("page.png"));
    ASSERT_FALSE(page.isNull()) << "typing page with the PNG filter writes page.png";
    EXPECT_EQ(page.size(), kv::engine::PagePixelSize(w, h, 150));
    // The squares of the map frame are drawn: some pixels are neither white nor grey.
    bool coloured = false;
    for (int y = 0; y < page.height() && !coloured; y += 3)
        for (int x = 0; x < page.width() && !coloured; x += 3) {
            const QRgb c = page.pixel(x, y);
            coloured = qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
        }
    EXPECT_TRUE(coloured);
    EXPECT_FALSE(QFile::exists(at("page.pgw")));
    // The page goes on drawing its screen pictures afterwards.
    EXPECT_TRUE(layout->updatesEnabled());
}

TEST_F(ExportMapTest, TheMapViewExportsAsAPlacedTiff)
{
    program.frame->OnMapView();
    QCoreApplication::processEvents();
    auto t = program.view->GetDisplay()->transformation();
    const QRect frame = t->deviceFrame();
    const WKSEnvelope shown = t->visibleBounds();
    exportAs(QStringLiteral("map.tif"), CExpMapDialog::kTiff, [](CExpMapDialog& d) {
        d.resolutionBox()->setValue(192);
        d.worldFileBox()->setChecked(true);
        d.compressionList()->setCurrentIndex(1);  // LZW
    });
    ASSERT_TRUE(QFile::exists(at("map.tif")));
    EXPECT_TRUE(QFile::exists(at("map.tfw")));
    QProcess info;
    info.start(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), at("map.tif")});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QByteArray out = info.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\"COMPRESSION\":\"LZW\"")) << out.toStdString();
    EXPECT_TRUE(out.contains(QByteArray::number(2 * frame.width()))) << "twice the window's pixels at 192 dpi";
    // The picture lies where the map view showed it, to half a pixel.
    const double half = (shown.maxx - shown.minx) / (2 * frame.width()) / 2;
    auto cornerIs = [&](const char* name, double x, double y) {
        const int at = out.indexOf(QByteArray("\"") + name + "\":[");
        ASSERT_GE(at, 0) << name;
        const QList<QByteArray> xy = out.mid(out.indexOf('[', at) + 1).split(']').first().split(',');
        EXPECT_NEAR(xy[0].trimmed().toDouble(), x, half) << name;
        EXPECT_NEAR(xy[1].trimmed().toDouble(), y, half) << name;
    };
    cornerIs("upperLeft", shown.minx, shown.maxy);
    cornerIs("lowerRight", shown.maxx, shown.miny);
}

// A slow layer that notes the most drawings of it at one time.
class CrowdedLayer : public kv::test::SlowLayer {
public:
    using SlowLayer::SlowLayer;
    std::atomic<int> now{0}, most{0};
    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override
    {
        if (!(phase & kDrawPhaseGeography)) return;
        const int n = ++now;
        for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {}
        SlowLayer::draw(phase, display, tracker);
        --now;
    }
};

TEST_F(ExportMapTest, TheExportDrawsOnTheInterfaceThreadAndNeverBesideABackgroundDrawing)
{
    program.frame->OnMapView();
    QCoreApplication::processEvents();
    auto layer = kv::com::make<CrowdedLayer>(400);  // 200 ms a drawing unless stopped
    program.view->GetActiveMap().query<ILayerGroup>()->add(static_cast<IMapLayer*>(layer.get()));
    // The map view draws the layer in the background when the export starts.
    auto control = program.view->mapControl();
    ASSERT_TRUE(control);
    control->refresh();
    QElapsedTimer clock;
    clock.start();
    while (!layer->inside && clock.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_TRUE(layer->inside);
    ASSERT_TRUE(layer->onWorker);
    const int before = layer->draws;
    EXPECT_TRUE(program.frame->ExportMap(false, at("busy.png"), 96, false, 24, -1, 90, false));
    EXPECT_GT(layer->draws, before);
    EXPECT_FALSE(layer->onWorker) << "the export drew the layer on the interface thread";
    EXPECT_EQ(layer->most, 1) << "no background drawing drew the layer beside the export";
    EXPECT_FALSE(QImage(at("busy.png")).isNull());
    // The stopped drawing of the view is made again.
    clock.restart();
    while ((control->isDrawing() || layer->draws == before + 1) && clock.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_GT(layer->draws, before + 1);
    program.view->GetActiveMap().query<ILayerGroup>()->remove(static_cast<IMapLayer*>(layer.get()));
}

TEST_F(ExportMapTest, OptionsFollowTheFileType)
{
    CExpMapDialog::forgetRemembered();
    CExpMapDialog d(QString(), QSize(800, 600), true);
    struct Case {
        int filter;
        QStringList colours;
        int compressions;
        bool quality, world, grey;
    } cases[] = {
        {CExpMapDialog::kSvg, {}, 0, false, false, false},
        {CExpMapDialog::kEmf, {}, 0, false, false, false},
        {CExpMapDialog::kBmp, {"24-bit True Color", "8-bit Palette", "4-bit Palette", "1-bit Monochrome"}, 0, false, true, true},
        {CExpMapDialog::kJpeg, {"24-bit True Color", "8-bit Grayscale"}, 0, true, true, true},
        {CExpMapDialog::kTiff, {"24-bit True Color", "8-bit Palette", "4-bit Palette", "1-bit Monochrome"}, 5, false, true, true},
        {CExpMapDialog::kGif, {"8-bit Grayscale", "1-bit Monochrome"}, 0, false, true, true},
        {CExpMapDialog::kPdf, {}, 0, false, false, false},
    };
    for (const Case& c : cases) {
        d.selectFilterIndex(c.filter);
        QStringList colours;
        for (int i = 0; i < d.colourList()->count(); ++i) colours << d.colourList()->itemText(i);
        EXPECT_EQ(colours, c.colours) << c.filter;
        EXPECT_EQ(d.compressionList()->count(), c.compressions) << c.filter;
        EXPECT_EQ(d.qualitySlider()->isEnabled(), c.quality) << c.filter;
        EXPECT_EQ(d.worldFileBox()->isEnabled(), c.world) << c.filter;
        EXPECT_EQ(d.grayscaleBox()->isEnabled(), c.grey) << c.filter;
    }
    // TIFF's JPEG compression, and only it, takes a quality.
    d.selectFilterIndex(CExpMapDialog::kTiff);
    d.compressionList()->setCurrentIndex(2);
    EXPECT_TRUE(d.qualitySlider()->isEnabled());
    d.compressionList()->setCurrentIndex(1);
    EXPECT_FALSE(d.qualitySlider()->isEnabled());
    // The size follows the resolution; none below 1.
    d.resolutionBox()->setValue(300);
    EXPECT_EQ(d.widthBox()->text(), QStringLiteral("2500"));
    EXPECT_EQ(d.heightBox()->text(), QStringLiteral("1875"));
    d.resolutionBox()->setValue(0);
    EXPECT_EQ(d.resolutionBox()->value(), 1);
    EXPECT_EQ(d.widthBox()->text(), QStringLiteral("8"));
    // Resolution, quality and grey scale are offered again, even after Cancel.
    d.resolutionBox()->setValue(200);
    d.qualitySlider()->setValue(55);
    d.grayscaleBox()->setChecked(true);
    d.reject();
    CExpMapDialog next(QString(), QSize(800, 600), true);
    EXPECT_EQ(next.resolutionBox()->value(), 200);
    EXPECT_EQ(next.qualitySlider()->value(), 55);
    EXPECT_TRUE(next.grayscaleBox()->isChecked());
    CExpMapDialog::forgetRemembered();
}

TEST_F(ExportMapTest, AFailedExportIsReportedAndLeavesNothing)
{
    UiSeam::clearLog();
    const QString path = QString::fromStdString(folder) + "/missing/map.png";
    EXPECT_FALSE(program.frame->ExportMap(false, path, 96, false, 24, -1, 90, false));
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().back().text.contains(path)) << UiSeam::messages().back().text.toStdString();
    UiSeam::clearLog();
    EXPECT_FALSE(program.frame->ExportMap(true, at("map.tiff2"), 96, false, 24, -1, 90, false));
    ASSERT_FALSE(UiSeam::messages().empty()) << "an ending no format has is refused, not reported as done";
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
