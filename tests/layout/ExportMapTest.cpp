// File > Export Map through the program: the dialog's options, the page and
// the map view written as pictures with what their maps show, and refusals
// reported.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>

#include "app/CExpMapDialog.h"
#include "common/graphics/GraphicElements.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/ISymbol.h"
#include "engine/display/Display.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IElements.h"
#include "engine/mapexport/MapExport.h"
#include "layout/CLayoutView.h"
#include "layout/PrintLayoutPage.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/engine/control/SlowLayer.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/PdfPicture.h"

namespace {

using kv::framework::UiSeam;

// Exports the map view and the page through the menu command, the frame's own call and automation,
// then reads the written files back and measures their pixels, size and place on the ground. The
// base fixture supplies the running program and its layout; this one adds a folder for the output
// and answers the export dialog in the user's stead. A test brings up the view or resets the page
// before exporting, because the result depends on that state. Colour tests on pixels tell map
// content from white paper, and boxes in page millimetres are turned into pixels to know where to
// look.
struct ExportMapTest : kv::test::LayoutProgram {
    // gtest builds a new fixture for each test, so the folder is asked for each time; the failed
    // export test counts on finding no file in it.
    std::string folder = kv::test::scratchDir();
    kv::framework::ScopedResponders responders;

    // Runs File > Export Map, choosing as the user would.
    void exportAs(const QString& name, int filter, const std::function<void(CExpMapDialog&)>& options = {})
    {
        // The lambda holds this call's arguments by reference, so it may only answer the dialog
        // that the command below opens, not one shown after exportAs has returned.
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* dialog = qobject_cast<CExpMapDialog*>(&d);
            // Another dialog than the expected one is cancelled, so it neither blocks the test nor
            // gets accepted by accident.
            if (!dialog) return int(kv::framework::IDCANCEL);
            dialog->setDirectory(QString::fromStdString(folder));
            // The filter comes before the options, because the file type decides which of them are
            // enabled.
            dialog->selectFilterIndex(filter);
            if (options) options(*dialog);
            dialog->selectFile(name);
            return int(kv::framework::IDOK);
        });
        // A failed assertion leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(enabled(kv::ids::ID_FILE_EXPORT_MAP));
        run(kv::ids::ID_FILE_EXPORT_MAP);
    }
    QString at(const char* name) const { return QString::fromStdString(folder) + "/" + name; }
};

// Whether some pixels are neither white nor grey (the map frame's squares are drawn).
bool coloured(const QImage& page)
{
    // Every third pixel each way is enough for filled areas, though a shape under 3 pixels wide
    // can slip through. A picture that could not be read has no rows and gives false, so a missing
    // file fails the caller's check as well.
    for (int y = 0; y < page.height(); y += 3)
        for (int x = 0; x < page.width(); x += 3) {
            // Greys have three equal parts; 200, 200, 199 already counts as coloured.
            const QRgb c = page.pixel(x, y);
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return true;
        }
    return false;
}

TEST_F(ExportMapTest, ThePageExportsAtTheChosenResolution)
{
    paintPage();
    double w = 0, h = 0;
    ASSERT_TRUE(layout->exportPaperSize(w, h));
    // Starts as true so that the expectation below fails if the dialog never came up to set it.
    bool worldFileOffered = true;
    exportAs(QStringLiteral("page"), CExpMapDialog::kPng, [&](CExpMapDialog& d) {
        d.resolutionBox()->setValue(150);
        worldFileOffered = d.worldFileBox()->isEnabled();
        // Checked inside the responder, while the dialog is open and its boxes can be read.
        EXPECT_EQ(d.widthBox()->text().toInt(), kv::engine::PagePixelSize(w, h, 150).width());
    });
    EXPECT_FALSE(worldFileOffered) << "a page has no place on the ground";
    const QImage page(at("page.png"));
    ASSERT_FALSE(page.isNull()) << "typing page with the PNG filter writes page.png";
    EXPECT_EQ(page.size(), kv::engine::PagePixelSize(w, h, 150));
    EXPECT_TRUE(coloured(page));
    EXPECT_FALSE(QFile::exists(at("page.pgw")));
    // The page goes on drawing its screen pictures afterwards.
    EXPECT_TRUE(layout->updatesEnabled());
}

