// The map tools and the map's navigation commands used on the page: they
// act on the current map's frame, and the map view follows the frame.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageLayout>
#include <cmath>
#include <memory>

#include "document/CMapFrameData.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/elements/FrameScale.h"
#include "engine/elements/MapFrameElement.h"
#include "layout/FrameMapExtent.h"
#include "layout/LayoutPageSetup.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

// The tolerance is absolute, in map units. The default 1e-9 suits extents that were computed or
// left alone; where an extent has passed through a screen transformation or the history, callers
// give a share of its width instead, such as width * 1e-3. EXPECT rather than ASSERT reports all
// the sides that differ.
void expectEnvelope(const WKSEnvelope& e, double minx, double miny, double maxx, double maxy, const char* what, double tol = 1e-9)
{
    EXPECT_NEAR(e.minx, minx, tol) << what;
    EXPECT_NEAR(e.miny, miny, tol) << what;
    EXPECT_NEAR(e.maxx, maxx, tol) << what;
    EXPECT_NEAR(e.maxy, maxy, tol) << what;
}

// The three mouse helpers send their event straight to the widget and return when it has been
// handled, so a test can read the result on the next line. On a press the left button is both the
// one that changed and one that is held.
void press(QWidget* w, QPoint at, Qt::KeyboardModifiers m = {})
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton, m);
    QCoreApplication::sendEvent(w, &e);
}
// No button changes in a move, but the left one is listed as held: that makes it a drag instead of
// a hover.
void move(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &e);
}
// The held buttons are empty here, since Qt leaves the button just let go out of that set.
void release(QWidget* w, QPoint at, Qt::KeyboardModifiers m = {})
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, {}, m);
    QCoreApplication::sendEvent(w, &e);
}
// The event carries a key code and modifiers but no text, so what is tested is the handling by
// code.
void key(QWidget* w, QEvent::Type type, int k, Qt::KeyboardModifiers m = {})
{
    QKeyEvent e(type, k, m);
    QCoreApplication::sendEvent(w, &e);
}

double width(const WKSEnvelope& e) { return e.maxx - e.minx; }
double height(const WKSEnvelope& e) { return e.maxy - e.miny; }

// Adds the map's frame and conversions between its map and the screen. The frame's transformation
// is asked for again at each call, so a result belongs to the moment of the call: a map point
// needed for the time before a zoom or pan has to be taken before the mouse events are sent.
struct PageMapTools : LayoutProgram {
    ComPtr<IMapElement> frame;
    void SetUp() override
    {
        // The base fixture comes first, as it provides the layout and the program used below.
        // Painting then sets the page up, and with it the frame element that is fetched next.
        LayoutProgram::SetUp();
        paintPage();
        frame = layout->GetMapFrameElement();
        // A fatal failure in SetUp keeps the test's body from running, so the tests can use the
        // frame without checking it.
        ASSERT_TRUE(frame) << "the default page holds the map's frame";
    }
    // What the frame shows, and where a map point of it is on the screen.
    WKSEnvelope shown() { return layout->frameScreenTransformation(frame.get())->visibleBounds(); }
    // Rounded to a whole pixel, so the way back through mapOf can be half a pixel out. That is
    // enough for a click inside a square 10 units wide, not for comparing extents.
    QPoint deviceOf(double x, double y) { return layout->frameScreenTransformation(frame.get())->mapToDevice(x, y).toPoint(); }
    WKSPoint mapOf(QPoint p) { return layout->frameScreenTransformation(frame.get())->deviceToMap(p.x(), p.y()); }
    WKSEnvelope mapViewExtent() { return program.view->mapControlTransformation()->visibleBounds(); }
};

}  // namespace

