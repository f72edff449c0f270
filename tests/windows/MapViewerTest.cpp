// The map viewer of the shown program: opened from Window > Viewer, its own
// scale with a history to step back and forward through, fixed scales, and
// the current tool lent to it while it is the active window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "app/FrameForDocument.h"
#include "document/CMapFrameData.h"
#include "document/CScaleCombo2.h"
#include "document/IDocumentFrame.h"
#include "document/ScaleText.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/SpatialReferences.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/HeardAutomationEvents.h"
#include "windows/CDlgMapViewer.h"
#include "windows/CDlgMeasure.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Opens one viewer through the frame's own command before each test. The tests then click its
// buttons and call OnActivate themselves (1 in use, 0 not in use), so the results don't hang on
// which window the system makes active.
struct MapViewer : AppTest {
    kv::test::ShownProgram program;
    CDlgMapViewer* viewer = nullptr;

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start());
        addSampleLayer(program.frame, "world.shp");
        // The main map must have its extent before the viewer opens, because the viewer takes its
        // centre from it. These bounds are centred on 0,0 and far narrower than the world layer,
        // so a full extent is a visible change.
        program.view->ZoomToExtent({-40, -20, 40, 20}, false);
        ASSERT_TRUE(program.enabled(ID_WINDOW_VIEWER));
        ASSERT_TRUE(program.frame->router()->execute(ID_WINDOW_VIEWER));
        ASSERT_EQ(program.frame->viewerWindows.count(), 1);
        viewer = qobject_cast<CDlgMapViewer*>(program.frame->viewerWindows.windows().front());
        ASSERT_TRUE(viewer);
    }
    void TearDown() override
    {
        // Adding the layer changed the document. The flag is cleared before the program goes, so
        // that closing finds no unsaved change, and the program goes before the base fixture is
        // taken down.
        program.doc->SetModifiedFlag(false);
        program.app.reset();
        AppTest::TearDown();
    }
    // Runs the button's handler before returning, so the scale can be read at once. A disabled
    // button ignores click(), so a press at either end of the history may be stopped by the button
    // or by its handler.
    void press(int id) { viewer->button(id)->click(); }
    // The scale is a ratio, not a denominator: 1:5,000,000 is 2e-7, and zooming in makes it
    // larger.
    double scale() const { return viewer->scaleValue(); }
    ComPtr<IDisplayTransformation> mainTransformation() const { return program.view->mapControlTransformation(); }
};

// Takes b as the reference: the tolerance is a billionth of its width, for heights too. Bounds 80
// units wide may differ by 8e-8 at each edge.
void expectSameBounds(const WKSEnvelope& a, const WKSEnvelope& b, const char* what)
{
    const double tolerance = (b.maxx - b.minx) * 1e-9;
    EXPECT_NEAR(a.minx, b.minx, tolerance) << what;
    EXPECT_NEAR(a.miny, b.miny, tolerance) << what;
    EXPECT_NEAR(a.maxx, b.maxx, tolerance) << what;
    EXPECT_NEAR(a.maxy, b.maxy, tolerance) << what;
}

}  // namespace

TEST_F(MapViewer, OpensAtTheMainExtentAndEachUseOpensAnotherViewer)
{
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(kv::com::sameObject(viewer->map(), program.view->GetActiveMap()));
    // Centred where the main map is.
    const WKSEnvelope main = program.view->displayTransformation()->visibleBounds(), own = viewer->mapControl()->extent();
    // Only the centres are compared: the viewer and the main map differ in window size, so their
    // edges need not agree.
    EXPECT_NEAR((own.minx + own.maxx) / 2, (main.minx + main.maxx) / 2, 1e-6);
    EXPECT_NEAR((own.miny + own.maxy) / 2, (main.miny + main.maxy) / 2, 1e-6);
    // The box holds the denominator, hence 1 / scale(). The tolerance of 1 leaves room for
    // rounding to a whole number.
    EXPECT_NEAR(viewer->scaleBox()->GetScale(), 1.0 / scale(), 1.0);
    ASSERT_TRUE(program.frame->router()->execute(ID_WINDOW_VIEWER));
    EXPECT_EQ(program.frame->viewerWindows.count(), 2);
    // Closing one takes it out of the frame's list.
    viewer->reject();
    // A deferred deletion normally waits for the event loop. Sending those events here carries it
    // out before the count is read, and the viewer pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(program.frame->viewerWindows.count(), 1);
}

