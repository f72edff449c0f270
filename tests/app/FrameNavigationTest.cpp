// The main frame's navigation commands on the map view: fixed zoom in and
// out (by a factor or along the frame's fixed scales), full, previous and next
// extent, their state under a fixed scale, and showing a given extent.
#include <QtTest/QTest>

#include "app/CMainFrame.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Each test starts a fresh program, changes the map through the view, runs commands by id through
// the frame's router, and reads the result back from the view's display transformation. SetUp
// takes frame and view from the running program as plain pointers, so they must not be used once
// TearDown has destroyed the application. Scales are held as ratios, such as 0.0001 for 1:10000,
// and the helpers turn them into denominators and back.
struct Navigation : AppTest {
    kv::test::ShownProgram program;
    CMainFrame* frame = nullptr;
    CKestrava3View* view = nullptr;

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start());
        frame = program.frame;
        view = program.view;
    }
    void TearDown() override
    {
        // The tests change the document, so its modified mark is cleared while the application
        // still exists.
        program.doc->SetModifiedFlag(false);
        // Undoes SetUp in reverse: the application goes first, then the base fixture's own cleanup
        // runs.
        program.app.reset();
        AppTest::TearDown();
    }
    // A failed ASSERT returns from this helper only; the failure is recorded, but the calling test
    // goes on.
    void addWorld() { ASSERT_TRUE(view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true)); }
    CMapFrameData* active() const { return view->GetMapFrame(-99); }
    double denominator() const { return 1.0 / view->displayTransformation()->scaleRatio(); }
    void setDenominator(double d) const { view->displayTransformation()->setScaleRatio(1.0 / d); }
    bool run(int id) const { return frame->router()->execute(id); }
    // Refreshes the action before asking it, so the answer reflects the map as it is now and not
    // the state of the last update.
    bool enabled(int id) const
    {
        QAction* a = frame->router()->action(id);
        frame->router()->updateAction(a);
        return a->isEnabled();
    }
    // The view's proportions rarely match those of a requested extent, so the bounds can reach
    // beyond it. Tests therefore compare centres or use inequalities.
    WKSEnvelope shown() const { return view->displayTransformation()->visibleBounds(); }
};

}  // namespace

TEST_F(Navigation, FixedZoomStepsByAQuarterWithoutFixedScales)
{
    addWorld();
    setDenominator(10000);
    ASSERT_TRUE(run(ID_FIXED_ZOOM_IN));
    EXPECT_NEAR(denominator(), 8000, 1e-6);
    // Set again because the zoom in left 8000, from which a zoom out would only lead back to
    // 10000. In is 10000 x 0.8, out is 10000 x 1.25.
    setDenominator(10000);
    ASSERT_TRUE(run(ID_FIXED_ZOOM_OUT));
    EXPECT_NEAR(denominator(), 12500, 1e-6);
}