TEST_F(ExportMapTest, TheDialogOpensInTheFolderOfTheLastExport)
{
    paintPage();
    // Both folders are made absolute, since they are compared as text with the dialog's absolute
    // path.
    const QString chosen = QDir(at("exports")).absolutePath();
    const QString other = QDir(at("elsewhere")).absolutePath();
    ASSERT_TRUE(QDir().mkpath(chosen) && QDir().mkpath(other));
    QString opened;
    // Each use: note where the dialog opened, go to a folder, export there or cancel.
    auto use = [&](const QString& folder, bool ok) {
        // The folder and the answer are copied, as the responder outlives this call of use; opened
        // may be taken by reference because it lives as long as the test.
        UiSeam::setDialogResponder([&, folder, ok](QDialog& d) {
            auto* dialog = qobject_cast<CExpMapDialog*>(&d);
            if (!dialog) return int(kv::framework::IDCANCEL);
            // Must be read before setDirectory, which replaces the folder being tested.
            opened = dialog->directory().absolutePath();
            dialog->setDirectory(folder);
            dialog->selectFilterIndex(CExpMapDialog::kPng);
            dialog->selectFile(QStringLiteral("remembered"));
            return int(ok ? kv::framework::IDOK : kv::framework::IDCANCEL);
        });
        run(kv::ids::ID_FILE_EXPORT_MAP);
    };
    use(chosen, true);
    ASSERT_TRUE(QFile::exists(chosen + QStringLiteral("/remembered.png")));
    // Three uses tell the cases apart: the first exports to chosen, the second must open there and
    // is cancelled in other, and the third must still open in chosen. Where the first one opened
    // is not checked, as nothing in this test has set it.
    use(other, false);
    EXPECT_EQ(opened, chosen) << "the folder of the export";
    use(chosen, false);
    EXPECT_EQ(opened, chosen) << "a cancelled dialog's folder is not kept";
}

TEST_F(ExportMapTest, TheMapViewExportsAsAPlacedTiff)
{
    program.frame->OnMapView();
    QCoreApplication::processEvents();
    // The frame and the extent are noted before the export, as they are the measure for the
    // picture's size and corners.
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
    // Also false when gdalinfo cannot be started, so the test needs that tool installed.
    ASSERT_TRUE(info.waitForFinished(60000));
    const QByteArray out = info.readAllStandardOutput();
    EXPECT_TRUE(out.contains("\"COMPRESSION\":\"LZW\"")) << out.toStdString();
    // 192 is twice the screen's 96 dots per inch, so a window 700 pixels wide gives 1400. The
    // number is looked for anywhere in the report.
    EXPECT_TRUE(out.contains(QByteArray::number(2 * frame.width()))) << "twice the window's pixels at 192 dpi";
    // The picture lies where the map view showed it, to half a pixel.
    const double half = (shown.maxx - shown.minx) / (2 * frame.width()) / 2;
    // Takes the two numbers between the brackets after the corner's name; trimming removes the
    // spaces and line breaks around them. The tolerance is half an exported pixel on the ground:
    // 30 units shown in a 600 pixel window make 1200 pixels of 0.025, so 0.0125.
    auto cornerIs = [&](const char* name, double x, double y) {
        const int at = out.indexOf(QByteArray("\"") + name + "\":[");
        ASSERT_GE(at, 0) << name;
        const QList<QByteArray> xy = out.mid(out.indexOf('[', at) + 1).split(']').first().split(',');
        EXPECT_NEAR(xy[0].trimmed().toDouble(), x, half) << name;
        EXPECT_NEAR(xy[1].trimmed().toDouble(), y, half) << name;
    };
    // Ground y grows upwards while picture rows grow downwards, so the upper left corner pairs the
    // smallest x with the largest y.
    cornerIs("upperLeft", shown.minx, shown.maxy);
    cornerIs("lowerRight", shown.maxx, shown.miny);
}