TEST_F(MapViewer, BackAndForwardStepThroughTheScalesAndAZoomDropsTheStepsAhead)
{
    const double start = scale(), mainStart = mainTransformation()->scaleRatio();
    press(IDC_VIEWER_ZOOM_IN);
    press(IDC_VIEWER_ZOOM_IN);
    // Each press doubles the scale, so the history now reads 1, 2, 4 times the start, with the
    // last one current.
    EXPECT_NEAR(scale(), start * 4, start * 1e-6);
    press(IDC_VIEWER_BACK);
    EXPECT_NEAR(scale(), start * 2, start * 1e-6);
    press(IDC_VIEWER_BACK);
    EXPECT_NEAR(scale(), start, start * 1e-6);
    press(IDC_VIEWER_BACK);
    EXPECT_NEAR(scale(), start, start * 1e-6) << "nothing before the first scale";
    press(IDC_VIEWER_FORWARD);
    EXPECT_NEAR(scale(), start * 2, start * 1e-6);
    // Zooming out from there drops the step to 4 times.
    press(IDC_VIEWER_ZOOM_OUT);
    EXPECT_NEAR(scale(), start, start * 1e-6);
    // Back twice and Forward once left the history at 2 in 1, 2, 4. Zooming out cut off the 4 and
    // added 1, giving 1, 2, 1. Had the 4 been kept there would be four entries, and Forward below
    // would reach it.
    EXPECT_EQ(viewer->history().size(), 3);
    press(IDC_VIEWER_FORWARD);
    EXPECT_NEAR(scale(), start, start * 1e-6) << "nothing after the last scale";
    // Going back from the last entry gives 2, which shows that the zoom out was added as a step of
    // its own and did not move back to the first entry.
    press(IDC_VIEWER_BACK);
    EXPECT_NEAR(scale(), start * 2, start * 1e-6);
    // The main map keeps its own scale throughout.
    EXPECT_NEAR(mainTransformation()->scaleRatio(), mainStart, mainStart * 1e-9);
}

TEST_F(MapViewer, ZoomsLandOnTheFixedScalesOfTheActiveFrame)
{
    const double start = scale();
    CMapFrameData* frame = program.view->GetMapFrame(-99);
    // With fixed scales the doubled or halved scale is only a target, and the nearest entry is
    // taken. Zooming in from 1 aims at 2, which is 0.5 from 1.5 and 1 from 3. From 1.5 it aims at
    // 3 exactly.
    frame->FixedScales = {start, start * 1.5, start * 3, start * 6};
    // Twice the scale is nearest to 1.5 times, three times is one.
    press(IDC_VIEWER_ZOOM_IN);
    EXPECT_NEAR(scale(), start * 1.5, start * 1e-6);
    press(IDC_VIEWER_ZOOM_IN);
    EXPECT_NEAR(scale(), start * 3, start * 1e-6);
    press(IDC_VIEWER_ZOOM_OUT);
    EXPECT_NEAR(scale(), start * 1.5, start * 1e-6);
    // Half of 1.5 is 0.75, below the smallest fixed scale, so the nearest entry, 1, is taken.
    press(IDC_VIEWER_ZOOM_OUT);
    EXPECT_NEAR(scale(), start, start * 1e-6);

    // Nearest to the fixed scale chosen last: the next one in, the previous one out.
    frame->FixedScales = {start, start * 2, start * 4};
    viewer->setScaleValue(start * 4);
    press(IDC_VIEWER_ZOOM_OUT);
    EXPECT_NEAR(scale(), start * 2, start * 1e-6);
    // Setting a scale directly does not change which fixed scale counts as chosen last: that is
    // still the 2 from the zoom out above. Without the rule, 1.1 doubled to 2.2 would land on 2
    // again, so the zoom moves on to 4.
    viewer->setScaleValue(start * 1.1);
    press(IDC_VIEWER_ZOOM_IN);
    EXPECT_NEAR(scale(), start * 4, start * 1e-6) << "2.2 is nearest to 2, chosen last";
    // The same rule outwards: 8.2 halved is 4.1, nearest to the 4 just chosen, so the zoom goes
    // one entry further out, to 2.
    viewer->setScaleValue(start * 8.2);
    press(IDC_VIEWER_ZOOM_OUT);
    EXPECT_NEAR(scale(), start * 2, start * 1e-6) << "4.1 is nearest to 4, chosen last";
}

