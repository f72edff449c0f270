// Editing the page's elements with Select Graphics: selecting, moving and
// resizing with the mouse, nudging with the keys, the arrange commands and
// delete, each one step of the page's undo record, and the page kept as left
// when the document is saved and reopened.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cmath>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <functional>
#include <limits>

#include "app/CMainFrame.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "document/EventSink.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/display/Display.h"
#include "layout/LayoutPageSetup.h"
#include "layout/PrintLayoutPage.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::test::LayoutProgram;
using kv::test::savedPath;
using namespace kv::ids;

namespace {

// Edits the default page's map frame and title by mouse, keys and commands, then compares their
// boxes, the selection and the number of undo steps. SetUp paints the page, looks up the two
// elements and makes Select Graphics current last, so that mouse input in the tests selects and
// drags. Gestures are given in pixels and expected results in page millimetres, with y turned
// round because it grows upwards on the page. The two element pointers belong to the page as first
// made: after a document is reopened, its elements have to be looked up again. Selection and layer
// are asked from the view at each use for the same reason.
struct PageEdit : LayoutProgram {
    ComPtr<IMapElement> frame;
    ComPtr<IMapElement> title;

    void SetUp() override
    {
        LayoutProgram::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked before the layout is used.
        if (HasFatalFailure()) return;
        paintPage();
        frame = pageElementOf<IMapFrameElement>();
        title = pageElementOf<ITextElement>();
        ASSERT_TRUE(frame && title) << "the default page has a map frame and a title";
        ASSERT_TRUE(run(ID_DRAW_SELECT_GRAPHICS));
    }
    // Passes the point as a rectangle of no size and takes its top left corner, which is the pixel
    // of the point. The result is rounded to whole pixels, so it need not map back to exactly x
    // and y.
    QPoint deviceAt(double x, double y) const
    {
        const QRect r = layout->PageToDeviceRect({x, y, x, y, 0});
        return r.topLeft();
    }
    // The middle of the bounds, where a click meets the element: a box from (10, 20) to (30, 60)
    // gives (20, 40).
    QPoint centreOf(IMapElement* e) const
    {
        const WKSEnvelope b = e->bounds();
        return deviceAt((b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2);
    }
    // The modifiers go with the press and the release; the two moves between are sent without
    // them.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(layout, Qt::LeftButton, mods, from);
        QTest::mouseMove(layout, (from + to) / 2);
        QTest::mouseMove(layout, to);
        QTest::mouseRelease(layout, Qt::LeftButton, mods, to);
    }
    ComPtr<IElementSelection> selection() { return layout->graphicsLayer().query<IElementSelection>(); }
    // The page's border (a rectangle) copied, and the map view shown.
    void copyBorderAndShowTheMap()
    {
        ComPtr<IMapElement> border;
        // Stops at the first rectangle in drawing order, which on the default page is the border.
        for (int32_t i = 0; i < layout->graphicsLayer()->count() && !border; ++i)
            if (auto e = layout->graphicsLayer()->element(i); e.query<IRectangleElement>()) border = e;
        // Returns from this helper only, so callers check HasFatalFailure before they go on.
        ASSERT_TRUE(border);
        selection()->clearSelection();
        selection()->select(border.get());
        // Copy has to run before the view changes, while the command still works on the page's
        // selection.
        ASSERT_TRUE(run(ID_EDIT_COPY));
        program.frame->OnMapView();
        QCoreApplication::processEvents();
    }
};

void expectSameBox(const WKSEnvelope& a, const WKSEnvelope& b, double tolerance, const char* what)
{
    EXPECT_NEAR(a.minx, b.minx, tolerance) << what;
    EXPECT_NEAR(a.miny, b.miny, tolerance) << what;
    EXPECT_NEAR(a.maxx, b.maxx, tolerance) << what;
    EXPECT_NEAR(a.maxy, b.maxy, tolerance) << what;
}

}  // namespace

