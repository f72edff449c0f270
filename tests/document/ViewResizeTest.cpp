// What the map shows after the view changes size: the extent shown before
// ("Fit to window") or the scale ("Maintain scale"), and the frames whose
// fixed scale or fixed extent decides instead.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/geometry/Geometries.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using kv::test::sample;

// Resizes a shown map view, redraws it and compares the centre and scale of its display
// transformation with what the setting and the frame call for. Each test begins with start(),
// which brings the one view of the fixture back to a known state; the tests then may change the
// frame or navigate, read what is shown, resize and draw. Reference values have to be read before
// the resize that they judge, and draw() has to run after it, before the checks.
constexpr WKSEnvelope kAfrica{-20, -35, 50, 37};
// Lies wholly outside kAfrica, with its centre at (120, 10) against (15, 1), so a fit of the wrong
// extent misses the centre by far more than the tolerance.
constexpr WKSEnvelope kAsia{100, -10, 140, 30};

struct ResizeFixture : kv::test::ShownViewFixture {
    void SetUp() override
    {
        ShownViewFixture::SetUp();
        ASSERT_TRUE(view->AddDataFileToMap(nullptr, sample("world.gpkg"), true));
    }
    auto t() { return view->displayTransformation(); }
    CMapFrameData* frame() { return view->GetMapFrame(-99); }
    // The size of the control, not of the view: the scroll bars change the one while the other
    // stays as it is.
    QSize controlSize() { return view->mapControl()->widget()->size(); }
    // Events run before the draw so that a pending resize has arrived, and after it so that
    // whatever the draw posts is handled before a check.
    void draw()
    {
        QCoreApplication::processEvents();
        view->mapControl()->drawNow();
        QCoreApplication::processEvents();
    }
    void resizeTo(int w, int h)
    {
        view->resize(w, h);
        QCoreApplication::processEvents();
    }
    // A plain frame at 600 x 400 showing the extent, drawn.
    void start(int setting, const WKSEnvelope& shown)
    {
        // Settings and frame are reset first because cases in a loop share them: a fixed scale
        // left by one case would otherwise decide the next.
        mapViewSettings().resizeview = setting;
        frame()->FixedScale = 0;
        frame()->FixedEnvelope = nullptr;
        frame()->FixedScales.clear();
        // The size is settled and drawn before the extent is set, so that the extent is fitted
        // into 600 x 400 and not into the size the previous case ended with.
        resizeTo(600, 400);
        draw();
        view->mapControl()->setExtent(shown);
        draw();
    }
    static WKSPoint centreOf(const WKSEnvelope& e) { return {(e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2}; }
    // The control's fit of an extent into its current size.
    double fitUnitsPerPixel(const WKSEnvelope& e)
    {
        // The larger ratio wins, so the whole extent stays visible. For kAfrica in a control of
        // 600 x 400, 70 / 600 is about 0.117 and 72 / 400 is 0.18; the result is 0.18, and the
        // width shown grows to 108.
        const QSize s = controlSize();
        return std::max((e.maxx - e.minx) / s.width(), (e.maxy - e.miny) / s.height());
    }
    void expectCentre(const WKSPoint& c)
    {
        EXPECT_NEAR(t()->centre().x, c.x, 1e-7);
        EXPECT_NEAR(t()->centre().y, c.y, 1e-7);
    }
    // Compares centre and units per pixel, not bounds, since the visible bounds exceed the extent
    // on one axis unless the shapes match.
    void expectFits(const WKSEnvelope& e)
    {
        expectCentre(centreOf(e));
        EXPECT_NEAR(t()->mapUnitsPerPixel(), fitUnitsPerPixel(e), 1e-9 * fitUnitsPerPixel(e));
    }
};

enum class FrameMode { Plain,
                       FixedScale,
                       FixedExtent,
                       FixedExtentWithoutEnvelope };
// FitShown and KeepScale are judged by what was drawn just before the resize, the other two by the
// value fixed in the frame.
enum class Expect { FitShown,
                    FitFixedEnvelope,
                    KeepScale,
                    FixedScale };

}  // namespace