TEST_F(MapViewer, FullExtentShowsTheWholeMapWithAMargin)
{
    press(IDC_VIEWER_ZOOM_IN);
    press(IDC_VIEWER_FULL_EXTENT);
    const WKSEnvelope shown = viewer->mapControl()->extent();
    EXPECT_LE(shown.minx, -180);
    EXPECT_GE(shown.maxx, 180);
    // The opening scale, the zoom in and the full extent: a full extent is a step in the history
    // like any zoom.
    EXPECT_EQ(viewer->history().size(), 3);
}

TEST_F(MapViewer, TheCurrentToolWorksInTheActiveViewerAndReturnsAfterwards)
{
    // Whatever the window system did with the new window: it is not in use.
    viewer->OnActivate(0);
    ASSERT_TRUE(program.frame->router()->execute(ID_PAN));
    const ComPtr<IUnknown> pan = program.view->builtInTool(ID_PAN);
    viewer->OnActivate(1);
    // The tool is moved, not shared: the main map's control gives it up while the viewer's control
    // holds it.
    EXPECT_FALSE(program.view->mapControl()->currentTool());
    EXPECT_TRUE(kv::com::sameObject(viewer->mapControl()->currentTool(), pan));
    EXPECT_EQ(program.view->viewerData(), viewer);
    EXPECT_TRUE(kv::com::sameObject(program.view->GetDisplay(), viewer->mapControl()->display()));
    // The same state again changes nothing.
    viewer->OnActivate(1);
    // The main map has no tool to lend by now, so a repeated handover would leave the viewer
    // without pan.
    EXPECT_TRUE(kv::com::sameObject(viewer->mapControl()->currentTool(), pan));

    // Leaving the viewer undoes the whole loan: the tool, the view's viewer and the display the
    // view works on all go back.
    viewer->OnActivate(0);
    EXPECT_TRUE(kv::com::sameObject(program.view->mapControl()->currentTool(), pan));
    EXPECT_FALSE(viewer->mapControl()->currentTool());
    EXPECT_EQ(program.view->viewerData(), nullptr);
    EXPECT_TRUE(kv::com::sameObject(program.view->GetDisplay(), program.view->mapControl()->display()));
}

TEST_F(MapViewer, ADrawingToolPickedWhileTheViewerIsInUseIsTheMapsToolAfterwards)
{
    viewer->OnActivate(0);
    // The rectangle is the tool lent at activation. Simply returning what was lent would bring it
    // back over the text tool picked later.
    ASSERT_TRUE(program.frame->router()->execute(ID_DRAW_RECTANGLE));
    viewer->OnActivate(1);
    // The Draw toolbar is used while the viewer has the map.
    ASSERT_TRUE(program.frame->router()->execute(ID_DRAW_TEXT));
    viewer->OnActivate(0);
    // The remembered id and the tool in the main map's control must agree, so both are checked.
    EXPECT_EQ(mapViewSettings().currentToolId, ID_DRAW_TEXT);
    EXPECT_TRUE(kv::com::sameObject(program.view->mapControl()->currentTool(), program.frame->drawingTool(ID_DRAW_TEXT)))
        << "the text tool, not the rectangle the viewer handed back";
    EXPECT_FALSE(viewer->mapControl()->currentTool());
}