TEST(PageDrag, HandlesResizeFromTheOppositeSide)
{
    // 20 wide and 40 high. The handles count clockwise from the top left. With handle 0 moved by
    // (-2, 4), the left side goes from 10 to 8 and the top from 60 to 64, while the right side at
    // 30 and the bottom at 20 stay.
    const WKSEnvelope start{10, 20, 30, 60};
    struct Case {
        int handle;
        double dx, dy;
        WKSEnvelope expected;
    };
    const Case cases[] = {
        {kHitBody, 5, -3, {15, 17, 35, 57}},
        {kHitHandle + 0, -2, 4, {8, 20, 30, 64}},   // top-left
        {kHitHandle + 1, 9, 4, {10, 20, 30, 64}},   // top middle: height only
        {kHitHandle + 3, 5, 9, {10, 20, 35, 60}},   // right middle: width only
        {kHitHandle + 4, 5, -5, {10, 15, 35, 60}},  // bottom-right
        {kHitHandle + 7, 50, 0, {29.5, 20, 30, 60}},  // past the opposite side: stops short of it
    };
    for (const Case& c : cases) {
        // The transform is worked out from the start box and the drag alone, without a view, which
        // is why this test needs no fixture. Handle 7 dragged by 50 would put the left side at 60,
        // past the right one at 30; it stops at 29.5, so the box keeps a width of 0.5 and is not
        // turned over.
        const QTransform t = CLayoutView::DragTransform(start, c.handle, c.dx, c.dy);
        // Qt calls the smaller y the top, while the page has it at the bottom. So r.top() holds
        // miny here and is compared with it.
        const QRectF r = t.mapRect(QRectF(QPointF(start.minx, start.miny), QPointF(start.maxx, start.maxy)));
        expectSameBox({r.left(), r.top(), r.right(), r.bottom()}, c.expected, 1e-9, std::to_string(c.handle).c_str());
    }
}

TEST_F(PageEdit, TheMouseMovesAndResizesElementsAndUndoTakesEachBack)
{
    const WKSEnvelope frameStart = frame->bounds(), titleStart = title->bounds();
    // A click selects the frame; a drag from it moves it.
    QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(frame.get()));
    ASSERT_EQ(selection()->selectedCount(), 1);
    EXPECT_TRUE(selection()->isSelected(frame.get()));
    const QPoint from = centreOf(frame.get());
    drag(from, from + QPoint(40, 30));
    // 30 pixels down in the view lower the page's y, hence the minus sign.
    const double dx = layout->DeviceToPageDistance(40), dy = -layout->DeviceToPageDistance(30);
    expectSameBox(frame->bounds(), {frameStart.minx + dx, frameStart.miny + dy, frameStart.maxx + dx, frameStart.maxy + dy},
                  1e-6, "moved frame");
    // The click that selected the frame left no step; the drag made one.
    EXPECT_EQ(layout->undoRecord().stepCount(), 1);

    // The bottom-right handle widens and lowers it.
    const WKSEnvelope moved = frame->bounds();
    // The handle sits at maxx and miny. Going 20 pixels right and 10 down moves the right and
    // bottom sides, and the left and top sides stay where they were.
    drag(deviceAt(moved.maxx, moved.miny), deviceAt(moved.maxx, moved.miny) + QPoint(20, 10));
    expectSameBox(frame->bounds(),
                  {moved.minx, moved.miny - layout->DeviceToPageDistance(10), moved.maxx + layout->DeviceToPageDistance(20),
                   moved.maxy},
                  1e-6, "resized frame");

    // The title, selected by a click on it, moves on its own.
    QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(title.get()));
    EXPECT_TRUE(selection()->isSelected(title.get()));
    EXPECT_FALSE(selection()->isSelected(frame.get()));
    drag(centreOf(title.get()), centreOf(title.get()) + QPoint(-25, 0));
    EXPECT_NEAR(title->bounds().minx, titleStart.minx - layout->DeviceToPageDistance(25), 1e-6);
    // Three drags, three steps; the selecting click between them added none.
    EXPECT_EQ(layout->undoRecord().stepCount(), 3);

    // Ctrl+Z goes to the page: one step at a time.
    ASSERT_TRUE(enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(ID_EDIT_REDO));
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    expectSameBox(title->bounds(), titleStart, 1e-9, "title back");
    // Undoing the title's move must not touch the frame, whose resize is the step before it.
    expectSameBox(frame->bounds(), {moved.minx, moved.miny - layout->DeviceToPageDistance(10),
                                    moved.maxx + layout->DeviceToPageDistance(20), moved.maxy},
                  1e-6, "frame still resized");
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    // The second and third undo take back the resize and then the move, which empties the record.
    expectSameBox(frame->bounds(), frameStart, 1e-9, "frame back");
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    // The frame still shows the document's map.
    EXPECT_EQ(frame.query<IMapFrameElement>()->map().query<IUnknown>().get(),
              program.view->GetActiveMap().query<IUnknown>().get());
    ASSERT_TRUE(run(ID_EDIT_REDO));
    // A single redo goes as far as the first move, so the frame has its moved box and not yet the
    // resized one.
    expectSameBox(frame->bounds(), moved, 1e-9, "moved again");
}

TEST_F(PageEdit, AClickOrAnEmptyDragChangesNothingToUndo)
{
    QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(frame.get()));
    // Press and release one pixel apart: too little to count as a move, so that an unsteady click
    // does not shift the element.
    drag(centreOf(frame.get()), centreOf(frame.get()) + QPoint(1, 0));
    EXPECT_EQ(layout->undoRecord().stepCount(), 0);
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
}

