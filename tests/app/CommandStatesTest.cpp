// What the menus and toolbars offer in each view: commands whose work is not
// built yet, or that have nothing to act on in the shown view, are disabled;
// the ones that work stay enabled.
#include <gtest/gtest.h>

#include <QAction>

#include "document/CKestrava3View.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;

TEST_F(AppTest, CommandsWithoutEffectInTheShownViewAreDisabled)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    kv::framework::CommandRouter* router = frame->router();
    // The action is updated before its state is read, so the answer belongs to the view shown now
    // and not to an earlier update. Each id passed in must have an action in the router, since the
    // pointer is used directly.
    auto enabled = [router](int id) {
        QAction* a = router->action(id);
        router->updateAction(a);
        return a->isEnabled();
    };
    // The two flags are the states expected with one layer loaded. Print, with true and false,
    // must be enabled in the map view and disabled in the page layout; Identify and Clear
    // Selection stay disabled in both, although a layer is there.
    struct Case {
        int id;
        const char* name;
        bool inMapView;
        bool inLayout;
    } cases[] = {
        {ID_FILE_NEW, "New", true, true},
        {ID_FILE_OPEN, "Open", true, true},
        {ID_FILE_SAVE, "Save", true, true},
        {ID_FILE_ADD_LAYER, "Add Layer", true, true},
        {ID_FILE_PRINT, "Print", true, false},
        {ID_VIEW_MAP, "Map View", true, true},
        {ID_VIEW_RULERS, "Rulers", true, true},
        {ID_ZOOM_IN, "Zoom In", true, false},
        {ID_PAN, "Pan", true, false},
        {ID_FIXED_ZOOM_IN, "Fixed Zoom In", true, false},
        {ID_FIXED_ZOOM_OUT, "Fixed Zoom Out", true, false},
        {ID_FULL_EXTENT, "Full Extent", true, false},
        {ID_VIEW_REFRESH, "Refresh", true, true},
        {ID_SELECT_FEATURES, "Select Features", true, false},
        {ID_IDENTIFY, "Identify", false, false},
        {ID_LINE_MEASUREMENT, "Line Measurement", true, false},
        {ID_SELECTION_CLEAR, "Clear Selection", false, false},
    };
    // The map view is checked first because the frame starts in it. Only the second pass switches
    // to the layout, and nothing switches back.
    for (bool layout : {false, true}) {
        if (layout) router->execute(ID_VIEW_LAYOUT);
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
    router->execute(ID_PAN);
    // This reference keeps the tool alive across the switches, so the later comparison is with the
    // same object and not with a new one at a reused address.
    const ComPtr<IUnknown> pan = view->builtInTool(ID_PAN);
    ASSERT_TRUE(pan);
    EXPECT_TRUE(kv::com::sameObject(view->mapControl()->currentTool(), pan));

    // The page layout takes the mouse: the map's tool lets go.
    router->execute(ID_VIEW_LAYOUT);
    EXPECT_FALSE(view->mapControl()->currentTool());
    router->execute(ID_VIEW_MAP);
    EXPECT_TRUE(kv::com::sameObject(view->builtInTool(ID_PAN), pan)) << "the tools are made once";

    // Full Extent runs on the map view after the switches.
    view->displayTransformation()->setScaleRatio(view->displayTransformation()->scaleRatio() * 50);
    // A scale ratio 50 times larger shows a much smaller piece of the map. If the full width were
    // 360, about 7.2 would be visible here, and Full Extent would have to bring back more than 72;
    // the factor of ten leaves room for margins.
    const WKSEnvelope zoomed = view->displayTransformation()->visibleBounds();
    router->execute(ID_FULL_EXTENT);
    const WKSEnvelope full = view->displayTransformation()->visibleBounds();
    EXPECT_GT(full.maxx - full.minx, (zoomed.maxx - zoomed.minx) * 10);
    app.ExitInstance();
}
