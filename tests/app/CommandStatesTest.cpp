// What the menus and toolbars offer in each view: commands whose work is not
// built yet, or that have nothing to act on in the shown view, are disabled;
// the ones that work stay enabled.
#include <gtest/gtest.h>

#include <QAction>

#include "document/CKestrava3View.h"
#include "tests/app/AppTestSupport.h"

using kv::com::ComPtr;

TEST_F(AppTest, CommandsWithoutEffectInTheShownViewAreDisabled)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    kv::framework::CommandRouter* router = frame->router();
    auto enabled = [router](int id) {
        QAction* a = router->action(id);
        router->updateAction(a);
        return a->isEnabled();
    };
    struct Case {
        int id;
        const char* name;
        bool inMapView;
        bool inLayout;
    } cases[] = {
        {57600, "New", true, true},
        {57601, "Open", true, true},
        {57603, "Save", true, true},
        {32787, "Add Layer", true, true},
        {57607, "Print", true, false},
        {32783, "Map View", true, true},
        {34332, "Rulers", true, true},
        {32788, "Zoom In", true, false},
        {32790, "Pan", true, false},
        {32791, "Fixed Zoom In", true, false},
        {32792, "Fixed Zoom Out", true, false},
        {32793, "Full Extent", true, false},
        {32803, "Refresh", true, false},
        {32797, "Select Features", false, false},
        {32796, "Identify", false, false},
        {32807, "Line Measurement", false, false},
        {32850, "Clear Selection", false, false},
    };
    for (bool layout : {false, true}) {
        if (layout) router->execute(32785);
        for (const Case& c : cases)
            EXPECT_EQ(enabled(c.id), layout ? c.inLayout : c.inMapView)
                << c.name << (layout ? " in the page layout" : " in the map view");
    }
    app.ExitInstance();
}

TEST_F(AppTest, TheMapToolsStayWithTheMapViewAcrossViewSwitches)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    CKestrava3View* view = frame->mapViewWnd();
    addSampleLayer(frame, "world.shp");
    kv::framework::CommandRouter* router = frame->router();
    router->execute(32790);  // Pan
    const ComPtr<IUnknown> pan = view->builtInTool(32790);
    ASSERT_TRUE(pan);
    EXPECT_TRUE(kv::com::sameObject(view->mapControl()->currentTool(), pan));

    // The page layout takes the mouse: the map's tool lets go.
    router->execute(32785);
    EXPECT_FALSE(view->mapControl()->currentTool());
    router->execute(32783);
    EXPECT_TRUE(kv::com::sameObject(view->builtInTool(32790), pan)) << "the tools are made once";

    // Full Extent runs on the map view after the switches.
    view->displayTransformation()->setScaleRatio(view->displayTransformation()->scaleRatio() * 50);
    const WKSEnvelope zoomed = view->displayTransformation()->visibleBounds();
    router->execute(32793);
    const WKSEnvelope full = view->displayTransformation()->visibleBounds();
    EXPECT_GT(full.maxx - full.minx, (zoomed.maxx - zoomed.minx) * 10);
    app.ExitInstance();
}