TEST_F(PageEdit, ABoxSelectsTheElementsItCoversAndShiftClickTogglesOne)
{
    const WKSEnvelope f = frame->bounds(), t = title->bounds();
    // Above the page's border rectangle, which the box does not cover whole.
    const WKSEnvelope border = pageElementOf<IRectangleElement>()->bounds();
    // Starts 2 mm outside the frame, the title and the border. A press on any of them would take
    // hold of that element instead of opening a selection box.
    const QPoint a = deviceAt(std::min(f.minx, t.minx) - 2, std::max({f.maxy, t.maxy, border.maxy}) + 2);
    const QPoint b = deviceAt(std::max(f.maxx, t.maxx) + 2, std::min(f.miny, t.miny) - 2);
    // From an empty spot of the page.
    QTest::mouseClick(layout, Qt::LeftButton, {}, a);
    // The click on the empty spot must leave nothing selected, otherwise the checks after the drag
    // would not show that the box did the selecting.
    ASSERT_EQ(selection()->selectedCount(), 0);
    drag(a, b);
    EXPECT_TRUE(selection()->isSelected(frame.get()));
    EXPECT_TRUE(selection()->isSelected(title.get()));
    // Shift with a click on a selected element takes it out and leaves the rest of the selection,
    // here the frame.
    QTest::mouseClick(layout, Qt::LeftButton, Qt::ShiftModifier, centreOf(title.get()));
    EXPECT_FALSE(selection()->isSelected(title.get()));
    EXPECT_TRUE(selection()->isSelected(frame.get()));
}

TEST_F(PageEdit, ArrangeCommandsWorkOnThePageAndUndoAsOneStep)
{
    selection()->select(frame.get());
    selection()->select(title.get());
    const WKSEnvelope frameStart = frame->bounds(), titleStart = title->bounds();
    ASSERT_TRUE(enabled(ID_ALIGN_LEFT));
    ASSERT_TRUE(run(ID_ALIGN_LEFT));
    // Compares the two left sides with each other, so it does not matter which element the
    // alignment took as its guide.
    EXPECT_NEAR(frame->bounds().minx, title->bounds().minx, 1e-9);
    EXPECT_EQ(layout->undoRecord().stepCount(), 1);
    ASSERT_TRUE(run(ID_ARRANGE_GROUP));
    // The group takes the place of its two members in the selection.
    ASSERT_EQ(selection()->selectedCount(), 1);
    EXPECT_TRUE(selection()->selected(0).query<IMapGroupElement>());
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    // indexOf gives -1 for an element the layer does not hold, so zero or more means that both are
    // again elements of the page in their own right.
    EXPECT_GE(layout->graphicsLayer()->indexOf(frame.get()), 0) << "ungrouped again";
    EXPECT_GE(layout->graphicsLayer()->indexOf(title.get()), 0);
    // Grouping and aligning are separate steps: the first undo took back the group, and this one
    // the alignment.
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    expectSameBox(frame->bounds(), frameStart, 1e-9, "frame");
    expectSameBox(title->bounds(), titleStart, 1e-9, "title");
}

TEST_F(PageEdit, DeleteTakesGraphicsButNeverTheMapFrame)
{
    const int32_t count = layout->graphicsLayer()->count();
    // The index is the place in the drawing order. It is kept to show that undo puts the title
    // back there and not on top of everything.
    const int32_t at = layout->graphicsLayer()->indexOf(title.get());
    selection()->select(frame.get());
    EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "a map frame leaves the page only with its map";
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The key event goes straight to the view, past the disabled command, so the view has to
    // refuse to delete the frame as well.
    QCoreApplication::sendEvent(layout, &del);
    EXPECT_EQ(layout->graphicsLayer()->count(), count);

    selection()->clearSelection();
    selection()->select(title.get());
    ASSERT_TRUE(enabled(ID_EDIT_CLEAR));
    ASSERT_TRUE(run(ID_EDIT_CLEAR));
    EXPECT_EQ(layout->graphicsLayer()->indexOf(title.get()), -1);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(layout->graphicsLayer()->indexOf(title.get()), at) << "back at its place in the drawing order";
}

TEST_F(PageEdit, ArrowKeysNudgeTheSelectionByAPixel)
{
    selection()->select(title.get());
    const double x = title->bounds().minx;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The nudge is one pixel of the view expressed in millimetres, so its length on the page
    // follows the scale at which the page is shown.
    QCoreApplication::sendEvent(layout, &right);
    EXPECT_NEAR(title->bounds().minx, x + layout->DeviceToPageDistance(1), 1e-9);
    EXPECT_EQ(layout->undoRecord().stepCount(), 1);
}