// A slow layer that notes the most drawings of it at one time.
class CrowdedLayer : public kv::test::SlowLayer {
public:
    using SlowLayer::SlowLayer;
    // Atomic because a background drawing and the export may enter draw from different threads at
    // the same time, which is just what is being measured.
    std::atomic<int> now{0}, most{0};
    void draw(int32_t phase, IDisplay* display, ICancelTracker* tracker) override
    {
        // Drawing goes through several phases; counting only the geography phase keeps the others
        // out of the numbers.
        if (!(phase & kDrawPhaseGeography)) return;
        const int n = ++now;
        // Raises most to n but never lowers it. A failed exchange loads the current value into m:
        // if another thread has stored 2 while this one holds 1, the loop sees 2 and stops.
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
    // The export must start while the worker is still inside the layer; otherwise there would be
    // no drawing to collide with and the test would prove nothing.
    ASSERT_TRUE(layer->inside);
    ASSERT_TRUE(layer->onWorker);
    // The mark for both later checks: the export's drawing takes the count past it, and the view's
    // repeated drawing takes it past before + 1.
    const int before = layer->draws;
    EXPECT_TRUE(program.frame->ExportMap(false, at("busy.png"), 96, false, 24, -1, 90, false));
    EXPECT_GT(layer->draws, before);
    EXPECT_FALSE(layer->onWorker) << "the export drew the layer on the interface thread";
    // With most at 1 the two drawings never overlapped, so the background one had left the layer
    // before the export entered it.
    EXPECT_EQ(layer->most, 1) << "no background drawing drew the layer beside the export";
    EXPECT_FALSE(QImage(at("busy.png")).isNull());
    // The stopped drawing of the view is made again.
    clock.restart();
    // Events must be handled for the view to start again. The loop goes on while the export's
    // drawing is the only new one, and the 5 second limit turns a drawing that never comes into a
    // failure instead of a hang.
    while ((control->isDrawing() || layer->draws == before + 1) && clock.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_GT(layer->draws, before + 1);
    program.view->GetActiveMap().query<ILayerGroup>()->remove(static_cast<IMapLayer*>(layer.get()));
}

TEST_F(ExportMapTest, OptionsFollowTheFileType)
{
    // The dialog's choices are remembered beyond a single dialog, so they are cleared here against
    // earlier tests and at the end for later ones.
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
    // The same dialog goes through all types in turn, so a control left enabled or a list left
    // filled by the type before shows up as a difference.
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
    // The second entry is LZW and the third JPEG, counting from 0; only the latter loses picture
    // quality and so needs the slider.
    d.compressionList()->setCurrentIndex(2);
    EXPECT_TRUE(d.qualitySlider()->isEnabled());
    d.compressionList()->setCurrentIndex(1);
    EXPECT_FALSE(d.qualitySlider()->isEnabled());
    // The size follows the resolution; none below 1.
    d.resolutionBox()->setValue(300);
    // The size given to the dialog counts as 96 dots per inch: 800 × 300 / 96 = 2500 and 600 × 300
    // / 96 = 1875.
    EXPECT_EQ(d.widthBox()->text(), QStringLiteral("2500"));
    EXPECT_EQ(d.heightBox()->text(), QStringLiteral("1875"));
    d.resolutionBox()->setValue(0);
    // A resolution of 0 would leave a picture without pixels, so it is raised to 1; 800 / 96 = 8.3
    // then gives a width of 8.
    EXPECT_EQ(d.resolutionBox()->value(), 1);
    EXPECT_EQ(d.widthBox()->text(), QStringLiteral("8"));
    // Resolution, quality and grey scale are offered again, even after Cancel.
    d.resolutionBox()->setValue(200);
    // LZW has the slider disabled, but a value can still be set from code, and it is this 55 that
    // the next dialog must show.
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
    // An emptied log makes sure that the last message below comes from this export and not from an
    // earlier one.
    UiSeam::clearLog();
    // The folder missing is never made, so the file cannot be created there.
    const QString path = QString::fromStdString(folder) + "/missing/map.png";
    EXPECT_FALSE(program.frame->ExportMap(false, path, 96, false, 24, -1, 90, false));
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().back().text.contains(path)) << UiSeam::messages().back().text.toStdString();
    UiSeam::clearLog();
    EXPECT_FALSE(program.frame->ExportMap(true, at("map.tiff2"), 96, false, 24, -1, 90, false));
    ASSERT_FALSE(UiSeam::messages().empty()) << "an ending no format has is refused, not reported as done";
    // Hidden files are listed too, so a half-written file under a dotted name would also be found.
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Cities as red circles and rivers as blue lines, added to the map of the page.
void addCitiesAndRivers(CKestrava3View* view)
{
    // One city at 5,25 and one river keep the counting simple, with one red shape and one blue
    // one.
    auto cities = kv::test::geojsonLayer(
        "Cities", QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                                 R"("geometry":{"type":"Point","coordinates":[5,25]}}]})"));
    auto marker = kv::com::createInstance<ISimpleMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    // Colours have red in the lowest byte and blue in the highest, the reverse of the usual web
    // notation.
    marker->setColor(0x0000FF);  // red
    marker->setSize(8);
    kv::com::query<ISimpleRenderer>(cities->renderer().get())->setSymbol(marker.get());
    // At x 5 the line passes at y 5 + 5 × 23 / 30 = 8.8, well below the city at 25, so neither
    // hides the other.
    auto rivers = kv::test::geojsonLayer(
        "Rivers", QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                                 R"("geometry":{"type":"LineString","coordinates":[[0,5],[30,28]]}}]})"));
    auto line = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    line->setColor(0xFF0000);  // blue
    line->setWidth(2);
    kv::com::query<ISimpleRenderer>(rivers->renderer().get())->setSymbol(line.get());
    auto layers = view->GetActiveMap().query<ILayerGroup>();
    layers->add(cities.query<IMapLayer>().get());
    layers->add(rivers.query<IMapLayer>().get());
}

