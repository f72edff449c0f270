/*
 * Exercises a shown map view through its own methods, synthetic Qt events and automation events:
 * tools, wheel and key zooming, extent history, adding data, printing, saving and the geometry
 * editor. Most tests start from ViewFixture, add the world layer, note the scale ratio or visible
 * bounds, act, and compare with what they noted. Wheel zooming has two stages, a pending preview
 * and a later commit, and several tests depend on which stage the view is in. Tool and zoom
 * options live in mapViewSettings(), outside the view, while dialogs and messages pass through
 * UiSeam, where a test supplies the answers and reads the log. The scale text and geodatabase
 * folder tests need no view.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTest>
#include <cmath>

#include "common/layers/LayerFunctions.h"
#include "document/CCommandImpl.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "document/MapViewPrinting.h"
#include "document/DocumentWiring.h"
#include "document/ScaleText.h"
#include "engine/control/MapCtrlEventSink.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/Activation.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/document/PrintedMapSupport.h"
#include "tests/support/HeardAutomationEvents.h"
#include "tests/support/PdfPicture.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::FileDialogRequest;
using kv::framework::FileDialogResult;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

using kv::test::sample;

// A shown view of 600 x 400 with its document, drawn once.
struct ViewFixture : kv::test::ShownViewFixture {
    kv::framework::ScopedResponders responders;

    // The log is cleared after the base class has set up, so a test that counts messages sees only
    // those it caused itself.
    void SetUp() override
    {
        ShownViewFixture::SetUp();
        UiSeam::clearLog();
    }
    // A failed ASSERT returns from this helper only, and the calling test carries on. The null map
    // sends the layer to the active map, which is where layerCount() looks for it.
    void addWorld()
    {
        ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("world.gpkg"), true));
        view->FullExtent();
        view->mapControl()->drawNow();
    }
    int layerCount()
    {
        LayerArray layers;
        CollectLayers(view->GetActiveMap().query<ILayerGroup>().get(), layers, true, true, true);
        return int(layers.size());
    }
    // Grows when zooming in: 1:50,000 is 0.00002 and 1:25,000 is 0.00004. The tests divide two
    // readings to get the zoom factor.
    double ratio() { return view->displayTransformation()->scaleRatio(); }
};

}  // namespace

TEST_F(ViewFixture, ToolSelectionMakesTheToolCurrentAndChecksItsButton)
{
    addWorld();
    view->SelectBuiltInTool(ID_PAN);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_PAN);
    EXPECT_TRUE(kv::com::sameObject(view->mapControl()->currentTool(), view->builtInTool(ID_PAN)));
    // Each CmdUI stands for one button and receives its state from the update call, so it has to
    // be updated before checked() or enabled() is dereferenced.
    kv::framework::CmdUI pan(ID_PAN), zoom(ID_ZOOM_IN);
    view->OnUpdateBuiltInTool(pan);
    view->OnUpdateBuiltInTool(zoom);
    EXPECT_TRUE(*pan.checked());
    EXPECT_FALSE(*zoom.checked());
    // Select Features is the control's tool in Pan's place.
    view->SelectBuiltInTool(ID_SELECT_FEATURES);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_SELECT_FEATURES);
    EXPECT_TRUE(kv::com::sameObject(view->mapControl()->currentTool(), view->builtInTool(ID_SELECT_FEATURES)));
    // A fixed scale disables and unchecks the zoom tools even when current.
    view->SelectBuiltInTool(ID_ZOOM_IN);
    // The tool is selected before the scale is fixed, so the unchecked state below comes from the
    // fixed scale and not from another tool being current.
    view->GetMapFrame(-99)->FixedScale = 10000;
    kv::framework::CmdUI fixedZoom(ID_ZOOM_IN);
    view->OnUpdateBuiltInTool(fixedZoom);
    EXPECT_FALSE(*fixedZoom.enabled());
    EXPECT_FALSE(*fixedZoom.checked());
}

TEST_F(ViewFixture, RubberBandWithZoomInShowsTheBox)
{
    addWorld();
    view->SelectBuiltInTool(ID_ZOOM_IN);
    QWidget* w = view->mapControl()->widget();
    auto t = view->displayTransformation();
    // Read before the drag, because the zoom changes the transformation and the same pixels would
    // then give other map points.
    const WKSPoint a = t->deviceToMap(100, 100), b = t->deviceToMap(300, 200);
    // The tool tracks modally from the press: the rest of the drag is queued first.
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, QPointF(200, 150), QPointF(200, 150), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, QPointF(300, 200), QPointF(300, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(300, 200), QPointF(300, 200), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    // Posted events belong to the Qt queue, which deletes them, so they are made with new;
    // sendEvent delivers at once and leaves ownership here, so the press can live on the stack.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::processEvents();
    const WKSEnvelope shown = t->visibleBounds();
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, (a.x + b.x) / 2, (b.x - a.x) * 0.05);
    // Map y grows upwards and device y downwards, so b.y is below a.y and the difference needs
    // fabs; b.x - a.x is already positive.
    EXPECT_NEAR((shown.miny + shown.maxy) / 2, (a.y + b.y) / 2, std::fabs(b.y - a.y) * 0.05);
    // The box is 200 pixels wide in a view of 600, so without a zoom the view would span 3 box
    // widths. The limit of 1.6 rules that out and still leaves room for fitting the box to the
    // view's shape.
    EXPECT_LT(shown.maxx - shown.minx, (b.x - a.x) * 1.6);
}

TEST_F(ViewFixture, WheelStepsCommitOnceAroundTheCursor)
{
    addWorld();
    auto t = view->displayTransformation();
    const double before = ratio();
    const QPoint cursor(150, 100);
    // The map point under the cursor before zooming; the commit has to leave it under the same
    // pixel.
    const WKSPoint under = t->deviceToMap(cursor.x(), cursor.y());
    for (int i = 0; i < 3; ++i) view->OnMouseWheel(120, false, cursor);
    EXPECT_TRUE(view->wheelPending());
    EXPECT_DOUBLE_EQ(ratio(), before);  // only the preview changed so far
    // The pending zoom commits by itself after a while, so the test runs the event loop until
    // then, for 5 seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->wheelPending(); }, 5000));
    // Each of the three steps multiplies the ratio by 0.8, and 0.8 * 0.8 * 0.8 = 0.512.
    EXPECT_NEAR(ratio() / before, 0.512, 1e-6);
    const WKSPoint after = t->deviceToMap(cursor.x(), cursor.y());
    // Two pixels, measured at the new scale because the ratio has already changed here.
    const double tolerance = t->mapUnitsPerPixel() * 2;
    EXPECT_NEAR(after.x, under.x, tolerance);
    EXPECT_NEAR(after.y, under.y, tolerance);
    // Ctrl steps and the reversed direction.
    mapViewSettings().upzoomout = 0;
    view->OnMouseWheel(120, true, cursor);
    // Applies the pending steps at once instead of waiting for the view to do it.
    view->CommitWheelZoom();
    // With the direction reversed the same turn zooms in, and with Ctrl the step is 1.1, so the
    // ratio ends at 0.512 * 1.1 = 0.5632 of the first one.
    EXPECT_NEAR(ratio() / before, 0.512 * 1.1, 1e-6);
}

TEST_F(ViewFixture, TheMapIsAntialiasedAsTheProfileSays)
{
    EXPECT_TRUE(view->mapControl()->antialiasing());
    mapViewSettings().antialiasing = 0;
    // The changed setting reaches the control through the initial update, so that is run again
    // before looking.
    view->OnInitialUpdate();
    EXPECT_FALSE(view->mapControl()->antialiasing());
}

TEST_F(ViewFixture, WheelDoesNothingUnderAFixedScaleOrExtent)
{
    addWorld();
    // A positive and a negative value are both tried, since either one has to block the wheel.
    for (double fixed : {10000.0, -1.0}) {
        view->GetMapFrame(-99)->FixedScale = fixed;
        const double before = ratio();
        view->OnMouseWheel(120, false, QPoint(10, 10));
        EXPECT_FALSE(view->wheelPending());
        // With nothing pending the commit has to leave the scale alone.
        view->CommitWheelZoom();
        EXPECT_DOUBLE_EQ(ratio(), before);
    }
}

namespace {
// Turns the wheel once while the first drawing runs.
struct WheelDuringDraw : kv::engine::MapCtrlEventSink {
    CKestrava3View* view;
    int starts = 0;
    explicit WheelDuringDraw(CKestrava3View* v) : view(v) {}
    void onBeforeDraw() override
    {
        // Counting the starts limits the wheel to the first drawing; otherwise the redraw after
        // the commit would be cancelled as well and never count as finished.
        if (starts++ == 0) view->OnMouseWheel(-120, false, QPoint(50, 50));
    }
};
}  // namespace

TEST_F(ViewFixture, WheelCancelsARunningDrawInsteadOfWaitingForIt)
{
    addWorld();
    auto sink = kv::com::make<WheelDuringDraw>(view);
    auto container = view->mapControl().query<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    ASSERT_TRUE(SUCCEEDED(container->FindConnectionPoint(_IMapCtrlEvents::iid, point.put())));
    uint32_t cookie = 0;
    // Advise gets the pointer of the very interface the connection point was looked up for, hence
    // the explicit cast from the sink class.
    point->Advise(static_cast<_IMapCtrlEvents*>(sink.get()), &cookie);
    const int cancelled = view->cancelledDraws(), finished = view->finishedDraws();
    // The sink turns the wheel from inside this call, so the drawing is given up before it
    // finishes: the cancelled count rises by one and the finished count stays.
    view->mapControl()->drawNow();
    EXPECT_EQ(view->cancelledDraws(), cancelled + 1);
    EXPECT_EQ(view->finishedDraws(), finished);
    // The commit draws once more, at the new scale.
    const double before = ratio();
    // The cancelled drawing left its wheel step pending, so the ratio read just before is still
    // the old one.
    view->CommitWheelZoom();
    view->mapControl()->drawNow();
    EXPECT_EQ(view->finishedDraws(), finished + 1);
    // One step the other way is 1 / 0.8 = 1.25.
    EXPECT_NEAR(ratio() / before, 1.25, 1e-9);
    // Ends the connection before the sink's view pointer can go stale.
    point->Unadvise(cookie);
}

TEST_F(ViewFixture, ExtentHistoryStepsBackAndForward)
{
    addWorld();
    auto prev = kv::com::make<CMyCmdZoomPrev>();
    auto next = kv::com::make<CMyCmdZoomNext>();
    // Without a history there is nothing to step to, so the command has to be disabled and not
    // fail.
    EXPECT_FALSE(prev->enabled());
    // A reference to the frame's own history, not a copy: the view records its visits there and
    // both commands read and move through the same list.
    CZoomExtents& history = view->GetMapFrame(-99)->ZoomExtents;
    prev->setHistory(&history);
    next->setHistory(&history);
    const double full = ratio();
    view->FixedZoom(1.25);
    const double zoomed = ratio();
    // Fatal, because stepping back and forward would prove nothing if the two scales were equal.
    ASSERT_GT(zoomed, full);
    EXPECT_TRUE(prev->enabled());
    EXPECT_FALSE(next->enabled());
    prev->click(nullptr);
    EXPECT_NEAR(ratio(), full, full * 1e-9);
    EXPECT_TRUE(next->enabled());
    // Stepping back records nothing new.
    EXPECT_EQ(history.forward().size(), 1u);
    // Takes the single forward entry, after which the way forward is empty again.
    next->click(nullptr);
    EXPECT_NEAR(ratio(), zoomed, zoomed * 1e-9);
    EXPECT_FALSE(next->enabled());
    // Steps back once more so that there is a forward entry for the next zoom to discard.
    prev->click(nullptr);
    view->FixedZoom(0.8);  // a new visit empties the way forward
    EXPECT_FALSE(next->enabled());
    prev->detach();
    EXPECT_EQ(prev->history(), nullptr);
}

TEST_F(ViewFixture, FullExtentLeavesAThirtiethMarginAndKeysNavigate)
{
    addWorld();
    // Moves away from the full extent first, so that the key has something to change.
    view->FixedZoom(4);
    view->OnMapKeyDown(0x2D, 0);  // Insert: full extent
    auto t = view->displayTransformation();
    auto full = view->GetActiveMap()->fullExtent()->extent2D();
    // The lower left corner of the map has the larger device y, which is why the top gap below
    // uses ur and the bottom gap uses ll.
    const QPointF ll = t->mapToDevice(full.minx, full.miny), ur = t->mapToDevice(full.maxx, full.maxy);
    const QRect frame = t->deviceFrame();
    // QRect::right() is left + width - 1, so a frame 600 wide from 0 gives 599, and the 1 restores
    // the true edge. The smaller of the left and right gaps is kept.
    const double sideX = std::min(ll.x() - frame.left(), frame.right() + 1 - ur.x());
    const double sideY = std::min(ur.y() - frame.top(), frame.bottom() + 1 - ll.y());
    // Only the axis that limits the fit has the narrow margin, the other has space to spare, so
    // the smaller share is tested. On a width of 600 a thirtieth is 20 pixels, and the tolerance
    // is 6.
    EXPECT_NEAR(std::min(sideX / frame.width(), sideY / frame.height()), 1.0 / 30, 0.01);
    const double r = ratio();
    view->OnMapKeyDown(0xBB, 0);  // plus: fixed zoom in
    EXPECT_NEAR(ratio() / r, 1.25, 1e-9);
    // Z holds Zoom In while pressed, then the previous tool comes back.
    view->SelectBuiltInTool(ID_PAN);
    view->OnMapKeyDown(0x5A, 0);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_ZOOM_IN);
    view->OnMapKeyUp(0x5A, 0);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_PAN);
    EXPECT_TRUE(kv::com::sameObject(view->mapControl()->currentTool(), view->builtInTool(ID_PAN)));
}

TEST_F(ViewFixture, HoldingBZoomsContinuouslyWithTheDragThenGivesTheToolBack)
{
    addWorld();
    view->SelectBuiltInTool(ID_PAN);
    // Set explicitly because the direction of the drag depends on it; the second half of the test
    // switches it to 0.
    mapViewSettings().upzoomout = 1;
    view->OnMapKeyDown(0x42, 0);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_CONTINUOUS_ZOOM);
    auto tool = view->mapControl()->currentTool();
    ASSERT_TRUE(tool);
    EXPECT_TRUE(kv::com::sameObject(tool, view->builtInTool(ID_CONTINUOUS_ZOOM)));
    // A tenth of the window's height down zooms in twice (dragging up zooms
    // out), about the pressed point, which stays where it was.
    auto t = view->displayTransformation();
    // In a frame 400 pixels high this is a drag of 40 pixels, which has to double or halve the
    // ratio.
    const int tenth = t->deviceFrame().height() / 10;
    const WKSPoint pressed = t->deviceToMap(200, 150);
    const double r = ratio();
    tool->mouseDown(kButtonLeft, 0, 200, 150);
    tool->mouseMove(kButtonLeft, 0, 200, 150 + tenth);
    tool->mouseUp(kButtonLeft, 0, 200, 150 + tenth);
    EXPECT_NEAR(ratio() / r, 2.0, 0.05);
    const WKSPoint still = t->deviceToMap(200, 150);
    // A relative part for large coordinates plus a fixed 0.001, so that a pressed point close to
    // zero still has some tolerance.
    EXPECT_NEAR(still.x, pressed.x, std::fabs(pressed.x) * 1e-3 + 1e-3);
    EXPECT_NEAR(still.y, pressed.y, std::fabs(pressed.y) * 1e-3 + 1e-3);
    // The other way round once the options say so.
    view->OnMapKeyUp(0x42, 0);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_PAN);
    mapViewSettings().upzoomout = 0;
    view->OnMapKeyDown(0x42, 0);
    const double r2 = ratio();
    // The pointer from the first key press still serves, because the key selects the view's one
    // built-in tool. No move is sent this time, so the release position alone has to bring about
    // the zoom.
    tool->mouseDown(kButtonLeft, 0, 200, 150);
    tool->mouseUp(kButtonLeft, 0, 200, 150 + tenth);
    // Divided the other way round from the first drag, since the ratio now halves.
    EXPECT_NEAR(r2 / ratio(), 2.0, 0.05);
    view->OnMapKeyUp(0x42, 0);
    mapViewSettings().upzoomout = 1;
    EXPECT_TRUE(kv::com::sameObject(view->mapControl()->currentTool(), view->builtInTool(ID_PAN)));
}

TEST(ScaleText, FormatsAndParsesWithTheThousandsSwitch)
{
    struct Case {
        double value;
        bool separators;
        const char* text;
    };
    // The separators group the whole part only: 2500.5 becomes 2,500.5.
    for (const Case& c : {Case{25000, true, "1:25,000"}, Case{25000, false, "1:25000"}, Case{2500.5, true, "1:2,500.5"}})
        EXPECT_EQ(FormatScaleText(c.value, c.separators), QString::fromLatin1(c.text)) << c.value;
    // The scale box takes a ratio and not a denominator: 1 / 0.00002 = 50000.
    EXPECT_EQ(ScaleBoxText(0.00002, true), QStringLiteral("1:50,000"));
    EXPECT_EQ(ScaleBoxText(0.00002, false), QStringLiteral("1:50000"));
    // A ratio of 4 would be a denominator of 0.25; the box does not go below 1:1.
    EXPECT_EQ(ScaleBoxText(4, true), QStringLiteral("1:1"));
    struct Parse {
        const char* text;
        double value;
    };
    // Commas, spaces and a leading 1: are optional on input, and text without a usable number
    // gives 0 instead of an error.
    for (const Parse& p : {Parse{"1:25,000", 25000}, Parse{"1: 25 000", 25000}, Parse{"25000", 25000}, Parse{"1:abc", 0},
                           Parse{"<None>", 0}}) {
        EXPECT_DOUBLE_EQ(ParseScaleText(QString::fromLatin1(p.text)), p.value) << p.text;
        EXPECT_EQ(ParseScaleBoxText(QString::fromLatin1(p.text)), int64_t(p.value)) << p.text;
    }
}

TEST_F(ViewFixture, AddDataDialogAddsShapefileAndGeoPackageAndReportsBadFiles)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.shp");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shapefile");
    f.close();
    // A raster without a coordinate system (an ASCII grid, no .prj).
    const QString grid = dir.filePath("grid.asc");
    QFile g(grid);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n");
    g.close();

    // Answers the file dialog in place of a user, with two files picked at once.
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        EXPECT_TRUE(r.multiple);
        return FileDialogResult{true, {sample("world.shp"), sample("nc.gpkg")}, 1};
    });
    ASSERT_TRUE(view->AddLayersFromDialog(nullptr));
    EXPECT_EQ(layerCount(), 2);
    EXPECT_TRUE(UiSeam::messages().empty());
    // Adding layers has to mark the document as changed.
    EXPECT_TRUE(doc->IsModified());

    // Noted after the good files are in, to show later that files which fail do not move the map.
    const WKSEnvelope shown = view->displayTransformation()->visibleBounds();
    UiSeam::setFileResponder([&](const FileDialogRequest&) { return FileDialogResult{true, {broken, grid}, 1}; });
    // Still true although neither file becomes a layer: the result tells that files were chosen,
    // and failures are reported by message.
    ASSERT_TRUE(view->AddLayersFromDialog(nullptr));
    EXPECT_EQ(layerCount(), 2);
    // Both failures share one message, so the checks below look for each of them in the same text.
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    const QString text = UiSeam::messages().front().text;
    EXPECT_TRUE(text.contains(QStringLiteral("broken.shp")));
    EXPECT_TRUE(text.contains(QStringLiteral("coordinate system")));
    const WKSEnvelope still = view->displayTransformation()->visibleBounds();
    EXPECT_DOUBLE_EQ(still.minx, shown.minx);
    EXPECT_DOUBLE_EQ(still.maxy, shown.maxy);

    // A default result stands for a dismissed dialog, and the call then returns false.
    UiSeam::setFileResponder([](const FileDialogRequest&) { return FileDialogResult{}; });
    EXPECT_FALSE(view->AddLayersFromDialog(nullptr));
}

TEST(FileGeodatabaseFolder, RecognisesFoldersAndInnerPaths)
{
    QTemporaryDir dir;
    const QString gdb = dir.filePath("city.gdb");
    QDir().mkpath(gdb);
    // The table file is what makes the folder recognisable; it may be empty, since only the look
    // of the folder is tested here.
    QFile t(gdb + "/a00000001.gdbtable");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    QDir().mkpath(dir.filePath("plain"));
    struct Case {
        QString path;
        bool found;
        QString inner;
    };
    // One or two levels below the folder count as an inner path. A file that really exists inside
    // it does not, nor does a path four levels deep, nor one in a folder without geodatabase
    // files.
    for (const Case& c : {Case{gdb, true, {}}, Case{gdb + "/roads", true, "/roads"},
                          Case{gdb + "/transport/roads", true, "/transport/roads"},
                          Case{gdb + "/a00000001.gdbtable", false, {}}, Case{dir.filePath("plain/x"), false, {}},
                          Case{gdb + "/a/b/c/d", false, {}}}) {
        QString folder, inner;
        EXPECT_EQ(FindFileGeodatabaseFolder(c.path, folder, inner), c.found) << c.path.toStdString();
        // The output strings are compared only on success; nothing is required of them otherwise.
        if (c.found) {
            EXPECT_EQ(folder, gdb);
            EXPECT_EQ(inner, c.inner);
        }
    }
}

TEST_F(ViewFixture, AFileGeodatabaseThatCannotBeReadSaysWhy)
{
    QTemporaryDir dir;
    const QString gdb = dir.filePath("city.gdb");
    {
        kv::engine::ensureGdal();
        // The dataset pointer ends with this block, which closes the geodatabase and writes its
        // files before the table is cut short below.
        kv::engine::GdalDatasetPtr ds = kv::engine::createVectorDataset("OpenFileGDB", gdb.toStdString(), kv::engine::dataFormats());
        ASSERT_TRUE(ds);
        ASSERT_TRUE(ds->CreateLayer("roads", nullptr, wkbPoint, nullptr));
    }
    // The catalog table cut short: the folder is still a file geodatabase by
    // its look, but it cannot be read.
    ASSERT_TRUE(QFile::resize(gdb + "/a00000001.gdbtable", 10));
    QString reason;
    // With a reason string passed in, the cause of the failure comes back to the caller.
    EXPECT_FALSE(view->AddDataFileToMap(nullptr, gdb, false, &reason));
    EXPECT_TRUE(reason.startsWith("city.gdb: ")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("Cannot open")) << reason.toStdString();
    // The folder passes recognition and fails only on opening, so the reason has to name the
    // opening and not deny the format.
    EXPECT_FALSE(reason.contains("not a file geodatabase")) << reason.toStdString();
    EXPECT_EQ(layerCount(), 0);
}

TEST_F(ViewFixture, PrintsTheMapIntoAPdf)
{
    addWorld();
    ASSERT_TRUE(kv::test::AddMarkerAtViewCentre(*view, 24));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // PDF output lets the printing path run without a printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("map.pdf"));
    ASSERT_TRUE(view->printing().PrintToPrinter(printer));
    EXPECT_GT(QFileInfo(dir.filePath("map.pdf")).size(), 1000);
    // The countries in their colour, and the marker at the centre of the map.
    const QColor countries = kv::test::LayerColour(view->GetActiveMap().query<ILayerGroup>()->layer(0).get());
    // The page is rendered at 100 and the same figure goes to the check, which has to agree with
    // it to find the marker at its expected size.
    kv::test::ExpectPrintedMapWithMarker(kv::test::PdfPagePicture(dir.filePath("map.pdf"), 100), 100, countries, 24);
    // Bands: one pass when the page fits in 0x10000000 bytes, else equal bands.
    int bands = 0;
    // At three bytes a pixel a row of 1000 takes 3000 bytes, and 0x10000000 / 3000 gives 89478
    // rows. The page has only 1000, so one band is enough.
    EXPECT_EQ(MapViewPrinting::PrintBandHeight(1000, 1000, &bands), 89478);
    EXPECT_EQ(bands, 1);
    // A row of 10000 takes 30000 bytes, so 8947 rows fit. 20000 rows then need three bands, and
    // 20000 / 3 rounded up is 6667; rounding down would leave the last rows out.
    const int h = MapViewPrinting::PrintBandHeight(10000, 20000, &bands);
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(h, 6667);
}

TEST_F(ViewFixture, DocumentCommandsSaveCloseAndOpen)
{
    // Has to come before the OnCmdMsg calls, which rely on the installed handlers.
    InstallDocumentCommands(*doc);
    addWorld();
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.kvd");
    // Gives the document a file name, so that Save has somewhere to write.
    doc->SetPathName(path);
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE));
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_CLOSE));  // close leaves an empty document
    // Zero layers here means the one counted after opening can only have come from the file.
    EXPECT_EQ(layerCount(), 0);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(layerCount(), 1);
}


TEST_F(ViewFixture, MouseEventsReachAutomationClientsAndAMiddleDragOnlyItsPress)
{
    addWorld();
    std::vector<std::string> heard;
    kv::test::HeardAutomationEvents automation;
    // Button and position are written as text so that the whole sequence can be compared in order;
    // the unnamed argument is left out.
    automation.onMouse = [&](const char* event, int button, int, int x, int y) {
        heard.push_back(std::string(event) + " " + std::to_string(button) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    };
    QWidget* w = view->mapControl()->widget();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // A middle press pans until the release: the rest of the drag is queued first.
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, QPointF(70, 80), QPointF(70, 80), Qt::NoButton, b, Qt::NoModifier));
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(70, 80), QPointF(70, 80), b, Qt::NoButton, Qt::NoModifier));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 60), QPointF(50, 60), b, b, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        // Delivers whatever the press left in the queue, so one button's events cannot run into
        // the next round.
        QCoreApplication::processEvents();
    }
    // The callback captures the local list by reference, so it is dropped once the drags are done.
    automation.onMouse = nullptr;
    // The buttons arrive as 1, 2 and 4. The middle button has no MouseUp because the pan takes the
    // rest of that drag, its release included.
    const std::vector<std::string> expected = {"MouseDown 1 50,60", "MouseUp 1 70,80", "MouseDown 2 50,60",
                                               "MouseUp 2 70,80", "MouseDown 4 50,60"};
    std::vector<std::string> pressesAndReleases;
    for (const std::string& e : heard)
        if (e.rfind("MouseMove", 0) != 0) pressesAndReleases.push_back(e);
    EXPECT_EQ(pressesAndReleases, expected);
}

TEST_F(ViewFixture, APaintOfTheFinishedMapTellsAutomationClients)
{
    int painted = 0;
    kv::test::HeardAutomationEvents automation;
    automation.onEvent = [&](const char* event, IMap*, IMapLayer*) {
        if (std::string(event) == "PaintFinished") ++painted;
    };
    addWorld();
    // The map is already drawn at this point, so the silence checked next is due to the missing
    // first update and not to an unfinished map.
    ASSERT_TRUE(view->mapDrawn());
    // Nothing before the view's first update.
    view->mapControl()->widget()->repaint();
    EXPECT_EQ(painted, 0);
    view->OnInitialUpdate();
    view->mapControl()->drawNow();
    // Read after the drawing, which may cause paints of its own; only the repaint that follows is
    // counted.
    const int before = painted;
    // QWidget::repaint() paints before it returns, so the count can be checked straight away
    // without running the event loop.
    view->mapControl()->widget()->repaint();
    EXPECT_EQ(painted, before + 1);
    // A drawing that has started is not finished: its paints say nothing.
    view->PrepareDraw();
    view->mapControl()->widget()->repaint();
    EXPECT_EQ(painted, before + 1);
}

namespace {
// A line sketch of one part with two vertices in the view's geometry editor.
void sketchALine(IGeometryEditTool& editor)
{
    // The sketch has to be started before vertices can go into it.
    editor.startSketch(2, false, false, nullptr);
    editor.insertVertex(-1, -1, {0, 0, 0, 0});
    editor.insertVertex(-1, -1, {1, 1, 0, 0});
}
}  // namespace

// The view carries one geometry editor for its life; a new document empties
// the sketch it holds.
TEST_F(ViewFixture, TheGeometryEditorIsEmptiedWhenANewDocumentStarts)
{
    // Holding a reference keeps this editor alive, so the later pointer comparison cannot be
    // fooled by a new object at the same address.
    ComPtr<IGeometryEditTool> editor = view->editState().geometryEditTool();
    ASSERT_TRUE(editor);
    sketchALine(*editor);
    ASSERT_EQ(editor->partCount(), 1);
    doc->OnNewDocument();
    // Same object as before: the new document empties the editor and does not replace it, so tools
    // that hold it remain valid.
    EXPECT_EQ(view->editState().geometryEditTool().get(), editor.get());
    EXPECT_EQ(editor->partCount(), 0);
    EXPECT_FALSE(editor->sketchState());
    ::RegisterDocumentClasses();
    // Once the classes are registered, an editor can also be created by class id, apart from the
    // one the view carries.
    EXPECT_TRUE(kv::com::createInstance<IGeometryEditTool>(kv::engine::clsid::GeometryEditTool));
}

// The frame sets the view up again whenever it binds its tools to the shown
// view: a sketch in progress, and snapping the user changed since the view
// was made, stay as they are.
TEST_F(ViewFixture, SettingTheViewUpAgainKeepsTheSketchAndItsSnapping)
{
    ComPtr<IGeometryEditTool> editor = view->editState().geometryEditTool();
    ASSERT_TRUE(editor);
    sketchALine(*editor);
    // Both values are chosen to differ from the current ones: the flag is inverted, and the mask
    // becomes 5 if it was 6 and 6 otherwise. A setup that put the earlier values back would
    // therefore be noticed.
    const bool tips = !editor->snapTips();
    const int32_t mask = editor->sketchSnapMask() == 6 ? 5 : 6;
    editor->setSnapTips(tips);
    editor->setSketchSnapMask(mask);
    // Runs the setup on a view that already has an editor with a sketch in it; the checks below
    // cover the object, its sketch and its two snapping settings.
    view->CompleteViewSetup();
    EXPECT_EQ(view->editState().geometryEditTool().get(), editor.get());
    EXPECT_EQ(editor->partCount(), 1);
    EXPECT_EQ(editor->snapTips(), tips);
    EXPECT_EQ(editor->sketchSnapMask(), mask);
}