TEST_F(PageEdit, TheStatusBarShowsThePagePositionInThePageUnit)
{
    // The page setup is shared by the whole program. The test changes its unit twice and puts the
    // defaults back at the end, so that later tests do not inherit centimetres.
    kv::layout::layoutPageSetup().Unit = 2;
    program.frame->OnLayoutView();
    const QPoint at = deviceAt(50, 100);
    // The page point under the pixel.
    const QPointF p = layout->DeviceToPagePoint(QPointF(at));
    // The position is in millimetres and is divided for the unit: x = 50.12 with divisor 10 is
    // written as 5.01 Centimeters. The expected text is built from the point under the pixel,
    // since rounding to a pixel moves it slightly off (50, 100).
    auto expected = [&](double divisor, const char* unit) {
        return QStringLiteral("Paper: %1 %3, %2 %3")
            .arg(QString::number(p.x() / divisor, 'f', 2), QString::number(p.y() / divisor, 'f', 2), QLatin1String(unit));
    };
    QTest::mouseMove(layout, at);
    const QString text = program.frame->statusPane(2)->text();
    EXPECT_TRUE(text.contains(expected(1, "Millimeters"))) << text.toStdString();
    EXPECT_NEAR(p.x(), 50, 1) << "the pixel of the page point";
    kv::layout::layoutPageSetup().Unit = 1;
    // Moves away and back, because the text is made anew on a mouse move and the pointer already
    // stands at this pixel.
    QTest::mouseMove(layout, at + QPoint(1, 0));
    QTest::mouseMove(layout, at);
    EXPECT_TRUE(program.frame->statusPane(2)->text().contains(expected(10, "Centimeters")))
        << program.frame->statusPane(2)->text().toStdString();
    kv::layout::layoutPageSetup() = {};
}

TEST_F(PageEdit, MovedElementsReopenWhereTheyWereLeft)
{
    QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(frame.get()));
    drag(centreOf(frame.get()), centreOf(frame.get()) + QPoint(30, 20));
    QTest::mouseClick(layout, Qt::LeftButton, {}, centreOf(title.get()));
    drag(centreOf(title.get()), centreOf(title.get()) + QPoint(0, 15));
    // Taken after both drags, so these are the places the file must bring back.
    const WKSEnvelope frameBox = frame->bounds();
    const WKSPoint anchor = title.query<ITextElement>()->anchor();
    const QString path = savedPath("edited-page.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    paintPage();
    EXPECT_FALSE(layout->undoRecord().CanUndo()) << "a reopened page starts a new record";
    // The frame and title members still point to elements from before the document was opened, so
    // the new layer is searched for elements of the same kinds.
    auto layer = layout->graphicsLayer();
    bool sawFrame = false, sawTitle = false;
    for (int32_t i = 0; i < layer->count(); ++i) {
        auto e = layer->element(i);
        if (e.query<IMapFrameElement>()) {
            sawFrame = true;
            expectSameBox(e->bounds(), frameBox, 1e-6, "frame");
        }
        if (auto t = e.query<ITextElement>()) {
            sawTitle = true;
            EXPECT_NEAR(t->anchor().x, anchor.x, 1e-6);
            EXPECT_NEAR(t->anchor().y, anchor.y, 1e-6);
        }
    }
    // Without these flags the test would pass on a page that lost both elements, as the loop would
    // then compare nothing.
    EXPECT_TRUE(sawFrame && sawTitle);
}

TEST_F(PageEdit, PastedElementsLieFifteenPixelsOffAndArePastedInOneStep)
{
    selection()->select(frame.get());
    EXPECT_FALSE(enabled(ID_EDIT_COPY)) << "a map frame is never copied";
    EXPECT_FALSE(enabled(ID_EDIT_CUT));
    selection()->clearSelection();
    selection()->select(title.get());
    ASSERT_TRUE(enabled(ID_EDIT_COPY));
    ASSERT_TRUE(run(ID_EDIT_COPY));
    ASSERT_TRUE(enabled(ID_EDIT_PASTE));
    const int32_t count = layout->graphicsLayer()->count();
    const WKSPoint anchor = title.query<ITextElement>()->anchor();
    // The offset is fixed in pixels, so its size in millimetres depends on the present scale of
    // the page.
    const double o = layout->DeviceToPageDistance(15);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(run(ID_EDIT_PASTE));
        ASSERT_EQ(layout->graphicsLayer()->count(), count + 1 + round);
        // The element pasted in each round is appended: index count in the first, count + 1 in the
        // second. Both are measured from the original's anchor, so the second also lies one offset
        // away and not two.
        auto pasted = layout->graphicsLayer()->element(count + round);
        ASSERT_TRUE(selection()->isSelected(pasted.get()));
        auto text = pasted.query<ITextElement>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), title.query<ITextElement>()->text());
        // Every paste lands at the same place: right of and above the copy.
        EXPECT_NEAR(text->anchor().x, anchor.x + o, 1e-6);
        EXPECT_NEAR(text->anchor().y, anchor.y + o, 1e-6);
    }
    // Takes back the second paste alone; the element from the first one stays.
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(layout->graphicsLayer()->count(), count + 1);
}