// The limits leave out softened edges: red blended half with white has green and blue near 127,
// above 80, and is not counted. Measured shapes can therefore come out slightly narrower than
// drawn.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; }

// The pixels of the page picture inside the element's box.
QRect boxOn(const QImage& page, IMapElement* element, double widthMm, double heightMm)
{
    const WKSEnvelope b = element->bounds();
    // Pixels per millimetre come from the picture's own size, so the same element can be found at
    // any resolution without passing it in.
    const double sx = page.width() / widthMm, sy = page.height() / heightMm;
    // Page millimetres run up from the bottom edge, picture rows down from the top: on a sheet 297
    // high drawn with 594 rows, a top edge at 277 is row 40. Cutting the box to the picture keeps
    // later pixel reads in range.
    return QRect(QPoint(int(b.minx * sx), int((heightMm - b.maxy) * sy)),
                 QPoint(int(b.maxx * sx), int((heightMm - b.miny) * sy)))
        .intersected(page.rect());
}

// The rows of the box where some pixel passes test (empty: none).
std::pair<int, int> rowsWhere(const QImage& page, const QRect& box, bool (*test)(QRgb))
{
    // Both stay at -1 when nothing passes, which callers use as the sign for an empty box.
    int first = -1, last = -1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (test(page.pixel(x, y))) {
                if (first < 0) first = y;
                last = y;
                // One hit is enough for a row, so the search goes on with the next one. Gaps are
                // not reported: hits in rows 40, 41 and 45 give 40 and 45.
                break;
            }
    return {first, last};
}