TEST_F(ResizeFixture, ResizeKeepsTheExtentOrTheScaleAsSetAndAsTheFrameFixes)
{
    struct Case {
        const char* name;
        int setting;
        FrameMode mode;
        int w, h;
        Expect expect;
    };
    // Growing one side only gives the same units per pixel under both settings, as the other side
    // still limits the fit; the plain 300 x 200 cases tell them apart, where the fit doubles the
    // value.
    const Case cases[] = {
        {"fit, wider", 0, FrameMode::Plain, 900, 400, Expect::FitShown},
        {"fit, taller", 0, FrameMode::Plain, 600, 700, Expect::FitShown},
        {"fit, smaller", 0, FrameMode::Plain, 300, 200, Expect::FitShown},
        {"keep scale, wider", 1, FrameMode::Plain, 900, 400, Expect::KeepScale},
        {"keep scale, taller", 1, FrameMode::Plain, 600, 700, Expect::KeepScale},
        {"keep scale, smaller", 1, FrameMode::Plain, 300, 200, Expect::KeepScale},
        {"fixed scale under fit", 0, FrameMode::FixedScale, 900, 400, Expect::FixedScale},
        {"fixed scale under fit, smaller", 0, FrameMode::FixedScale, 300, 200, Expect::FixedScale},
        {"fixed scale under keep scale", 1, FrameMode::FixedScale, 600, 700, Expect::FixedScale},
        {"fixed extent under fit", 0, FrameMode::FixedExtent, 900, 400, Expect::FitFixedEnvelope},
        {"fixed extent under fit, taller", 0, FrameMode::FixedExtent, 600, 700, Expect::FitFixedEnvelope},
        {"fixed extent under keep scale", 1, FrameMode::FixedExtent, 300, 200, Expect::KeepScale},
        {"fixed extent without envelope", 0, FrameMode::FixedExtentWithoutEnvelope, 900, 400, Expect::FitShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.setting, kAfrica);
        // Taken from the scale already shown, so fixing it leaves the picture as it is until the
        // resize.
        const double fixedDenominator = 1.0 / t()->scaleRatio();
        switch (c.mode) {
        case FrameMode::Plain: break;
        case FrameMode::FixedScale: frame()->FixedScale = fixedDenominator; break;
        case FrameMode::FixedExtent:
            // A FixedScale of -1 selects the fixed extent; a positive one is the scale's
            // denominator.
            frame()->FixedScale = -1;
            frame()->FixedEnvelope = kv::engine::makeEnvelope(kAsia.minx, kAsia.miny, kAsia.maxx, kAsia.maxy);
            break;
        case FrameMode::FixedExtentWithoutEnvelope:
            frame()->FixedScale = -1;
            // An envelope object without bounds, unlike the null pointer that start() sets; the
            // shown extent is then expected to be fitted.
            frame()->FixedEnvelope = kv::engine::makeEnvelope();
            break;
        }
        // Drawn before the reference values are read, so that they include the effect of the
        // frame's mode.
        draw();
        const WKSEnvelope shown = t()->visibleBounds();
        const WKSPoint centre = t()->centre();
        const double upp = t()->mapUnitsPerPixel();

        resizeTo(c.w, c.h);
        draw();
        // The new size must have reached the transformation, or the comparisons below would say
        // nothing about the resize.
        ASSERT_EQ(t()->deviceFrame().size(), controlSize());
        switch (c.expect) {
        case Expect::FitShown: expectFits(shown); break;
        case Expect::FitFixedEnvelope: expectFits(kAsia); break;
        case Expect::KeepScale:
            expectCentre(centre);
            EXPECT_NEAR(t()->mapUnitsPerPixel(), upp, 1e-9 * upp);
            break;
        case Expect::FixedScale:
            expectCentre(centre);
            EXPECT_NEAR(1.0 / t()->scaleRatio(), fixedDenominator, 1e-6 * fixedDenominator);
            break;
        }
    }
}