// Checks the extent arithmetic alone, with no window or frame. A click gives 100 * 0.8 = 80 by 50
// * 0.8 = 40 about (20, 10), so x runs from -20 to 60 and y from -10 to 30.
TEST(FrameMapExtent, ZoomsPerAxisAndPansByTheDrag)
{
    const WKSEnvelope e{0, 0, 100, 50};
    struct Case {
        int tool;
        // Start and end are map points in the order of the drag. The pan from (30, 30) to (10, 40)
        // is a drag of (-20, +10); subtracted from the extent it moves x to 20..120 and y to
        // -10..40.
        WKSPoint start, end;
        // Say for each axis by itself that the drag had no length there. Both are true for a
        // click; with just sameY the box 10..30 is taken for x, while y becomes 50 * 0.8 = 40
        // about 20, that is 0..40.
        bool sameX, sameY;
        // For the zoom out by a box, the box of 20 by 10 is a fifth of the extent of 100 by 50, so
        // the result is five times as large: 500 by 250 about the box's centre (50, 25).
        WKSEnvelope want;
        const char* what;
    } cases[] = {
        {ID_ZOOM_IN, {20, 10}, {20, 10}, true, true, {-20, -10, 60, 30}, "a click zooms in by 0.8 about the point"},
        {ID_ZOOM_OUT, {20, 10}, {20, 10}, true, true, {-42.5, -21.25, 82.5, 41.25}, "a click zooms out by 1.25"},
        {ID_ZOOM_IN, {10, 40}, {30, 20}, false, false, {10, 20, 30, 40}, "a box is the new extent, whichever corner came first"},
        {ID_ZOOM_OUT, {40, 20}, {60, 30}, false, false, {-200, -100, 300, 150}, "zooming out fits the extent into the box"},
        {ID_ZOOM_IN, {10, 20}, {30, 20}, false, true, {10, 0, 30, 40}, "a flat box zooms its flat axis by 0.8"},
        {ID_PAN, {30, 30}, {10, 40}, false, false, {20, -10, 120, 40}, "a pan moves the extent against the drag"},
    };
    for (const Case& c : cases)
        expectEnvelope(kv::layout::MapToolExtent(c.tool, e, c.start, c.end, c.sameX, c.sameY), c.want.minx, c.want.miny,
                       c.want.maxx, c.want.maxy, c.what);
}

TEST_F(PageMapTools, AZoomInClickOnTheFrameZoomsItsMapAboutThePointAndTheMapViewFollows)
{
    ASSERT_TRUE(run(ID_ZOOM_IN));
    EXPECT_EQ(mapViewSettings().currentToolId, ID_ZOOM_IN);
    const WKSEnvelope before = shown();
    const QRect r = layout->frameDeviceRect(frame.get());
    // Away from the frame's middle, so that a zoom that kept the old centre would fail the centre
    // checks below.
    const QPoint at = r.center() + QPoint(20, -10);
    // Taken before the press: once the map has zoomed, the same pixel stands for another map
    // point.
    const WKSPoint p = mapOf(at);
    // A press and a release at one pixel with no move between them count as a click, not as a box.
    press(layout, at);
    release(layout, at);
    const WKSEnvelope after = shown();
    EXPECT_NEAR(width(after), width(before) * 0.8, width(before) * 1e-6);
    EXPECT_NEAR(height(after), height(before) * 0.8, height(before) * 1e-6);
    EXPECT_NEAR((after.minx + after.maxx) / 2, p.x, width(before) * 1e-6);
    EXPECT_NEAR((after.miny + after.maxy) / 2, p.y, height(before) * 1e-6);
    // The map view shows at least what the frame shows, about the same centre.
    const WKSEnvelope view = mapViewExtent();
    // Inequalities, because the map view's window need not have the frame's shape: it may show
    // more along one axis.
    EXPECT_LE(view.minx, after.minx + 1e-6);
    EXPECT_GE(view.maxx, after.maxx - 1e-6);
    EXPECT_LE(view.miny, after.miny + 1e-6);
    EXPECT_GE(view.maxy, after.maxy - 1e-6);
    EXPECT_NEAR((view.minx + view.maxx) / 2, p.x, width(before) * 1e-6);
}