TEST_F(PageEdit, APasteOfManyAndItsUndoAndRedoTellTheLayersSinksOnceEach)
{
    // The sinks (style controls, the map-frame follower) read the whole
    // selection on each event: one event per element made a paste of
    // thousands take minutes.
    constexpr int n = 400;
    selection()->clearSelection();
    for (int i = 0; i < n; ++i) {
        auto marker = kv::com::createInstance<IMarkerElement>(kv::engine::CLSID_MarkerElement);
        // The markers stand in a row from x = 1 to x = 4.99, 0.01 mm apart, so no two share a
        // place.
        marker->setPosition(1 + 0.01 * i, 2);
        auto e = marker.query<IMapElement>();
        e->setFlags(kElementInPageUnits);
        // Added directly to the layer and not by a command; the commands under test begin with the
        // copy.
        layout->graphicsLayer()->add(e.get());
        selection()->select(e.get());
    }
    ASSERT_TRUE(run(ID_EDIT_COPY));
    const int32_t count = layout->graphicsLayer()->count();
    int selectionEvents = 0, editEvents = 0;
    // Counts events in two groups: changes of the selection, and whatever else the layer reports.
    auto sink = kv::com::make<EventSink<_IGraphicsLayerEditTaskEvents>>([&](DISPID id, DISPPARAMS*) {
        ++(id == kDispIdElementSelectionChanged ? selectionEvents : editEvents);
    });
    // Listens from here on, so the hundreds of additions and selections above are not counted.
    ASSERT_TRUE(sink->advise(layout->graphicsLayer().get()));
    struct Step {
        int command;
        int32_t count;
    };
    for (const Step& step : {Step{ID_EDIT_PASTE, count + n}, Step{ID_EDIT_UNDO, count}, Step{ID_EDIT_REDO, count + n}}) {
        selectionEvents = editEvents = 0;
        ASSERT_TRUE(run(step.command)) << step.command;
        EXPECT_EQ(layout->graphicsLayer()->count(), step.count) << step.command;
        // Holds after the undo too. The pasted markers are gone then, so the selected ones must be
        // elements that were there before the paste.
        EXPECT_EQ(selection()->selectedCount(), n) << step.command;
        EXPECT_EQ(selectionEvents, 1) << step.command;
        // One at most, as a step may also report nothing but the change of selection. The bound
        // fails as soon as there is an event for each element.
        EXPECT_LE(editEvents, 1) << step.command;
    }
    // The sink writes to counters that live on this function's stack, so it must be unhooked
    // before they go.
    sink->unadvise();
}

TEST_F(PageEdit, AnElementCopiedOnThePageCoversTheSamePixelsOnTheMap)
{
    copyBorderAndShowTheMap();
    if (HasFatalFailure()) return;
    ComPtr<IMapElement> border;
    for (int32_t i = 0; i < layout->graphicsLayer()->count() && !border; ++i)
        if (auto e = layout->graphicsLayer()->element(i); e.query<IRectangleElement>()) border = e;
    ASSERT_TRUE(border);
    const WKSEnvelope page = border->bounds();
    // The page rectangle is given as left, top, right, bottom, so maxy comes before miny.
    // Normalizing keeps width and height positive whichever way y runs.
    const QRect device = layout->PageToDeviceRect(CKvVovRect{page.minx, page.maxy, page.maxx, page.miny, 0}).normalized();
    ASSERT_GT(device.width(), 10);
    auto mapGraphics = MapGraphicsLayer(program.view->GetActiveMap().get());
    ASSERT_TRUE(mapGraphics);
    ASSERT_TRUE(run(ID_EDIT_PASTE));
    auto pasted = mapGraphics->element(mapGraphics->count() - 1);
    const WKSEnvelope b = pasted->bounds();
    auto t = program.view->displayTransformation();
    // The map's y grows upwards as well, so the top left pixel comes from minx and maxy.
    const QPointF topLeft = t->mapToDevice(b.minx, b.maxy), bottomRight = t->mapToDevice(b.maxx, b.miny);
    // One pixel of tolerance covers the rounding to whole pixels, and also QRect's right and
    // bottom, which are left + width - 1 and top + height - 1.
    EXPECT_NEAR(topLeft.x(), device.left(), 1.0);
    EXPECT_NEAR(topLeft.y(), device.top(), 1.0);
    EXPECT_NEAR(bottomRight.x(), device.right(), 1.0);
    EXPECT_NEAR(bottomRight.y(), device.bottom(), 1.0);
}