TEST_F(MapViewer, ALineMeasuredInTheViewerShowsInTheMeasureWindow)
{
    viewer->OnActivate(0);
    ASSERT_TRUE(program.frame->router()->execute(ID_LINE_MEASUREMENT));
    viewer->OnActivate(1);
    QWidget* map = viewer->mapControl()->widget();
    // Builds the events as Qt would: a move names no button as its cause, and the held buttons are
    // empty after a release. sendEvent delivers at once, so the tool has handled each event when
    // the call returns.
    auto send = [map](QEvent::Type type, QPoint at) {
        const bool move = type == QEvent::MouseMove;
        QMouseEvent e(type, QPointF(at), map->mapToGlobal(QPointF(at)), move ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(map, &e);
    };
    // Two clicks 100 pixels apart make one segment, and the double click at the second point ends
    // the line.
    for (QPoint p : {QPoint(20, 20), QPoint(120, 20)}) {
        send(QEvent::MouseButtonPress, p);
        send(QEvent::MouseButtonRelease, p);
    }
    send(QEvent::MouseButtonDblClick, {120, 20});
    CDlgMeasure* measure = CDlgMeasure::Find(program.view);
    ASSERT_TRUE(measure);
    // The lengths depend on the viewer's size and scale, so only the labels are checked.
    EXPECT_TRUE(measure->resultText().startsWith(QStringLiteral("Segment: "))) << measure->resultText().toStdString();
    EXPECT_TRUE(measure->resultText().contains(QStringLiteral("Length: "))) << measure->resultText().toStdString();
    viewer->OnActivate(0);
}

TEST_F(MapViewer, TheViewerAndTheMainMapEachZoomOnlyThemselves)
{
    // If both maps shared one transformation, every zoom would move both. The bounds are compared
    // below, and this checks the objects themselves.
    ComPtr<IDisplayTransformation> own = viewer->mapControl()->display()->transformation();
    ASSERT_FALSE(kv::com::sameObject(own, mainTransformation()));
    const WKSEnvelope mainBounds = mainTransformation()->visibleBounds();
    const double mainScale = mainTransformation()->scaleRatio();
    // In use, as while the user clicks its buttons: the view works on the viewer.
    viewer->OnActivate(0);
    // Going out of use first makes this a real change of state, as activating a viewer already in
    // use does nothing.
    viewer->OnActivate(1);
    ASSERT_TRUE(kv::com::sameObject(program.view->displayTransformation(), own));
    press(IDC_VIEWER_ZOOM_IN);
    press(IDC_VIEWER_ZOOM_IN);
    press(IDC_VIEWER_FULL_EXTENT);
    press(IDC_VIEWER_BACK);
    viewer->scaleBox()->setEditText(QStringLiteral("1:5,000,000"));
    // QLineEdit emits textEdited only for a user's typing, not for setEditText, so the signal is
    // sent by hand to make the box apply the text.
    Q_EMIT viewer->scaleBox()->lineEdit()->textEdited(viewer->scaleBox()->currentText());
    EXPECT_NEAR(scale(), 1.0 / 5e6, 1e-15);
    expectSameBounds(mainTransformation()->visibleBounds(), mainBounds, "the viewer's zooms");
    EXPECT_NEAR(mainTransformation()->scaleRatio(), mainScale, mainScale * 1e-9);
    // The frame's Map Scale box goes on showing the main map's scale.
    program.updated(ID_MAP_SCALE);
    EXPECT_NEAR(double(ParseScaleBoxText(program.frame->mapScaleBox()->currentText())), 1.0 / mainScale, 1.0);

    // The wheel over the main map while the viewer is in use zooms the main
    // map from where it is, and leaves the viewer alone.
    const WKSEnvelope viewerBounds = viewer->mapControl()->extent();
    const QRect mainFrame = mainTransformation()->deviceFrame();
    program.view->OnMouseWheel(120, false, mainFrame.center());
    // The wheel zoom is committed before the scale is read, so that the finished result is
    // measured.
    program.view->CommitWheelZoom();
    const double ratio = mainTransformation()->scaleRatio() / mainScale;
    // Accepts either wheel direction: a ratio of 1.25 and one of 0.8 both give 1.25.
    EXPECT_NEAR(std::max(ratio, 1.0 / ratio), 1.25, 1e-6);
    const WKSEnvelope zoomed = mainTransformation()->visibleBounds();
    // The wheel was turned at the middle of the frame, so the centre should stay put. One percent
    // of the width allows for the pointer lying on a whole pixel.
    EXPECT_NEAR((zoomed.minx + zoomed.maxx) / 2, (mainBounds.minx + mainBounds.maxx) / 2, (mainBounds.maxx - mainBounds.minx) * 0.01);
    EXPECT_NEAR((zoomed.miny + zoomed.maxy) / 2, (mainBounds.miny + mainBounds.maxy) / 2, (mainBounds.maxy - mainBounds.miny) * 0.01);
    expectSameBounds(viewer->mapControl()->extent(), viewerBounds, "the main map's wheel");

    // The main map's own zooms leave the viewer where it is.
    viewer->OnActivate(0);
    const double before = mainTransformation()->scaleRatio();
    ASSERT_TRUE(program.frame->router()->execute(ID_FIXED_ZOOM_IN));
    EXPECT_GT(mainTransformation()->scaleRatio(), before * 1.1);
    ASSERT_TRUE(program.frame->router()->execute(ID_FULL_EXTENT));
    // Lets queued work run first, so that a late effect on the viewer would show in the
    // comparison.
    QCoreApplication::processEvents();
    expectSameBounds(viewer->mapControl()->extent(), viewerBounds, "the main map's zooms");
    EXPECT_FALSE(kv::com::sameObject(viewer->mapControl()->display()->transformation(), mainTransformation()));
}

TEST_F(MapViewer, TheMapViewHandlesTheMouseOfTheViewerInUseOnTheViewersMap)
{
    QWidget* map = viewer->mapControl()->widget();
    auto send = [map](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent e(type, QPointF(at), map->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &e);
    };
    // The frame's own, but the map's menu is only watched: where and which.
    struct MenuWatchingFrame : kv::app::FrameForDocument {
        QPoint at;
        int menu = 0;
        // Records the call and opens nothing, so the test never waits for a menu choice. An id of
        // 0 means that no menu was asked for.
        void showMapContextMenu(const QPoint& global, int id) override
        {
            at = global;
            menu = id;
        }
    } frame;
    frame.setFrame(program.frame);
    kv::framework::ScopedInterface<IDocumentFrame> watching(documentFrameSlot(), frame);
    const QPoint& menuAt = frame.at;
    const int& menu = frame.menu;
    std::vector<std::string> heard;
    kv::test::HeardAutomationEvents automation;
    automation.onMouse = [&](const char* event, int button, int, int x, int y) {
        heard.push_back(std::string(event) + " " + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    const WKSEnvelope mainBounds = mainTransformation()->visibleBounds();

    // Not in use: the viewer's clicks are not the map view's.
    viewer->OnActivate(0);
    send(QEvent::MouseButtonPress, {60, 50}, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {60, 50}, Qt::RightButton);
    EXPECT_EQ(menu, 0);
    EXPECT_TRUE(heard.empty());

    // In use: a right click opens the map's menu where it was made, and its
    // Zoom In acts on the viewer at the click.
    viewer->OnActivate(1);
    auto own = viewer->mapControl()->display()->transformation();
    // Read before the zoom: afterwards the same pixel lies over another map point.
    const WKSPoint clicked = own->deviceToMap(60, 50);
    const double before = scale();
    send(QEvent::MouseButtonPress, {60, 50}, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {60, 50}, Qt::RightButton);
    EXPECT_EQ(menu, int(IDR_MAP_POPUP));
    EXPECT_EQ(menuAt, map->mapToGlobal(QPoint(60, 50)));
    ASSERT_TRUE(program.frame->router()->execute(ID_MAP_FIXED_ZOOM_IN));
    // The menu's zoom is by 1.25, where the viewer's own button doubles the scale.
    EXPECT_NEAR(scale(), before * 1.25, before * 1e-6);
    EXPECT_NEAR(own->centre().x, clicked.x, 1e-6);
    EXPECT_NEAR(own->centre().y, clicked.y, 1e-6);

    // The menu's Full Extent, Previous and Next Extent are the viewer's too.
    // (The viewer's history holds its opening scale so far.)
    EXPECT_FALSE(program.enabled(ID_PREVIOUS_EXTENT));
    ASSERT_TRUE(program.frame->router()->execute(ID_FULL_EXTENT));
    EXPECT_LE(viewer->mapControl()->extent().minx, -180);
    const double full = scale();
    EXPECT_FALSE(program.enabled(ID_NEXT_EXTENT));
    ASSERT_TRUE(program.frame->router()->execute(ID_PREVIOUS_EXTENT));
    // The scale went from before to 1.25 times before and then to full, yet Previous returns to
    // before itself: the menu's zoom in left no step of its own in the history.
    EXPECT_NEAR(scale(), before, before * 1e-6);
    ASSERT_TRUE(program.frame->router()->execute(ID_NEXT_EXTENT));
    EXPECT_NEAR(scale(), full, full * 1e-6);

    // A middle click centres the viewer on the point.
    const WKSPoint middle = own->deviceToMap(30, 40);
    // The release is queued before the press is sent, so that a handler which waits for it in an
    // event loop of its own will find it. Otherwise processEvents below delivers it. The queue
    // owns a posted event, so it must come from new.
    QCoreApplication::postEvent(map, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(30, 40), map->mapToGlobal(QPointF(30, 40)),
                                                     Qt::MiddleButton, Qt::NoButton, Qt::NoModifier));
    send(QEvent::MouseButtonPress, {30, 40}, Qt::MiddleButton);
    QCoreApplication::processEvents();
    EXPECT_NEAR(own->centre().x, middle.x, 1e-6);
    EXPECT_NEAR(own->centre().y, middle.y, 1e-6);

    // Automation clients hear of the viewer's mouse as of the map's.
    heard.clear();
    send(QEvent::MouseMove, {70, 80}, Qt::NoButton);
    send(QEvent::MouseButtonPress, {70, 80}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {70, 80}, Qt::LeftButton);
    // Each entry is the event, the button and the position in the viewer's pixels. A move carries
    // button 0, and the release still names the left button, 1.
    EXPECT_EQ(heard, (std::vector<std::string>{"MouseMove 0 70,80", "MouseDown 1 70,80", "MouseUp 1 70,80"}));

    automation.onMouse = nullptr;
    viewer->OnActivate(0);
    expectSameBounds(mainTransformation()->visibleBounds(), mainBounds, "the viewer's mouse");
}

TEST_F(MapViewer, ANewViewerLooksLikeTheMainMap)
{
    ComPtr<IMapCtrl> main = program.view->mapControl();
    main->setBackColor(0x336699);
    main->display()->setBackgroundColor(0x336699);
    // Turned to the opposite of its present value, so a viewer that kept a fixed default could not
    // match by chance. All these settings come before the second viewer opens, as it takes them
    // over at that moment.
    main->setAntialiasing(!main->antialiasing());
    mainTransformation()->setRotation(30);
    auto reference = mainTransformation().query<IReferenceScale>();
    ASSERT_TRUE(reference);
    reference->setReferenceScale(1.0 / 2e6);
    ASSERT_TRUE(program.frame->router()->execute(ID_WINDOW_VIEWER));
    auto* second = qobject_cast<CDlgMapViewer*>(program.frame->viewerWindows.windows().back());
    // The newest window is last in the list. It must not be the fixture's viewer, which was opened
    // before these settings were made.
    ASSERT_TRUE(second && second != viewer);
    ComPtr<IMapCtrl> own = second->mapControl();
    EXPECT_EQ(own->backColor(), 0x336699u);
    EXPECT_EQ(own->display()->backgroundColor(), 0x336699u);
    EXPECT_EQ(own->antialiasing(), main->antialiasing());
    auto t = own->display()->transformation();
    EXPECT_DOUBLE_EQ(t->rotation(), 30.0);
    EXPECT_DOUBLE_EQ(t.query<IReferenceScale>()->referenceScale(), 1.0 / 2e6);
    // Its own transformation still: turning it leaves the main map as it was.
    t->setRotation(0);
    EXPECT_DOUBLE_EQ(mainTransformation()->rotation(), 30.0);
}