TEST_F(PageMapTools, APanDragMovesTheFramesMapAtItsScaleAndADragOffTheFrameChangesNothing)
{
    ASSERT_TRUE(run(ID_PAN));
    const WKSEnvelope before = shown();
    const QPoint from = layout->frameDeviceRect(frame.get()).center();
    // Both ends are converted while the old extent still holds. A drag to the right makes b.x
    // greater than a.x, so a.x - b.x is negative and the extent expected below lies further left.
    const WKSPoint a = mapOf(from), b = mapOf(from + QPoint(40, 30));
    press(layout, from);
    move(layout, from + QPoint(40, 30));
    // Drawn while the button is still down, between move and release, so that painting in the
    // middle of a drag is run too. The check asks for a picture, not for what is in it.
    EXPECT_FALSE(layout->grab().isNull()) << "the frame's picture follows the pointer";
    release(layout, from + QPoint(40, 30));
    EXPECT_NEAR(width(shown()), width(before), width(before) * 1e-6) << "a pan keeps the frame's extent's size";
    EXPECT_NEAR(height(shown()), height(before), height(before) * 1e-6);
    expectEnvelope(shown(), before.minx + a.x - b.x, before.miny + a.y - b.y, before.maxx + a.x - b.x, before.maxy + a.y - b.y,
                   "moved against the drag", width(before) * 1e-6);
    // One step back undoes the pan.
    ASSERT_TRUE(run(ID_PREVIOUS_EXTENT));
    // A looser tolerance than for the pan itself: a thousandth of the width is allowed for the way
    // through the history.
    expectEnvelope(shown(), before.minx, before.miny, before.maxx, before.maxy, "back before the pan", width(before) * 1e-3);
    // Forward again to the panned extent, which is what the next part takes as its starting point.
    ASSERT_TRUE(run(ID_NEXT_EXTENT));

    // Outside the frame (on the desk at the view's corner) nothing changes.
    const WKSEnvelope kept = shown();
    ASSERT_TRUE(run(ID_ZOOM_IN));
    press(layout, {2, 2});
    move(layout, {60, 60});
    release(layout, {60, 60});
    // The default tolerance of 1e-9 holds because the extent must not be worked out anew at all.
    expectEnvelope(shown(), kept.minx, kept.miny, kept.maxx, kept.maxy, "off the frame");
}

TEST_F(PageMapTools, ALockedFrameIsNeitherZoomedNorPannedAndItsNavigationIsDisabled)
{
    frame.query<IMapFrameLock>()->setLocked(true);
    const WKSEnvelope before = shown();
    // The tool itself can still be chosen while the frame is locked; it is the click with it that
    // must have no effect.
    ASSERT_TRUE(run(ID_ZOOM_OUT));
    const QPoint at = layout->frameDeviceRect(frame.get()).center();
    press(layout, at);
    release(layout, at);
    expectEnvelope(shown(), before.minx, before.miny, before.maxx, before.maxy, "locked");
    EXPECT_FALSE(enabled(ID_FIXED_ZOOM_IN));
    // A locked frame refuses a scale by returning false, so a caller can tell that nothing was
    // set.
    EXPECT_FALSE(layout->setFrameScale(1000));
    frame.query<IMapFrameLock>()->setLocked(false);
    // Nothing but the lock has changed since the command was disabled, so its state has to be
    // worked out from the lock at every update.
    EXPECT_TRUE(enabled(ID_FIXED_ZOOM_IN));
}

TEST_F(PageMapTools, TheMapScaleBoxAndTheFixedZoomsWorkOnTheFramesScaleOnThePaper)
{
    QComboBox* box = program.frame->mapScaleBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(enabled(ID_MAP_SCALE)) << "the box is in use on the page";
    // Setting the text stands for typing. The command run next reads it from the box, so the text
    // has to be there first.
    box->setEditText(QStringLiteral("1:250"));
    ASSERT_TRUE(run(ID_MAP_SCALE));
    EXPECT_NEAR(layout->frameScaleRatio(), 1.0 / 250, 1e-9);
    // The paper scale: the frame's width on the paper in metres over the
    // ground it shows across its middle.
    const WKSEnvelope b = frame->bounds(), e = frame.query<IMapFrameElement>()->shownExtent();
    // The length of a degree on the ground depends on the latitude, so it is taken at the middle
    // of the shown extent. Page bounds are in millimetres, hence the division by 1000: a frame 200
    // mm wide at 1:250 shows 0.2 * 250 = 50 metres.
    const double metres = kv::engine::GroundMetresPerMapUnit(program.view->GetActiveMap()->spatialReference().get(), (e.miny + e.maxy) / 2);
    EXPECT_NEAR((b.maxx - b.minx) / 1000 / (width(e) * metres), 1.0 / 250, 1e-9);
    // Called for its effect, not its answer: the update writes the frame's present scale into the
    // box.
    enabled(ID_MAP_SCALE);
    EXPECT_EQ(box->currentText(), QStringLiteral("1:250"));

    ASSERT_TRUE(run(ID_FIXED_ZOOM_IN));
    // One step in multiplies the ratio by 1.25, here from 1:250 to 1:200; the step out divides by
    // the same factor and so comes back to 1:250 exactly.
    EXPECT_NEAR(layout->frameScaleRatio(), 1.25 / 250, 1e-9);
    ASSERT_TRUE(run(ID_FIXED_ZOOM_OUT));
    EXPECT_NEAR(layout->frameScaleRatio(), 1.0 / 250, 1e-9);

    // Full Extent: the squares (0..10 and 20..30) fill the frame with a
    // thirtieth free on every side of the tighter axis.
    ASSERT_TRUE(run(ID_FULL_EXTENT));
    const WKSEnvelope full = shown();
    EXPECT_LE(full.minx, 0);
    EXPECT_GE(full.maxx, 30);
    EXPECT_LE(full.miny, 0);
    EXPECT_GE(full.maxy, 30);
    // The squares together span 30 by 30, so the shorter side of what is shown is the tight one.
    // With a thirtieth free at both ends they take 28 of 30 parts, which makes 30 * 30 / 28, about
    // 32.14 units.
    const double tighter = std::min(width(full), height(full));
    EXPECT_NEAR(tighter, 30 * 30.0 / 28, 0.2) << "a thirtieth of margin on each side";

    // Previous Extent brings back what the frame showed before.
    ASSERT_TRUE(enabled(ID_PREVIOUS_EXTENT));
    box->setEditText(QStringLiteral("1:400"));
    ASSERT_TRUE(run(ID_MAP_SCALE));
    const WKSEnvelope at400 = shown();
    ASSERT_TRUE(run(ID_FULL_EXTENT));
    ASSERT_TRUE(run(ID_PREVIOUS_EXTENT));
    expectEnvelope(shown(), at400.minx, at400.miny, at400.maxx, at400.maxy, "previous", width(at400) * 1e-3);
}

