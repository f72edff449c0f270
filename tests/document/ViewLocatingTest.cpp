// Locating on the map and the view's deferred work: zooming to a point, the
// page's map frame under the layout, the point flash, the launchers' layer
// rule, the merged selection count, the layers released later, the right
// button's one menu and the map viewer's loan of the view's targets.
#include <gtest/gtest.h>

#include <QTest>

#include "common/controls/CToolTipEx.h"
#include "document/MapTips.h"
#include "document/WithoutPageLayout.h"
#include "document/WithoutMapWindows.h"
#include "document/WithoutDocumentFrame.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/control/NavigationTools.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/HeardAutomationEvents.h"

using kv::com::ComPtr;

namespace {

// The frame as these tests see it: whether the page layout is shown, and
// what reaches the status bar and the context menus.
struct WatchedFrame : WithoutDocumentFrame {
    // Set by a test to make the view believe the page layout is in front; the view asks through
    // layoutViewActive().
    bool layoutShown = false;
    // Keeps each text in the order it came, empty ones too, so a cleared status bar counts as an
    // entry.
    std::vector<QString> status;
    int menus = 0;
    bool layoutViewActive() override { return layoutShown; }
    void setStatusText(const QString& text) override { status.push_back(text); }
    bool frameShown() override { return true; }
    void showMapContextMenu(const QPoint&, int) override { ++menus; }
};

struct ViewLocating : kv::test::ShownViewFixture {
    ComPtr<IFeatureLayer> squares;
    WatchedFrame frame;
    // Must stay declared after frame: members are built in order and destroyed in reverse, so the
    // slot never refers to a frame that is gone. It is also in place before SetUp runs.
    kv::framework::ScopedInterface<IDocumentFrame> frameInPlace{documentFrameSlot(), frame};

    void SetUp() override
    {
        ShownViewFixture::SetUp();
        // Each square is its lower left corner and its side. The farthest reaches (42, 42), so the
        // extent set below shows all three.
        squares = kv::test::squaresLayer("located", {{0, 0, 10}, {20, 0, 4}, {40, 40, 2}});
        view->GetActiveMap().query<ILayerGroup>()->add(squares.query<IMapLayer>().get());
        view->ZoomToExtent({-5, -5, 50, 50}, false);
    }
    ComPtr<IDisplayTransformation> t() { return view->displayTransformation(); }
    // Replaces the selection by the features with these ids; an id given twice selects its feature
    // once.
    void select(std::initializer_list<int32_t> ids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t id : ids) filter->addId(id);
        squares.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    }
};

}  // namespace

TEST_F(ViewLocating, ZoomingToAPointZoomsInTwentyTimesButNeverPastOneToOne)
{
    // Twenty times 1:50000 is 1:2500. From 1:10 below, twenty times would give 2:1, so the ratio
    // stops at 1.
    t()->setScaleRatio(1.0 / 50000);
    view->ZoomToGeometry(kv::engine::makePoint(3, 4).query<IGeometry>().get(), false);
    EXPECT_NEAR(1.0 / t()->scaleRatio(), 2500, 1e-6);
    EXPECT_NEAR(t()->centre().x, 3, 1e-9);
    EXPECT_NEAR(t()->centre().y, 4, 1e-9);
    t()->setScaleRatio(1.0 / 10);
    view->ZoomToGeometry(kv::engine::makePoint(3, 4).query<IGeometry>().get(), false);
    EXPECT_DOUBLE_EQ(t()->scaleRatio(), 1.0);
    // Narrow in one direction only: an extent, shown whole.
    t()->setScaleRatio(1.0 / 50000);
    // Only 0.000005 wide but 0.5 high, so it must not be taken for a point. The height shown has
    // to hold 1 to 1.5 and stay below 0.6.
    view->ZoomToGeometry(kv::engine::makeEnvelope(7, 1, 7.000005, 1.5).query<IGeometry>().get(), false);
    const WKSEnvelope shown = t()->visibleBounds();
    EXPECT_LE(shown.miny, 1.0 + 1e-9);
    EXPECT_GE(shown.maxy, 1.5 - 1e-9);
    EXPECT_LT(shown.maxy - shown.miny, 0.6);
}