// Gives the first legend, or null if the page has none. The pointer holds no reference, so it is
// good only while the element stays on the page; the tests ask for it after the page has been
// reset and painted.
IMapElement* legendOf(IGraphicsLayer* page)
{
    for (int32_t i = 0; i < page->count(); ++i)
        if (page->element(i).query<ILegendElement>()) return page->element(i).get();
    return nullptr;
}

TEST_F(ExportMapTest, TheLegendShowsTheSwatchesOfPointAndLineLayers)
{
    addCitiesAndRivers(program.view);
    // The reset comes after the layers are added and the painting after the reset, so the page is
    // laid out anew with a legend that knows both layers.
    layout->ResetLayout();
    paintPage();
    IMapElement* legend = legendOf(layout->graphicsLayer().get());
    ASSERT_TRUE(legend) << "a new page has a legend";
    double w = 0, h = 0;
    ASSERT_TRUE(layout->exportPaperSize(w, h));
    // Saved pictures: each swatch drawn once, in its row.
    std::pair<int, int> red, blue;
    // The order matters: red and blue keep the rows of the last round, and the printed page is
    // later compared with them at 200 dots per inch.
    for (int dpi : {96, 200}) {
        const QString path = at("legend.png");
        ASSERT_TRUE(program.frame->ExportMap(true, path, dpi, false, 24, -1, 90, false)) << dpi;
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull()) << dpi;
        const QRect box = boxOn(picture, legend, w, h);
        red = rowsWhere(picture, box, isRed);
        blue = rowsWhere(picture, box, isBlue);
        EXPECT_GE(red.first, 0) << "the cities' red circle in the legend at " << dpi;
        EXPECT_GE(blue.first, 0) << "the rivers' blue line in the legend at " << dpi;
        // The two row ranges must not overlap, whichever layer comes first in the legend.
        EXPECT_TRUE(blue.first > red.second || red.first > blue.second) << "in rows of their own at " << dpi << ": " << red.first << "-" << red.second << ", " << blue.first << "-" << blue.second;
    }
    // Printed on a printer of 1200 dots per inch, the sheet goes in bands:
    // the swatches still come once, where the saved picture has them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(at("legend.pdf"));
    ASSERT_TRUE(layout->PrintToPrinter(printer));
    // Rendered at 200, the resolution of the last saved picture, so that row numbers can be
    // compared directly.
    const QImage printed = kv::test::PdfPagePicture(at("legend.pdf"), 200, at("printed"));
    ASSERT_FALSE(printed.isNull());
    const QRect box = boxOn(printed, legend, w, h);
    struct Colour {
        bool (*test)(QRgb);
        std::pair<int, int> exported;
        const char* what;
    };
    for (auto [test, exported, what] : {Colour{isRed, red, "red circle"}, Colour{isBlue, blue, "blue line"}}) {
        const auto rows = rowsWhere(printed, box, test);
        // Three rows at 200 dots per inch are about 0.4 mm. A swatch repeated by another band
        // elsewhere in the legend would move the first or the last row further than that.
        EXPECT_NEAR(rows.first, exported.first, 3) << what;
        EXPECT_NEAR(rows.second, exported.second, 3) << what;
    }
}