TEST_F(PageEdit, AnElementPastedOnTheMapComesBackByThePixelsItCovers)
{
    copyBorderAndShowTheMap();
    if (HasFatalFailure()) return;
    auto mapGraphics = MapGraphicsLayer(program.view->GetActiveMap().get());
    ASSERT_TRUE(mapGraphics);
    const int32_t onMap = mapGraphics->count();
    ASSERT_TRUE(run(ID_EDIT_PASTE));
    ASSERT_EQ(mapGraphics->count(), onMap + 1);
    auto pasted = mapGraphics->element(onMap);
    EXPECT_EQ(pasted->flags() & kElementInPageUnits, 0u) << "on the map the element is in map units";

    // Copied again on the map, the page takes it where its map pixels are.
    auto mapSelection = mapGraphics.query<IElementSelection>();
    // Leaves the pasted element as the only one selected, so the copy holds exactly one element,
    // now in map units.
    mapSelection->clearSelection();
    mapSelection->select(pasted.get());
    ASSERT_TRUE(run(ID_EDIT_COPY));
    const WKSEnvelope b = pasted->bounds();
    auto t = program.view->displayTransformation();
    // The pixel corners have to be worked out from the map's transformation before the layout view
    // is shown; the page then reads the same pixels as points of its own.
    const QPointF a = t->mapToDevice(b.minx, b.miny), c = t->mapToDevice(b.maxx, b.maxy);
    program.frame->OnLayoutView();
    QCoreApplication::processEvents();
    const QPointF pa = layout->DeviceToPagePoint(a), pc = layout->DeviceToPagePoint(c);
    const int32_t onPage = layout->graphicsLayer()->count();
    ASSERT_TRUE(run(ID_EDIT_PASTE));
    ASSERT_EQ(layout->graphicsLayer()->count(), onPage + 1);
    auto back = layout->graphicsLayer()->element(onPage);
    EXPECT_NE(back->flags() & kElementInPageUnits, 0u);
    // One pixel of the page view: the way through device pixels cannot be expected to be more
    // exact than that.
    const double tolerance = layout->DeviceToPageDistance(1);
    expectSameBox(back->bounds(),
                  {std::min(pa.x(), pc.x()), std::min(pa.y(), pc.y()), std::max(pa.x(), pc.x()), std::max(pa.y(), pc.y())},
                  tolerance, "the pasted element covers the pixels it covered on the map");
}

TEST_F(PageEdit, CopyToClipboardPutsTheWholeSheetThereWhateverTheZoom)
{
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_IN));
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_IN));
    ASSERT_TRUE(enabled(ID_VIEW_COPY_TO_CLIPBOARD));
    // Emptied first, so that a picture left there earlier cannot pass for the result of the
    // command.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(run(ID_VIEW_COPY_TO_CLIPBOARD));
    const QImage image = QGuiApplication::clipboard()->image();
    // Pixels per millimetre. At 96 dots per inch this is about 3.78, and the sheet becomes 793 by
    // 1122 pixels, fractions cut off.
    const double p = layout->pageTransformation()->resolution() / 25.4;
    ASSERT_EQ(image.size(), QSize(int(210 * p), int(297 * p))) << "an A4 sheet at the screen's resolution";
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white)) << "the paper outside the border";
    // The default page's border runs 8.4 mm inside the left edge.
    const int x = int(std::lround(8.4 * p)), y = image.height() / 2;
    // Looks at five pixels across the place where the line should be, since the line may fall a
    // pixel or two beside the rounded position. At 96 dots per inch 8.4 mm is pixel 32, so 30 to
    // 34 are searched.
    int dark = 0;
    for (int dx = -2; dx <= 2; ++dx) dark += qGray(image.pixel(x + dx, y)) < 128;
    EXPECT_GT(dark, 0) << "the border is on it";
    // The title stands at the top whatever part of the page the view shows.
    const WKSEnvelope t = title->bounds();
    // Image rows run downwards and page y upwards, so the height is measured from the lower edge.
    // At 96 dots per inch a top at 280 mm lies in row 1122 - 1058 = 64.
    const QRect titleBox(QPoint(int(t.minx * p), image.height() - int(t.maxy * p)),
                         QPoint(int(t.maxx * p), image.height() - int(t.miny * p)));
    int ink = 0;
    for (int yy = titleBox.top(); yy <= titleBox.bottom(); ++yy)
        for (int xx = titleBox.left(); xx <= titleBox.right(); ++xx) ink += qGray(image.pixel(xx, yy)) < 128;
    EXPECT_GT(ink, 50) << "the title is on it";
}