TEST_F(Navigation, FixedZoomWalksTheFixedScalesAndStopsAtTheEnds)
{
    addWorld();
    // Ordered from the smallest ratio to the largest, so zooming in moves towards the end of the
    // list.
    active()->FixedScales = {1.0 / 100000, 1.0 / 50000, 1.0 / 25000};
    // Not on the list. As ratios, 1/60000 lies about 0.0000033 from 1/50000 and 0.0000067 from
    // 1/100000, so the first step lands on 50000.
    setDenominator(60000);
    // The first step snaps to the nearest fixed scale, then each moves one on.
    ASSERT_TRUE(run(ID_FIXED_ZOOM_IN));
    EXPECT_NEAR(denominator(), 50000, 1e-6);
    ASSERT_TRUE(run(ID_FIXED_ZOOM_IN));
    EXPECT_NEAR(denominator(), 25000, 1e-6);
    ASSERT_TRUE(run(ID_FIXED_ZOOM_IN));
    EXPECT_NEAR(denominator(), 25000, 1e-6) << "the end of the list";
    ASSERT_TRUE(run(ID_FIXED_ZOOM_OUT));
    EXPECT_NEAR(denominator(), 50000, 1e-6);

    // StepFixedScale: nearest first (equal distances: the lower index), then along.
    struct Case {
        // Direction 1 moves from a listed ratio to the next smaller one and stays put at the first
        // entry. Both cases for direction 2 start off the list, so they only snap: 0.0 is nearest
        // to the smallest ratio, 1/100000.
        int direction;
        double current, expected;
    } cases[] = {{2, 1.0 / 30000, 1.0 / 25000}, {0, 1.0 / 25000, 1.0 / 25000}, {1, 1.0 / 25000, 1.0 / 50000}, {1, 1.0 / 50000, 1.0 / 100000}, {1, 1.0 / 100000, 1.0 / 100000}, {2, 0.0, 1.0 / 100000}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(frame->StepFixedScale(c.direction, c.current), c.expected);
    active()->FixedScales.clear();
    EXPECT_DOUBLE_EQ(frame->StepFixedScale(0, 0.123), 0.123) << "without fixed scales the value stays";
}

TEST_F(Navigation, FullExtentFitsWithAMarginAndTheDrawingSnapsItOnce)
{
    addWorld();
    auto t = view->displayTransformation();
    const QRect device = t->deviceFrame();
    // A user-defined full extent wins over the map's.
    active()->UserDefinedFullExtent = kv::engine::makeEnvelope(0, 0, 30, 15);
    ASSERT_TRUE(run(ID_FULL_EXTENT));
    const QPointF low = t->mapToDevice(0, 0), high = t->mapToDevice(30, 15);
    // Fitted inside a thirtieth of the view on every side (the tighter side exactly).
    const double mx = device.width() / 30, my = device.height() / 30;
    // Finds which side limits the fit, with a pixel of slack for rounding. The margins use
    // whole-number division: a view 1000 wide has a margin of 33, so a span of at least 933 counts
    // as bound by the width.
    const bool widthBound = (high.x() - low.x()) >= device.width() - 2 * mx - 1;
    if (widthBound) {
        EXPECT_NEAR(low.x(), device.left() + mx, 1.0);
        // QRect's right() is the last pixel inside the frame, so the edge itself is one further
        // on.
        EXPECT_NEAR(high.x(), device.right() + 1 - mx, 1.0);
    } else {
        // Device y grows downwards, so the extent's upper corner is measured from the top of the
        // frame.
        EXPECT_NEAR(high.y(), device.top() + my, 1.0);
        EXPECT_NEAR(low.y(), device.bottom() + 1 - my, 1.0);
    }

    // With fixed scales the fitted extent is snapped by the drawing, once:
    // the next Fixed Zoom In goes on to the next scale.
    const double fitted = denominator();
    // For a fitted 30000 the list is 120000, 45000 and 15000. The ratio 1/30000 is nearest to
    // 1/45000, which is the value expected after the drawing.
    active()->FixedScales = {1.0 / (fitted * 4), 1.0 / (fitted * 1.5), 1.0 / (fitted / 2)};
    ASSERT_TRUE(run(ID_FULL_EXTENT));
    EXPECT_NEAR(denominator(), fitted, fitted * 1e-9) << "the command itself does not snap a fitted extent";
    // Draws at once, so the snap has happened before the scale is read.
    view->mapControl()->drawNow();
    EXPECT_NEAR(denominator(), fitted * 1.5, fitted * 1e-6) << "the drawing shows the nearest fixed scale";
    // From a scale on the list this moves one entry on. Had the drawing not snapped, the step
    // would only have reached fitted x 1.5.
    ASSERT_TRUE(run(ID_FIXED_ZOOM_IN));
    EXPECT_NEAR(denominator(), fitted / 2, fitted * 1e-6);
}

TEST_F(Navigation, FullExtentOfAMapOfGraphicsOnlyShowsTheGraphics)
{
    auto graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
    ASSERT_TRUE(graphics);
    auto box = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    box->setGeometry(kv::engine::makeEnvelope(1000, 2000, 1100, 2050).get());
    graphics->add(box.get());
    // Starts far from the box, so the command has to move the view to pass.
    view->ZoomToExtent({0, 0, 10, 10}, false);
    ASSERT_TRUE(run(ID_FULL_EXTENT));
    const WKSEnvelope e = shown();
    EXPECT_LT(e.minx, 1000);
    EXPECT_GT(e.maxx, 1100);
    EXPECT_LT(e.miny, 2000);
    EXPECT_GT(e.maxy, 2050);
    // The box is 100 wide; the limit of 300 leaves room for a wide view in which the height
    // decides the fit.
    EXPECT_LT(e.maxx - e.minx, 300) << "the graphics fill the view";
}

TEST_F(Navigation, PreviousAndNextStepTheHistoryAndAFixedScaleStopsThemAll)
{
    addWorld();
    view->ZoomToExtent({-10, -10, 10, 10}, false);
    QCoreApplication::processEvents();
    const WKSEnvelope first = shown();
    view->ZoomToExtent({20, 20, 30, 30}, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled(ID_PREVIOUS_EXTENT));
    EXPECT_FALSE(enabled(ID_NEXT_EXTENT));
    ASSERT_TRUE(run(ID_PREVIOUS_EXTENT));
    // Compared with what was shown then, not with the -10 asked for, since the view may show more
    // than the request.
    EXPECT_NEAR(shown().minx, first.minx, 1e-6);
    EXPECT_TRUE(enabled(ID_NEXT_EXTENT));
    ASSERT_TRUE(run(ID_NEXT_EXTENT));
    EXPECT_NEAR((shown().minx + shown().maxx) / 2, 25, 1e-6);

    // One FixedScale holds the map at a single scale, unlike the FixedScales list that the zoom
    // commands step through.
    active()->FixedScale = 25000;
    const WKSEnvelope held = shown();
    for (int id : {ID_FIXED_ZOOM_IN, ID_FIXED_ZOOM_OUT, ID_FULL_EXTENT, ID_PREVIOUS_EXTENT, ID_NEXT_EXTENT}) {
        EXPECT_FALSE(enabled(id)) << id;
        // Calls the handler directly, past the disabled action, to check that it holds still by
        // itself. Ids numbered below ID_FULL_EXTENT are replaced by it.
        frame->OnZoomExtent(id >= ID_FULL_EXTENT ? id : ID_FULL_EXTENT);
    }
    EXPECT_EQ(shown().minx, held.minx);
    EXPECT_EQ(shown().maxx, held.maxx);
}

TEST_F(Navigation, ApplyMapCoordinateSystemShowsTheExtentAndKeepsTheScaleUnderPan)
{
    addWorld();
    auto extent = kv::engine::makeEnvelope(10, 10, 20, 20);
    frame->ApplyMapCoordinateSystem(extent.get(), false, 0);
    EXPECT_NEAR((shown().minx + shown().maxx) / 2, 15, 1e-6);
    // The square is fitted whole into a view of other proportions, so the bounds must contain it;
    // 1e-9 allows for rounding.
    EXPECT_LE(shown().minx, 10 + 1e-9);
    EXPECT_GE(shown().maxx, 20 - 1e-9);

    const double scale = view->displayTransformation()->scaleRatio();
    auto far = kv::engine::makeEnvelope(-60, -30, 0, 0);
    // With ID_PAN the extent only gives the new centre, here (-60 + 0) / 2 = -30.
    frame->ApplyMapCoordinateSystem(far.get(), false, ID_PAN);
    EXPECT_NEAR((shown().minx + shown().maxx) / 2, -30, 1e-6);
    EXPECT_DOUBLE_EQ(view->displayTransformation()->scaleRatio(), scale) << "panned, not zoomed";
    // Chooses the Pan tool, so that the next call passes 0 while panning is the current tool.
    frame->router()->execute(ID_PAN);
    frame->ApplyMapCoordinateSystem(extent.get(), false, 0);
    EXPECT_DOUBLE_EQ(view->displayTransformation()->scaleRatio(), scale) << "the Pan tool keeps the scale too";
}