TEST_F(ExportMapTest, LegendSwatchesKeepToTheClipTheyAreDrawnIn)
{
    addCitiesAndRivers(program.view);
    layout->ResetLayout();
    paintPage();
    IMapElement* legend = legendOf(layout->graphicsLayer().get());
    ASSERT_TRUE(legend);
    double w = 0, h = 0;
    ASSERT_TRUE(layout->exportPaperSize(w, h));
    // The resolution must be the one given to the display's transformation below, or the legend
    // would not fall into the box computed for it.
    const QSize pixels = kv::engine::PagePixelSize(w, h, 150);
    // The legend drawn as a band or strip of a page draws it: under a clip
    // that leaves the legend out, nothing of it may appear.
    QImage sheet(pixels, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    // Only the picture's size is used here, so the blank sheet serves as well as a drawn one.
    const QRect box = boxOn(sheet, legend, w, h);
    struct Case {
        QRect clip;
        const char* what;
    } cases[] = {
        {QRect(0, 0, pixels.width(), box.top()), "a band above the legend"},
        {QRect(0, box.bottom() + 1, pixels.width(), pixels.height()), "a band below it"},
        {QRect(0, 0, box.left(), pixels.height()), "a strip left of it"},
    };
    // The clips end right at the legend: with the box on rows 100 to 300, the first covers rows 0
    // to 99 and the second starts at 301. A swatch that ignores its clip cannot hide in a gap.
    for (const Case& c : cases) {
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        // Set on the painter before the display starts drawing, so the legend has to narrow this
        // clip and not replace it with its own.
        painter.setClipRect(c.clip);
        auto display = kv::com::make<kv::engine::Display>();
        display->transformation()->setResolution(150);
        display->transformation()->setDeviceFrame(QRect(QPoint(0, 0), pixels));
        // Visible bounds in page millimetres over the whole sheet put the legend where the page
        // itself would.
        display->transformation()->setVisibleBounds({0, 0, w, h});
        display->startDrawing(&painter, QRect(QPoint(0, 0), pixels));
        legend->draw(display.get(), nullptr);
        display->finishDrawing();
        painter.end();
        // A legend that drew nothing would pass as well; that the swatches do appear is covered by
        // the test before this one.
        EXPECT_EQ(rowsWhere(sheet, box, isRed).first, -1) << c.what;
        EXPECT_EQ(rowsWhere(sheet, box, isBlue).first, -1) << c.what;
    }
}

TEST_F(ExportMapTest, MarkersAreVectorShapesOfTheirSizeInSvgAndPdf)
{
    addCitiesAndRivers(program.view);
    program.frame->OnMapView();
    // The full extent brings the city into view, without which there would be no red circle to
    // measure.
    program.frame->OnZoomExtent(kv::ids::ID_FULL_EXTENT);
    QCoreApplication::processEvents();
    const int dpi = 144;
    // An 8-point circle is 8/72 inch across on paper: 16 pixels at 144 dots per inch.
    const double across = 8.0 * dpi / 72;
    // Without a red pixel the result is minus the picture's width, or 0 for an unreadable picture,
    // so a missing marker cannot pass as a 16 pixel one.
    auto redWidth = [](const QImage& picture) {
        int left = picture.width(), right = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (isRed(picture.pixel(x, y))) left = std::min(left, x), right = std::max(right, x);
        return right - left + 1;
    };
    ASSERT_TRUE(program.frame->ExportMap(false, at("map.svg"), dpi, false, 24, -1, 90, false));
    QFile svg(at("map.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_FALSE(text.contains("<image")) << "no picture of a marker in the SVG";
    // The SVG's size is given on paper: drawn at the export's resolution.
    const QString res = QString::number(dpi);
    // The tool's exit code must be 0; a program that cannot be started gives a negative code and
    // fails here too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("rsvg-convert"),
                                {QStringLiteral("-d"), res, QStringLiteral("-p"), res, QStringLiteral("-o"), at("map.svg.png"), at("map.svg")}),
              0);
    EXPECT_NEAR(redWidth(QImage(at("map.svg.png"))), across, 1.5);

    ASSERT_TRUE(program.frame->ExportMap(false, at("map.pdf"), dpi, false, 24, -1, 90, false));
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), at("map.pdf")});
    ASSERT_TRUE(images.waitForFinished());
    // pdfimages prints one line per picture below its headings, so a marker stored as a bitmap
    // would raise the count above 2.
    EXPECT_EQ(images.readAllStandardOutput().count('\n'), 2) << "the list has its two heading lines and no image";
    const QImage printed = kv::test::PdfPagePicture(at("map.pdf"), dpi, at("mappdf"));
    ASSERT_FALSE(printed.isNull());
    // The 1.5 pixels allow for the soft edge, which isRed leaves out.
    EXPECT_NEAR(redWidth(printed), across, 1.5);
}