TEST_F(PageEdit, PicturesAndPrintsOfThePageDrawTheMapsAtOnceAndNoHandles)
{
    // Zoomed in, the screen's map picture is of another size (and not drawn yet).
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_IN));
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_IN));
    paintPage();
    const double dpi = layout->pageTransformation()->resolution();
    const double w = 210, h = 297;
    struct Case {
        const char* what;
        std::function<QImage()> render;
    };
    const Case cases[] = {
        {"copy to clipboard",
         [&] {
             QGuiApplication::clipboard()->clear();
             // EXPECT and not ASSERT: the lambda returns an image, and a fatal assertion can stand
             // only in a function that returns nothing.
             EXPECT_TRUE(run(ID_VIEW_COPY_TO_CLIPBOARD));
             // All the pictures compared are brought to one pixel format, so a difference means
             // different pixels and not another way of storing them.
             return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
         }},
        {"template picture", [&] { return layout->RenderThumbnail().convertToFormat(QImage::Format_RGB32); }},
        {"print",
         [&] {
             // As File > Print has it: the maps drawn at the printer's resolution.
             auto frames = frame.query<IMapFramePicture>();
             frames->waitForPicture();
             frames->setPictureReady(nullptr);
             const QSize sheet(int(w / 25.4 * dpi), int(h / 25.4 * dpi));
             QImage picture(sheet, QImage::Format_RGB32);
             picture.fill(Qt::white);
             QPainter p(&picture);
             kv::layout::PrintLayoutPage(p, sheet, int(dpi), layout->graphicsLayer().get(), w, h);
             return picture;
         }},
    };
    // Every picture is made twice, first with nothing selected and then with the title and the
    // frame selected. The two must be equal pixel for pixel, which they would not be if handles
    // were drawn.
    for (const Case& c : cases) {
        selection()->clearSelection();
        const QImage plain = c.render();
        ASSERT_FALSE(plain.isNull()) << c.what;
        selection()->select(title.get());
        selection()->select(frame.get());
        EXPECT_TRUE(c.render() == plain) << c.what << ": the selection's handles stay on the screen";
    }

    // The clipboard's frame holds its map drawn at the clipboard's resolution.
    selection()->clearSelection();
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(run(ID_VIEW_COPY_TO_CLIPBOARD));
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    // The reference picture: the frame alone, drawn directly on a white sheet of the same size and
    // resolution as the one on the clipboard.
    QImage direct(copied.size(), QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        auto picture = frame.query<IMapFramePicture>();
        picture->waitForPicture();
        picture->setPictureReady(nullptr);
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing, true);
        auto display = kv::com::make<kv::engine::Display>();
        auto t = display->transformation();
        t->setResolution(dpi);
        t->setDeviceFrame(QRect(QPoint(), direct.size()));
        // The whole sheet in millimetres is laid over the whole image, so a page point falls on
        // the same pixel here as in the copied picture.
        t->setVisibleBounds({0, 0, w, h});
        display->startDrawing(&p, QRect(QPoint(), direct.size()));
        frame->draw(display.get(), nullptr);
        display->finishDrawing();
    }
    const WKSEnvelope b = frame->bounds();
    const double perMm = dpi / 25.4;
    // Kept 3 pixels inside the frame's box, so that its outline does not enter the comparison.
    const QRect box(QPoint(int(b.minx * perMm) + 3, direct.height() - int(b.maxy * perMm) + 3),
                    QPoint(int(b.maxx * perMm) - 3, direct.height() - int(b.miny * perMm) - 3));
    int same = 0, total = 0, ink = 0;
    // Every second pixel in both directions is enough, which is a quarter of them all.
    for (int y = box.top(); y < box.bottom(); y += 2)
        for (int x = box.left(); x < box.right(); x += 2, ++total) {
            same += copied.pixel(x, y) == direct.pixel(x, y);
            ink += direct.pixel(x, y) != qRgb(255, 255, 255);
        }
    // More than one sample in fifty must differ from white; two blank frames would otherwise agree
    // and prove nothing.
    ASSERT_GT(ink, total / 50) << "the map has something to show";
    EXPECT_GT(same, total * 99 / 100) << "the map itself, not the screen's picture stretched";
}