TEST_F(PageMapTools, ShiftClickWithSelectFeaturesAddsAndZHeldPicksZoomInForAWhile)
{
    auto layer = program.view->GetActiveMap().query<ILayerGroup>()->layer(0).query<IFeatureSelection>();
    ASSERT_TRUE(layer);
    // Brings both squares into the frame, so that the map points below fall on pixels inside it.
    ASSERT_TRUE(run(ID_FULL_EXTENT));
    ASSERT_TRUE(run(ID_SELECT_FEATURES));
    press(layout, deviceOf(5, 5));
    release(layout, deviceOf(5, 5));
    EXPECT_EQ(layer->count(), 1) << "a click selects the square under it";
    press(layout, deviceOf(25, 25), Qt::ShiftModifier);
    release(layout, deviceOf(25, 25), Qt::ShiftModifier);
    EXPECT_EQ(layer->count(), 2) << "Shift adds";
    // A box around both, without Shift, selects both anew.
    press(layout, deviceOf(-1, 31));
    // The corners lie one unit outside the squares' common extent of 0..30. Full Extent leaves
    // about 1.07 units of margin on the tight axis, so they are still inside the frame; a wider
    // box could start on the desk.
    release(layout, deviceOf(31, -1));
    EXPECT_EQ(layer->count(), 2);

    key(layout, QEvent::KeyPress, Qt::Key_Z);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_ZOOM_IN);
    key(layout, QEvent::KeyPress, Qt::Key_X);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_ZOOM_IN) << "a second key while one is held";
    // X is let go before Z, so the release of a key that started nothing comes while the borrowed
    // tool is still in use.
    key(layout, QEvent::KeyRelease, Qt::Key_X);
    key(layout, QEvent::KeyRelease, Qt::Key_Z);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_SELECT_FEATURES) << "the tool before comes back";
    key(layout, QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_SELECT_FEATURES) << "Ctrl+Z is no tool key";
}

TEST_F(PageMapTools, TheFrameKeepsItsScaleThroughAGlanceAtTheMapViewAndFollowsAMoveThere)
{
    ASSERT_TRUE(layout->setFrameScale(300));
    auto f = frame.query<IMapFrameElement>();
    // Read before leaving the page, because it is the return to the page that could replace it
    // with the map view's own extent.
    const WKSEnvelope before = f->mapExtent();
    program.frame->OnMapView();
    program.frame->OnLayoutView();
    const WKSEnvelope kept = f->mapExtent();
    expectEnvelope(kept, before.minx, before.miny, before.maxx, before.maxy, "nothing moved the map view", width(before) * 1e-9);
    EXPECT_NEAR(1 / layout->frameScaleRatio(), 300, 1e-6);

    // A move made in the map view is what the frame shows afterwards.
    program.frame->OnMapView();
    auto t = program.view->mapControlTransformation();
    // Only x is moved, by 5 map units, and the centre checked after the return is that of the map
    // view's transformation.
    t->setCentre(t->centre().x + 5, t->centre().y);
    program.frame->OnLayoutView();
    const WKSEnvelope after = shown();
    EXPECT_NEAR((after.minx + after.maxx) / 2, t->centre().x, 1e-6) << "the frame followed the map view";
}