TEST_F(ViewLocating, WithThePageLayoutShownThePagesMapFrameFollows)
{
    // The page layout hears which map's frame it is to bring up to date.
    struct HeardPageLayout : WithoutPageLayout {
        std::vector<ComPtr<IMap>> updated;
        void updateLayoutMapFrame(IMap* map) override { updated.emplace_back(map); }
    } page;
    const kv::framework::ScopedInterface<IPageLayout> heard(pageLayoutSlot(), page);
    const auto& updated = page.updated;
    // From here the view takes the layout for the active one. Its own transformation must still
    // move, and the pan and the zoom must each report the map once, hence two entries.
    frame.layoutShown = true;
    view->PanToPoint(kv::engine::makePoint(21, 2).get());
    EXPECT_NEAR(t()->centre().x, 21, 1e-9);
    view->ZoomToGeometry(kv::engine::makeEnvelope(0, 0, 10, 10).query<IGeometry>().get(), true);
    EXPECT_NEAR(t()->centre().x, 5, 1e-9);
    ASSERT_EQ(updated.size(), 2u);
    EXPECT_TRUE(kv::com::sameObject(updated[0], view->GetActiveMap()));
    // The margin: a thirtieth of the window on each side.
    const WKSEnvelope shown = t()->visibleBounds();
    const double perPixel = (shown.maxx - shown.minx) / t()->deviceFrame().width();
    // The smaller side is compared because the square fits tightly only there; the other side
    // shows more. With a window 600 pixels high the margin is 20 pixels on each side, so 10 units
    // plus 40 pixels' worth, give or take about one pixel.
    EXPECT_NEAR(std::min(shown.maxx - shown.minx, shown.maxy - shown.miny),
                10 + 2 * perPixel * (t()->deviceFrame().height() / 30), perPixel * 1.01);
}

TEST_F(ViewLocating, APointOutsideTheWindowIsNotFlashedAndTheLinesMeetAtThePoint)
{
    // The result tells whether the point was flashed: (500, 500) lies far outside the extent set
    // in SetUp, (5, 5) inside it.
    EXPECT_EQ(view->FlashLocation(kv::engine::makePoint(500, 500).get()), 0);
    EXPECT_EQ(view->FlashLocation(kv::engine::makePoint(5, 5).get()), 1);
    const QRect client(0, 0, 101, 51);
    const QPoint p(30, 20);
    // Step 5 of 10 is halfway. Each line starts on an edge of the client area and has covered half
    // the way to p: from the bottom, 50 towards 20 gives 35; from the right, 100 towards 30 gives
    // 65. At step 10 all four end at p.
    const auto half = CKestrava3View::FlashLocationLines(client, p, 5);
    EXPECT_EQ(half[0], QLine(30, 0, 30, 10));
    EXPECT_EQ(half[1], QLine(30, 50, 30, 35));
    EXPECT_EQ(half[2], QLine(0, 20, 15, 20));
    EXPECT_EQ(half[3], QLine(100, 20, 65, 20));
    for (const QLine& line : CKestrava3View::FlashLocationLines(client, p, 10)) EXPECT_EQ(line.p2(), p);
}

TEST_F(ViewLocating, TheLaunchersNeedFeatureLayersAtAnyDepth)
{
    auto map = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    EXPECT_FALSE(CKestrava3View::HasFeatureLayers(map.get(), 1));
    EXPECT_FALSE(CKestrava3View::HasFeatureLayers(nullptr, 1));
    // One hidden layer inside a group layer counts.
    auto group = kv::com::createInstance<ILayerGroup>(kv::engine::CLSID_GroupLayer);
    auto hidden = kv::test::squaresLayer("hidden", {{0, 0, 1}});
    hidden.query<IMapLayer>()->setVisible(false);
    group->add(hidden.query<IMapLayer>().get());
    map.query<ILayerGroup>()->add(kv::com::query<IMapLayer>(group.get()).get());
    EXPECT_TRUE(CKestrava3View::HasFeatureLayers(map.get(), 1));
    // The second argument is the least number of feature layers wanted. The group itself does not
    // count, so the map has one until the second layer is added.
    EXPECT_FALSE(CKestrava3View::HasFeatureLayers(map.get(), 2));
    map.query<ILayerGroup>()->add(kv::test::squaresLayer("second", {{0, 0, 1}}).query<IMapLayer>().get());
    EXPECT_TRUE(CKestrava3View::HasFeatureLayers(map.get(), 2));
}