// An edit that would leave an element beyond what a page holds is taken back
// and said, so the page saved afterwards opens again.
TEST_F(PageEdit, AnEditThatWouldTakeAnElementBeyondThePageIsTakenBackAndSaid)
{
    kv::framework::ScopedResponders responders;
    auto layer = layout->graphicsLayer();
    // The bounds of all elements in drawing order. Taken before and after an edit, the two lists
    // also show an element added, lost or moved to another place.
    auto boxes = [&] {
        std::vector<WKSEnvelope> out;
        for (int32_t i = 0; i < layer->count(); ++i) out.push_back(layer->element(i)->bounds());
        return out;
    };
    auto none = [] {};
    // The prepare part brings the page to a state that is still allowed, and edit is the action
    // that has to be taken back. Preparing may add undo steps of its own, so boxes and steps are
    // noted after it.
    const struct {
        const char* what;
        std::function<void()> prepare, edit;
    } cases[] = {
        {"a text moved by the keys far off the sheet", none,
         [&] {
             selection()->clearSelection();
             selection()->select(title.get());
             layout->MoveSelection(3e5, 0);
         }},
        {"a text moved by no number", none,
         [&] {
             selection()->clearSelection();
             selection()->select(title.get());
             // A comparison with NaN is false, so a plain test for being greater than a limit
             // would let this move through.
             layout->MoveSelection(std::numeric_limits<double>::quiet_NaN(), 0);
         }},
        {"a frame and a text, each within reach, grouped into a box wider than a page",
         [&] {
             selection()->clearSelection();
             selection()->select(frame.get());
             // The two moves go opposite ways, 60,000 mm each. Either element alone is still
             // accepted, but a group of both would be about 120,000 mm wide.
             layout->MoveSelection(-6e4, 0);
             selection()->clearSelection();
             selection()->select(title.get());
             layout->MoveSelection(6e4, 0);
             selection()->select(frame.get());
             EXPECT_TRUE(kv::framework::UiSeam::messages().empty()) << "each move on its own stays within reach";
         },
         [&] { ASSERT_TRUE(run(ID_ARRANGE_GROUP)); }},
        {"an element copied on a map zoomed in far and pasted on the page by the pixels it covers",
         [&] {
             copyBorderAndShowTheMap();
             if (HasFatalFailure()) return;
             auto mapGraphics = MapGraphicsLayer(program.view->GetActiveMap().get());
             ASSERT_TRUE(mapGraphics);
             ASSERT_TRUE(run(ID_EDIT_PASTE));
             auto onMap = mapGraphics->element(mapGraphics->count() - 1);
             auto mapSelection = mapGraphics.query<IElementSelection>();
             mapSelection->clearSelection();
             mapSelection->select(onMap.get());
             ASSERT_TRUE(run(ID_EDIT_COPY));
             const WKSEnvelope b = onMap->bounds();
             // Shows a millionth of the element's width and height, so the element covers about a
             // million view widths in pixels. Taken over by pixels, it would be far too large for
             // the page.
             program.view->ZoomToExtent({b.minx, b.miny, b.minx + (b.maxx - b.minx) * 1e-6, b.miny + (b.maxy - b.miny) * 1e-6},
                                        false);
             program.frame->OnLayoutView();
             QCoreApplication::processEvents();
         },
         [&] { ASSERT_TRUE(run(ID_EDIT_PASTE)); }},
    };
    // The cases share one page: what the third one prepares, the frame and title far apart, is
    // still there for the fourth and for the save at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kv::framework::UiSeam::clearLog();
        c.prepare();
        if (HasFatalFailure()) return;
        const std::vector<WKSEnvelope> before = boxes();
        const int steps = layout->undoRecord().stepCount();
        // Emptied again after preparing, so that the one message expected below comes from the
        // edit itself.
        kv::framework::UiSeam::clearLog();
        c.edit();
        if (HasFatalFailure()) return;
        const std::vector<WKSEnvelope> after = boxes();
        // Compared before the boxes, because the loop that follows reads both lists by the same
        // index.
        ASSERT_EQ(after.size(), before.size()) << "nothing was added or grouped";
        for (size_t i = 0; i < after.size(); ++i) expectSameBox(after[i], before[i], 1e-9, "the page as it was");
        EXPECT_EQ(layout->undoRecord().stepCount(), steps) << "no step for what was not done";
        ASSERT_EQ(kv::framework::UiSeam::messages().size(), 1u);
        EXPECT_TRUE(kv::framework::UiSeam::messages()[0].text.contains(QStringLiteral("larger than a page may be")))
            << kv::framework::UiSeam::messages()[0].text.toStdString();
    }

    // The page as left opens again, as it was.
    const int count = layer->count();
    const QString path = savedPath("edited-to-the-limits.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    kv::framework::UiSeam::clearLog();
    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    // The text after the check is read only when the check fails, that is when there is a message,
    // so index 0 is not used on an empty list.
    EXPECT_TRUE(kv::framework::UiSeam::messages().empty()) << kv::framework::UiSeam::messages()[0].text.toStdString();
    // Reading the file without a message is not enough: the page must be the stored one, and it
    // holds the elements left near the limits.
    EXPECT_TRUE(layout->pageSetUp()) << "the stored page, not a default one";
    EXPECT_EQ(layout->graphicsLayer()->count(), count);
}