TEST_F(PageMapTools, TheMapScaleBoxOnThePageIsTheScaleTheScaleTextShows)
{
    // The squares' map is geographic: the scale is measured at the frame's
    // centre latitude, as the page's scale text and scale bar measure it.
    ASSERT_TRUE(layout->setFrameScale(2000));
    // A page unit is a millimetre: at 1:2000 it stands for 2 metres of ground, and 2 * 1000 gives
    // the scale's denominator. Both this function and the layout's own ratio must give the same
    // number.
    EXPECT_NEAR(kv::engine::GroundMetresPerPageUnit(frame.get()) * 1000, 2000, 1e-6);
    EXPECT_NEAR(1 / layout->frameScaleRatio(), 2000, 1e-6);
}

TEST_F(PageMapTools, TheLayoutScaleBoxShowsAndSetsThePagesZoom)
{
    auto* box = program.frame->findChild<QComboBox*>(QStringLiteral("layoutScaleBox"));
    ASSERT_TRUE(box) << "the Layout toolbar holds the box";
    ASSERT_TRUE(enabled(ID_LAYOUT_SCALE));
    EXPECT_EQ(box->currentText(), QStringLiteral("%1%").arg(layout->zoomPercent()));
    // Text without a number ends at 10 percent and 5000 is held at 1000; blanks around the number
    // and before the percent sign do not matter.
    struct Case {
        const char* typed;
        int percent;
    } cases[] = {{"150%", 150}, {"abc", 10}, {"5000", 1000}, {" 75 %", 75}};
    for (const Case& c : cases) {
        // Typed: the box keeps it while the toolbar updates.
        box->setEditText(QString::fromLatin1(c.typed));
        // Runs the toolbar's update while the typed text has not been applied yet. If the update
        // wrote the current zoom into the box, the command below would read that instead of what
        // was typed.
        enabled(ID_LAYOUT_SCALE);
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.typed));
        ASSERT_TRUE(run(ID_LAYOUT_SCALE));
        EXPECT_EQ(layout->zoomPercent(), c.percent) << c.typed;
        EXPECT_EQ(box->currentText(), QStringLiteral("%1%").arg(c.percent)) << c.typed;
    }
}

TEST_F(PageMapTools, PrintSetupsShowPrinterMarginDrawsWhereThePrinterCannotPrint)
{
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    QPageLayout l(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter,
                  QMarginsF(12, 12, 12, 12));
    printer->setPageLayout(l);
    // Read back rather than taken from l, because the printer decides which margins it keeps. The
    // units are set to millimetres as the page is measured in them.
    QPageLayout set = printer->pageLayout();
    set.setUnits(QPageLayout::Millimeter);
    if (set.minimumMargins().left() < 1) GTEST_SKIP() << "this printer has no unprintable margin to show";
    // The printer is handed over here and the local pointer is empty afterwards, so the layout had
    // to be copied out before.
    SetAppPrinterDefaults(std::move(printer));
    auto& setup = kv::layout::layoutPageSetup();
    const bool kept = setup.ShowPrinterMargin;
    // Where the margin line runs: the sheet's left edge moved in by the margin.
    const QRect sheet = layout->GetPageDeviceRect().normalized();
    const int x = sheet.left() + int(std::lround(layout->PageToDeviceDistance(set.minimumMargins().left())));
    // Counts the line's exact grey on three columns, as rounding may put the line a pixel to
    // either side. Five pixels at both ends are left out to keep clear of the sheet's own edges.
    auto greyOnColumn = [&](const QImage& image) {
        int grey = 0;
        for (int y = sheet.top() + 5; y < sheet.bottom() - 5; ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixelColor(x + dx, y) == QColor(0x87, 0x87, 0x87)) ++grey;
        return grey;
    };
    setup.ShowPrinterMargin = false;
    // The count without the line is the base: other grey pixels on these columns are in both
    // counts and drop out of the comparison.
    const int without = greyOnColumn(paintPage());
    setup.ShowPrinterMargin = true;
    const int with = greyOnColumn(paintPage());
    setup.ShowPrinterMargin = kept;
    EXPECT_GT(with, without + 20) << "a dotted grey line at the printer's margin";
}