TEST_F(ViewLocating, TenSelectionChangesGiveOneStatusUpdateAndNoneClearsIt)
{
    const std::vector<QString>& shown = frame.status;
    // The ids vary from call to call, and the last call, with i = 9, selects 1 and 2. That gives
    // the count of 2 in the text.
    for (int i = 0; i < 10; ++i) select({1 + i % 3, 2});
    // The changes only ask for an update; the text is written later, once events are processed.
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 1; }, 2000));
    // Waits on after the first text, so that a second update arriving late would be caught by the
    // size check.
    QTest::qWait(300);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("Number of features selected: 2"));
    EXPECT_EQ(view->selectedCount(), 2);
    squares.query<IFeatureSelection>()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2; }, 2000));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].isEmpty());
    EXPECT_EQ(view->selectedCount(), 0);
}

TEST_F(ViewLocating, TheContentsHandOverRemovedLayersThatGoWithOneLayersChanged)
{
    std::vector<std::string> events;
    kv::test::HeardAutomationEvents automation;
    automation.onEvent = [&](const char* e, IMap*, IMapLayer*) { events.emplace_back(e); };
    auto gone = kv::test::squaresLayer("gone", {{0, 0, 1}});
    IFeatureLayer* raw = gone.get();
    // A reference of the test's own keeps the layer alive, and lets the values Release returns
    // tell who else holds it.
    raw->AddRef();
    view->queueLayerRelease(gone.query<IUnknown>());
    gone = nullptr;
    // Held by the view and by this test.
    EXPECT_EQ(raw->Release(), 1u);
    // Taken again while the view still holds the layer, so that raw outlives the timer call. The
    // last Release then returns 0, which shows the view has let go, and raw must not be used after
    // it.
    raw->AddRef();
    // Called directly instead of waiting for the timer; this empties the queue and raises the
    // single event.
    view->OnTimer(CKestrava3View::kDeferredWorkTimer);
    EXPECT_FALSE(view->layersQueued());
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(events, std::vector<std::string>{"LayersChanged"});
}

TEST_F(ViewLocating, TwoRightClicksFourHundredMillisecondsApartOpenOneMenu)
{
    const int& menus = frame.menus;
    std::vector<std::string> heard;
    kv::test::HeardAutomationEvents automation;
    automation.onMouse = [&](const char* e, int button, int shift, int x, int y) {
        heard.push_back(std::string(e) + " " + std::to_string(button) + " " + std::to_string(shift) + " " +
                        std::to_string(x) + "," + std::to_string(y));
    };
    // The second argument is the time in milliseconds, passed in so that the test need not wait.
    EXPECT_TRUE(view->OnRightButtonRelease(QPoint(10, 20), 1000));
    EXPECT_FALSE(view->OnRightButtonRelease(QPoint(11, 21), 1400));
    // Each release postpones the next menu: 400 ms after the swallowed one is still too soon.
    EXPECT_FALSE(view->OnRightButtonRelease(QPoint(12, 22), 1800));
    // 500 ms after the last release is long enough. Had the time run from the last menu opened, at
    // 1000, the release at 1800 would already have opened one.
    EXPECT_TRUE(view->OnRightButtonRelease(QPoint(13, 23), 2300));
    EXPECT_EQ(menus, 2);
    // A swallowed release raises no MouseUp event either, so only the two that opened a menu are
    // heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"MouseUp 2 0 10,20", "MouseUp 2 0 13,23"}));
}