TEST_F(ExportMapTest, APageNeverDrawnExportsAndPrintsWhole)
{
    // A new document's page is laid out for whoever needs it first: a
    // client's export or print, not only the view's painting.
    layout->ResetLayout();
    // A negative scale marks a page not yet set up; without this state the export would only
    // repeat what painting had prepared.
    ASSERT_LT(layout->pageMmPerPixel(), 0) << "the page is set up again only when needed";
    // Cleared after the reset, so that a set flag further down can only come from the export.
    program.doc->SetModifiedFlag(false);
    QString message;
    ASSERT_TRUE(program.frame->AutomationExportMap(true, at("unseen.png"), 48, false, message)) << message.toStdString();
    EXPECT_TRUE(coloured(QImage(at("unseen.png")))) << "the page came out without its map";
    EXPECT_FALSE(program.doc->IsModified()) << "an export changes nothing in the document";
    // The export has laid the page out, so it is reset once more to let the print meet an
    // unprepared page too.
    layout->ResetLayout();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(at("unseen.pdf"));
    ASSERT_TRUE(layout->printPageOn(printer));
    EXPECT_TRUE(coloured(kv::test::PdfPagePicture(at("unseen.pdf"), 30))) << "the sheet came out without its map";
}

TEST_F(ExportMapTest, AutomationExportsReportTheirFailures)
{
    // Both good cases use the longer TIFF ending; the bad ones are an unknown ending and a
    // resolution of 0, which the dialog would raise to 1 but automation refuses.
    struct Case {
        const char* name;
        int dpi;
        bool layout, written;
    } cases[] = {
        {"page.tiff", 96, true, true},
        {"map.tiff", 96, false, true},
        {"page.xyz", 96, true, false},
        {"map.png", 0, false, false},
        {"page.png", 0, true, false},
    };
    for (const Case& c : cases) {
        UiSeam::clearLog();
        QString message;
        EXPECT_EQ(program.frame->AutomationExportMap(c.layout, at(c.name), c.dpi, false, message), c.written) << c.name;
        EXPECT_TRUE(UiSeam::messages().empty()) << "an automation client is not shown a message box: " << c.name;
        // The file's presence must agree with the returned value, so a refused export may not
        // leave an empty file behind.
        EXPECT_EQ(QFile::exists(at(c.name)), c.written) << c.name;
        if (c.written) {
            EXPECT_TRUE(message.isEmpty()) << c.name;
            EXPECT_FALSE(QImage(at(c.name)).isNull()) << c.name;
        } else {
            // The reason comes back through the message argument and has to name the file, as no
            // box tells the client which export failed.
            EXPECT_TRUE(message.contains(QLatin1String(c.name))) << c.name << ": " << message.toStdString();
        }
    }
}


// The page's main map frame and the pixel of a page point (millimetres) in a
// picture of the page at dpi.
QPoint pagePixel(CLayoutView* layout, double x, double y, double dpi)
{
    // The absolute value gives the page's height whichever way its rectangle is turned.
    const double h = std::abs(layout->pageRect().top - layout->pageRect().bottom);
    // On a page 297 high at 100 dots per inch, the point 30,200 falls on pixel 118,381: 30 × 100 /
    // 25.4 = 118.1 and 97 × 100 / 25.4 = 381.9, both cut down.
    return QPoint(int(x * dpi / 25.4), int((h - y) * dpi / 25.4));
}

// Leaves some room below 255 for pixels slightly tinted by smoothing.
bool nearWhite(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }

TEST_F(ExportMapTest, TheGraphicsDrawnOnTheMapAreOnTheExportedPage)
{
    paintPage();
    auto frame = pageElementOf<IMapFrameElement>();
    ASSERT_TRUE(frame);
    // The frame shows the empty middle of the map, a red marker at its centre.
    ASSERT_TRUE(layout->UpdateMapFrame({5, 5, 25, 25}));
    auto symbol = kv::com::createInstance<ISimpleMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    symbol->setStyle(kMarkerSquare);
    // 14 points at 100 dots per inch are about 19 pixels, so a centre off by a pixel through
    // rounding still hits the marker.
    symbol->setSize(14);
    symbol->setColor(0x0000FF);
    auto marker = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MarkerElement);
    // The middle of the extent 5 to 25 both ways, hence the middle of the frame.
    marker.query<IMarkerElement>()->setPosition(15, 15);
    marker->setSymbol(symbol.query<ISymbol>().get());
    // Added to the map's own graphics, not to the page's, so it can reach the picture only through
    // the frame's map.
    FindGraphicsLayer(program.view->GetActiveMap().query<IMapElements>().get())->add(marker.get());

    exportAs(QStringLiteral("page.png"), CExpMapDialog::kPng, [](CExpMapDialog& d) { d.resolutionBox()->setValue(100); });
    const QImage page(at("page.png"));
    ASSERT_FALSE(page.isNull());
    const WKSEnvelope box = frame->bounds();
    const QPoint centre = pagePixel(layout, (box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2, 100);
    EXPECT_TRUE(isRed(page.pixel(centre))) << "the marker drawn on the map shows in the frame";
}

TEST_F(ExportMapTest, AnSvgOfThePageKeepsTheMapInsideItsFrame)
{
    paintPage();
    auto frame = pageElementOf<IMapFrameElement>();
    ASSERT_TRUE(frame);
    // The first square fills the frame and reaches far beyond it.
    ASSERT_TRUE(layout->UpdateMapFrame({4, 4, 6, 6}));
    exportAs(QStringLiteral("page.svg"), CExpMapDialog::kSvg, [](CExpMapDialog& d) { d.resolutionBox()->setValue(96); });
    // Rendered at 96 both ways to match the resolution that pagePixel is given below.
    ASSERT_EQ(QProcess::execute(QStringLiteral("rsvg-convert"), {QStringLiteral("-d"), QStringLiteral("96"), QStringLiteral("-p"),
                                                                 QStringLiteral("96"), QStringLiteral("-o"), at("page.svg.png"),
                                                                 at("page.svg")}),
              0);
    const QImage page(at("page.svg.png"));
    ASSERT_FALSE(page.isNull());
    const WKSEnvelope box = frame->bounds();
    const double cx = (box.minx + box.maxx) / 2, cy = (box.miny + box.maxy) / 2;
    // Checked first because a page without its map would be white outside the frame as well and
    // pass the rest.
    EXPECT_FALSE(nearWhite(page.pixel(pagePixel(layout, cx, cy, 96)))) << "the square fills the frame";
    // Two millimetres outside each side of the frame, beside the title and
    // the surrounds: the paper.
    const double aside = box.minx + (box.maxx - box.minx) * 0.15;
    // Two millimetres are 7.6 pixels at 96 dots per inch, enough to stay clear of the frame's
    // edge. The upper and lower points lie 15 percent in from the left: 45.5 for a frame from 20
    // to 190.
    const struct {
        const char* where;
        double x, y;
    } outside[] = {
        {"left", box.minx - 2, cy},
        {"right", box.maxx + 2, cy},
        {"above", aside, box.maxy + 2},
        {"below", aside, box.miny - 2},
    };
    for (const auto& o : outside) {
        const QRgb c = page.pixel(pagePixel(layout, o.x, o.y, 96));
        EXPECT_TRUE(nearWhite(c)) << o.where << ": " << qRed(c) << "," << qGreen(c) << "," << qBlue(c);
    }
}

}  // namespace