TEST_F(ResizeFixture, FitFollowsWhatTheUserShowsAroundTheResize)
{
    // Navigation before, between and after resizes decides what is fitted:
    // never an extent the user has moved away from, and no creeping out
    // when the window shrinks and grows back.
    struct Case {
        const char* name;
        bool drawBeforeResize;
        bool navigateAfterResize;
    };
    const Case cases[] = {
        {"zoom drawn before the resize", true, false},
        {"zoom not drawn yet at the resize", false, false},
        {"zoom after the resize, before its drawing", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(0, kAfrica);
        if (!c.navigateAfterResize) view->mapControl()->setExtent(kAsia);
        if (c.drawBeforeResize) draw();
        const WKSEnvelope shown = t()->visibleBounds();
        resizeTo(900, 500);
        if (c.navigateAfterResize) view->mapControl()->setExtent(kAsia);
        draw();
        expectFits(c.navigateAfterResize ? kAsia : shown);
    }

    start(0, kAfrica);
    const WKSEnvelope original = t()->visibleBounds();
    // With a control of these sizes, 108 x 72 is shown at 0.18, and the narrow window needs 0.36,
    // showing 108 x 144. Fitting that taller extent on the way back would stay at 0.36; keeping
    // the original returns to 0.18.
    resizeTo(300, 400);
    draw();
    draw();  // drawn again unchanged: still the same extent kept
    resizeTo(600, 400);
    draw();
    expectFits(original);
    EXPECT_NEAR(t()->visibleBounds().maxx - t()->visibleBounds().minx, original.maxx - original.minx, 1e-7);

    // A pan between two resizes is what the second one keeps.
    resizeTo(300, 400);
    draw();
    view->mapControl()->centreAt(10, 10);
    draw();
    // Read after the pan in the narrow window, so its full height counts, not that of the original
    // extent.
    const WKSEnvelope panned = t()->visibleBounds();
    resizeTo(700, 500);
    draw();
    expectFits(panned);
}

TEST_F(ResizeFixture, FixedScalesHoldOverEveryResize)
{
    for (int setting : {0, 1}) {
        SCOPED_TRACE(setting);
        start(setting, kAfrica);
        const double r = t()->scaleRatio();
        // The draw moves to r / 1.3 as the nearest: it is about 0.23 r away, the others 0.75 r and
        // 2 r.
        const std::vector<double> scales{r / 4, r / 1.3, r * 3};
        frame()->FixedScales = scales;
        draw();
        EXPECT_NEAR(t()->scaleRatio(), r / 1.3, 1e-12 * r);
        // Pan, then resize twice: the scale stays on the list and the centre
        // is the one panned to, not one remembered before.
        view->mapControl()->centreAt(20, 5);
        draw();
        for (QSize s : {QSize(900, 400), QSize(300, 250)}) {
            resizeTo(s.width(), s.height());
            draw();
            const double now = t()->scaleRatio();
            // Which listed scale a resize ends on is left open; it only has to match one of them.
            EXPECT_TRUE(std::any_of(scales.begin(), scales.end(),
                                    [now](double s) { return std::fabs(s - now) <= 1e-12 * s; }))
                << now;
            expectCentre({20, 5});
        }
    }
}

TEST_F(ResizeFixture, TogglingTheScrollBarsKeepsTheShownExtentUnderFit)
{
    start(0, kAfrica);
    const WKSEnvelope shown = t()->visibleBounds();
    const QSize before = controlSize();
    view->OnToggleScrollBars();
    QCoreApplication::processEvents();
    draw();
    // Without a change in the control's size the fit below would hold trivially.
    ASSERT_NE(controlSize(), before);
    expectFits(shown);
    view->OnToggleScrollBars();
}