TEST_F(ViewLocating, AMapViewerBorrowsTheTargetsAndTheIdentifyPaneFollows)
{
    // The identify pane that the map windows would have follows the map in use.
    struct IdentifyPaneFollowing : WithoutMapWindows {
        std::vector<ComPtr<IMap>> maps;
        void setIdentifyMapAndDisplay(IMap* map, IDisplay*) override { maps.emplace_back(map); }
    } windows;
    const kv::framework::ScopedInterface<IMapWindows> windowsInPlace(mapWindowsSlot(), windows);
    const std::vector<ComPtr<IMap>>& identifyMaps = windows.maps;
    auto viewerMap = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    auto viewerDisplay = kv::com::createInstance<IDisplay>(kv::engine::CLSID_ScreenDisplay);
    // Taken before the loan, to compare with what RestoreFromViewer puts back.
    ComPtr<IDisplay> own = view->GetDisplay();
    ComPtr<ICommandTarget> ownTarget = view->GetCommandTarget();
    QObject viewer;
    view->RedirectToViewer(nullptr, viewerDisplay.get(), viewerMap.get(), &viewer);
    EXPECT_TRUE(kv::com::sameObject(view->GetDisplay(), viewerDisplay));
    EXPECT_TRUE(kv::com::sameObject(view->redirectedMap(), viewerMap));
    EXPECT_EQ(view->viewerData(), &viewer);
    // Lent twice: the view's own display is still the one to go back to.
    view->RedirectToViewer(nullptr, viewerDisplay.get(), nullptr, &viewer);
    // One call undoes both loans; they do not nest.
    view->RestoreFromViewer();
    EXPECT_TRUE(kv::com::sameObject(view->GetDisplay(), own));
    EXPECT_TRUE(kv::com::sameObject(view->GetCommandTarget(), ownTarget));
    EXPECT_FALSE(view->redirectedMap());
    EXPECT_EQ(view->viewerData(), nullptr);
    // One notice for each of the two loans and one for the return, which names the view's active
    // map again.
    ASSERT_EQ(identifyMaps.size(), 3u);
    EXPECT_TRUE(kv::com::sameObject(identifyMaps[0], viewerMap));
    EXPECT_TRUE(kv::com::sameObject(identifyMaps[2], view->GetActiveMap()));
}

TEST_F(ViewLocating, ADeactivatedViewHidesItsMapTip)
{
    squares.query<IFieldInfos>()->setMapTips(true);
    const QPoint p = t()->mapToDevice(5, 5).toPoint();
    // The tip has to be up first; otherwise the check after the deactivation would pass without
    // anything having been hidden.
    ASSERT_TRUE(view->mapTips().showAt(p));
    ASSERT_TRUE(view->mapTips().tip()->shown());
    view->OnActivateView(false);
    EXPECT_FALSE(view->mapTips().tip()->shown());
}

namespace {
// Stands in for the Hyperlink tool that the map windows give the view.
class RecordingTool : public kv::engine::NavigationCommand {
public:
    RecordingTool() : NavigationCommand("Hyperlink", "Hyperlink") {}
    void mouseDown(int32_t button, int32_t, int32_t x, int32_t y) override
    {
        clicks.push_back(QPoint(x, y));
        // Notes whether the tool had its control at the moment of the click, and whether the click
        // came as a left one.
        hooked = ctrl_ != nullptr && button == kButtonLeft;
    }
    std::vector<QPoint> clicks;
    bool hooked = false;
};
}  // namespace

TEST_F(ViewLocating, TheLayoutsHyperlinkClickIsTheViewsHyperlinkToolClickingThere)
{
    // Without a Hyperlink tool in the view the click is refused.
    EXPECT_FALSE(view->OpenHyperlinkAt(QPoint(5, 5)));
    kv::com::ComPtr<RecordingTool> tool = kv::com::make<RecordingTool>();
    // The map windows hand the view this as its Hyperlink tool.
    struct HyperlinkToolMaker : WithoutMapWindows {
        ComPtr<IUnknown> hyperlink;
        ComPtr<IUnknown> makeWindowTool(int id, CKestrava3View*) override
        {
            return id == kv::ids::ID_HYPERLINK ? hyperlink : nullptr;
        }
    } windows;
    windows.hyperlink = ComPtr<IUnknown>(static_cast<IKvCommand*>(tool.get()));
    {
        // The map windows are needed only while CompleteViewSetup fetches the tools. The view
        // keeps the tool it got, so the click below works after the slot has been put back.
        const kv::framework::ScopedInterface<IMapWindows> windowsInPlace(mapWindowsSlot(), windows);
        view->CompleteViewSetup();
    }
    // Detached so that a control given during setup does not account for hooked below:
    // OpenHyperlinkAt has to hook the tool before it passes the click on.
    tool->detach();
    ASSERT_TRUE(view->OpenHyperlinkAt(QPoint(40, 30)));
    EXPECT_EQ(tool->clicks, std::vector<QPoint>{QPoint(40, 30)});
    EXPECT_TRUE(tool->hooked);
}
