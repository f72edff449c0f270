// Several maps in one document as the program shows them: stepping to the
// next map frame with Ctrl+Tab, what follows the active frame (Previous and
// Next Extent, the current tool, a drawing in progress), what a dropped map
// leaves behind; spatial bookmarks made, listed and visited from the menu;
// the map's middle button and scroll keys; each map's extent history
// starting with what the user first sees of it.
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QtTest/QTest>

#include "app/CDlgInputStr.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "app/PlaceholderViews.h"
#include "app/ViewSwitching.h"
#include "common/graphics/GraphicElements.h"
#include "document/CCommandImpl.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/com/ComObject.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

// Drives a running program through its map view and reads back what the view shows. The helpers
// look up the view's active map, display transformation and control on each call, so they follow a
// switch of map frame or a new document without being told. start() comes first in each test,
// since the view is used directly afterwards; openSample() then replaces the first document where
// two maps are needed.
struct MapFramesProgram : kv::test::ShownProgram {
    QWidget* control() const { return view->mapControl()->widget(); }
    QString activeMapName() const { return QString::fromStdString(view->GetActiveMap().query<IMapProperties>()->name()); }
    WKSEnvelope shown() const { return view->displayTransformation()->visibleBounds(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // sendEvent delivers the event straight to the map's widget, whatever has the focus, and
        // returns once it is handled. A test can therefore check the result of a key at once,
        // apart from work the program posts for later.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(control(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(control(), &release);
    }
    // The Spatial Bookmark menu, updated as when it opens.
    QMenu* bookmarkMenu() const
    {
        QAction* newBookmark = frame->router()->action(ID_BOOKMARK_NEW);
        // The menu is found by the New Bookmark action it holds, not by its title. Emitting
        // aboutToShow runs what is connected to it, as a real opening would, so the items read
        // afterwards are up to date.
        for (QMenu* m : frame->findChildren<QMenu*>()) {
            if (!m->actions().contains(newBookmark)) continue;
            Q_EMIT m->aboutToShow();
            return m;
        }
        return nullptr;
    }
    bool openSample()
    {
        const QString path = kv::test::scratchFile("sample.kvd");
        QString error;
        // The sample is built only when the scratch folder does not hold it yet; a file from an
        // earlier call is opened as it is. A failed build gives false, just as a failed opening
        // does.
        if (!QFileInfo::exists(path) && !BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), path, &error))
            return false;
        return app->OpenDocumentFile(path);
    }
};

QStringList itemTexts(QMenu* menu)
{
    // Texts come back as the actions hold them, with a doubled ampersand where one is to be seen.
    // Separators are left out, so positions in the list count real items only.
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

bool near(const WKSEnvelope& a, const WKSEnvelope& b, double tolerance)
{
    // Each edge is compared on its own and has to differ by less than the tolerance. A NaN in
    // either envelope makes the comparison false, so it cannot pass as a match.
    return std::fabs(a.minx - b.minx) < tolerance && std::fabs(a.maxx - b.maxx) < tolerance &&
           std::fabs(a.miny - b.miny) < tolerance && std::fabs(a.maxy - b.maxy) < tolerance;
}

// An element that finds its map frame through the object it is given (as
// the page's map-frame elements do).
class FrameLinkElement : public kv::com::ComObject<IMapElement, IMapFrameLink> {
public:
    // Null until setFrameFinder is called. The test reads it to see which object the element was
    // given.
    ComPtr<IUnknown> finder;
    void setFrameFinder(IUnknown* f) override { finder = f; }
    // From here on the members give the neutral answers the interface needs (no geometry, no
    // symbol, never hit), so the element takes part in nothing but the linking.
    std::string name() override { return "frame"; }
    void setName(const std::string&) override {}
    uint32_t flags() override { return 0; }
    void setFlags(uint32_t) override {}
    ComPtr<IGeometry> geometry() override { return {}; }
    void setGeometry(IGeometry*) override {}
    ComPtr<ISymbol> symbol() override { return {}; }
    void setSymbol(ISymbol*) override {}
    WKSEnvelope bounds() override { return {}; }
    void draw(IDisplay*, ICancelTracker*) override {}
    int32_t hitTest(double, double, double, bool) override { return kHitMiss; }
    void applyTransform(const QTransform&) override {}
};

}  // namespace

TEST_F(AppTest, ReadMapFramesLinkTheirMapFrameElementsToTheView)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.openSample());
    // Elements that the map's graphics hold when the frame list is read, one
    // of them inside a group (the list without its element keeps only the
    // active map).
    auto direct = kv::com::make<FrameLinkElement>();
    auto grouped = kv::com::make<FrameLinkElement>();
    auto group = kv::com::createInstance<IMapGroupElement>(kv::engine::CLSID_GroupElement);
    // This element can be reached only through the group, so its finder shows that the linking
    // goes down into group members and does not stop at the top level.
    group->addMember(static_cast<IMapElement*>(grouped.get()));
    auto graphics = FindGraphicsLayer(p.view->GetActiveMap().query<IMapElements>().get());
    graphics->add(static_cast<IMapElement*>(direct.get()));
    graphics->add(group.query<IMapElement>().get());
    // Both elements have to be in the active map's graphics before this call, because the links
    // are made while the frame list is read. The empty node keeps the active map, and with it the
    // graphics just filled.
    p.view->SerializeMapFramesXml(XmlNode(), true);
    EXPECT_TRUE(kv::com::sameObject(direct->finder, p.view->GetCommandTarget()));
    EXPECT_TRUE(kv::com::sameObject(grouped->finder, p.view->GetCommandTarget()));
}

TEST_F(AppTest, CtrlTabStepsThroughTheMapsOfTheSampleAndWrapsAround)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.openSample());
    // The wrap-around below counts on exactly two maps: one step leads from World to Landsat, the
    // next one back.
    ASSERT_EQ(p.view->frameCount(), 2);
    EXPECT_EQ(p.activeMapName(), QStringLiteral("World"));
    p.control()->setFocus();

    QCoreApplication::processEvents();  // the opened document fits the window first
    // Taken before the first switch and compared after the round trip, to show that showing
    // Landsat in between did not disturb World's place and scale.
    const WKSPoint worldCentre = p.view->displayTransformation()->centre();
    const double worldScale = p.view->displayTransformation()->scaleRatio();
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(p.activeMapName(), QStringLiteral("Landsat"));
    EXPECT_TRUE(IsActiveViewOfClass(p.frame, &CKestrava3View::staticMetaObject));
    // The scene is in view, in the map's own system, as the sample stored it.
    const WKSEnvelope scene = p.view->GetActiveMap()->fullExtent()->extent2D(), shown = p.shown();
    // Two boxes overlap when each one starts before the other ends, on both axes. Boxes that only
    // touch do not count.
    EXPECT_TRUE(shown.minx < scene.maxx && shown.maxx > scene.minx && shown.miny < scene.maxy && shown.maxy > scene.miny);
    // Overlap alone would also hold for a view so wide that the scene is a speck in it, so the
    // width shown is limited to ten times the scene's.
    EXPECT_LT(shown.maxx - shown.minx, 10 * (scene.maxx - scene.minx));
    EXPECT_TRUE(p.view->displayTransformation()->spatialReference()->isSame(p.view->GetActiveMap()->spatialReference().get()));
    // The extent history of Previous and Next is the new map's.
    CMapFrameData* landsat = p.view->GetMapFrame(-99);
    // Addresses are compared, not contents: the command has to work on the frame's own history,
    // and two histories with equal entries would not tell the frames apart.
    EXPECT_EQ(p.frame->zoomPrevCommand()->history(), &landsat->ZoomExtents);
    EXPECT_EQ(p.frame->zoomNextCommand()->history(), &landsat->ZoomExtents);

    // Ctrl pressed on its own first, as a keyboard sends it, then Tab.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    // If Ctrl by itself already switched, this would lead to World and the Tab after it back to
    // Landsat, and the check below would fail.
    QCoreApplication::sendEvent(p.control(), &ctrl);
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(p.activeMapName(), QStringLiteral("World")) << "after the last map, the first";
    // Each map keeps its own place and scale.
    EXPECT_NEAR(p.view->displayTransformation()->centre().x, worldCentre.x, 1e-9);
    EXPECT_NEAR(p.view->displayTransformation()->centre().y, worldCentre.y, 1e-9);
    EXPECT_DOUBLE_EQ(p.view->displayTransformation()->scaleRatio(), worldScale);
    p.key(Qt::Key_Tab);
    EXPECT_EQ(p.activeMapName(), QStringLiteral("World")) << "Tab alone does not switch";
}

TEST_F(AppTest, WithOneMapCtrlTabSwitchesBetweenMapAndPage)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    p.control()->setFocus();
    // No sample is opened here, so the document has the single map it starts with and there is no
    // other map to step to.
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(IsActiveViewOfClass(p.frame, &kv::app::LayoutViewPlaceholder::staticMetaObject));
    // The page shown takes the keys, so the next Ctrl+Tab reaches it (the
    // hidden map kept them, and the key went nowhere).
    QWidget* page = p.frame->GetActiveView();
    ASSERT_TRUE(page);
    EXPECT_TRUE(p.frame->focusWidget() == page || page->isAncestorOf(p.frame->focusWidget()));
    // Called on the frame because key() sends to the map's widget, which is hidden while the page
    // is shown.
    p.frame->ActivateNextMapFrame();
    EXPECT_TRUE(IsActiveViewOfClass(p.frame, &CKestrava3View::staticMetaObject));
    QWidget* focused = p.frame->focusWidget();
    // The focus may lie on the view itself or on a widget inside it, such as the map control, so
    // both are accepted.
    EXPECT_TRUE(focused == p.view || p.view->isAncestorOf(focused));
}

TEST_F(AppTest, ActivatingAMapFrameStopsTheDrawingAndPutsDownAToolItDoesNotAllow)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.openSample());
    ComPtr<IMap> world = p.view->GetMapFrameMap(0), landsat = p.view->GetMapFrameMap(1);
    // Set while World is still active, so that the limit is in place when the activation below
    // decides about the current tool.
    p.view->GetMapFrame(1)->FixedScale = -1;  // a fixed extent: no zooming, no panning
    p.frame->router()->execute(ID_PAN);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_PAN);

    auto tracker = p.view->mapControl()->drawCancelTracker();
    // The reset makes sure that a cancelled state found afterwards comes from the activation and
    // not from something earlier.
    tracker->reset();
    // The return value is the index of the frame made active, here the second one.
    ASSERT_EQ(p.view->ActivateMapFrame(landsat.get(), true), 1);
    EXPECT_TRUE(tracker->cancelled()) << "a drawing of the old map in progress is told to stop";
    // The current tool is kept in two places, as an id in the settings and as an object in the map
    // control. Both have to be cleared, or the toolbar and the mouse would disagree.
    EXPECT_EQ(mapViewSettings().currentToolId, 0);
    EXPECT_FALSE(p.view->mapControl()->currentTool());

    // A tool the next map allows stays.
    p.view->ActivateMapFrame(world.get(), true);
    // Pan was put down by the activation above, so it has to be picked up again on World before
    // the second switch can show that it stays.
    p.frame->router()->execute(ID_PAN);
    // Zero lifts the fixed extent, so the same map that refused Pan before now allows it.
    p.view->GetMapFrame(1)->FixedScale = 0;
    p.view->ActivateMapFrame(landsat.get(), true);
    EXPECT_EQ(mapViewSettings().currentToolId, ID_PAN);
    EXPECT_TRUE(p.view->mapControl()->currentTool());
}

TEST_F(AppTest, AMapThatLeavesTheDocumentLeavesItsGraphicsAndPreviousNextForgetIt)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.openSample());
    // This reference keeps the map alive after the document has dropped it, so its graphics can
    // still be examined.
    ComPtr<IMap> landsat = p.view->GetMapFrameMap(1);
    auto graphics = FindGraphicsLayer(landsat.query<IMapElements>().get());
    ASSERT_TRUE(graphics);
    auto box = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    graphics->add(box.get());
    // One element before New is what gives the count of zero after it a meaning.
    ASSERT_EQ(graphics->count(), 1);

    ASSERT_TRUE(p.app->OnFileNew());
    EXPECT_EQ(graphics->count(), 0) << "the dropped map holds no graphics any more";
    ASSERT_EQ(p.view->frameCount(), 1);
    // The commands hold a pointer to a frame's history, so it has to be moved to the new
    // document's frame. Left on the dropped frame, it would be read by the action update below.
    EXPECT_EQ(p.frame->zoomPrevCommand()->history(), &p.view->GetMapFrame(-99)->ZoomExtents);
    // Updating Previous Extent reads only the history of a living frame.
    QAction* prev = p.frame->router()->action(ID_PREVIOUS_EXTENT);
    p.frame->router()->updateAction(prev);
    EXPECT_FALSE(prev->isEnabled());
}

TEST_F(AppTest, ANewMapFrameTakesTheDisplaysRasterOperation)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    // Set before the frame is added, since adding it is the step that takes the display's value
    // over.
    p.view->controlDisplay()->setRop2(7);
    auto other = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    const int index = p.view->AddMapFrame(other.get(), true);
    EXPECT_EQ(p.view->GetMapFrame(index)->ROP2, 7);
}

TEST_F(AppTest, BookmarksAreNamedListedInTheMenuAndVisited)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));

    QMenu* menu = p.bookmarkMenu();
    ASSERT_TRUE(menu);
    // The placeholder has the same command id as the first bookmark. Bookmarks take the ids from
    // there upwards, so the second one is visited below with the id plus one.
    QAction* placeholder = p.frame->router()->action(CKestrava3Doc::kFirstBookmarkCommand);
    EXPECT_TRUE(itemTexts(menu).contains(QStringLiteral("Bookmark")));
    EXPECT_FALSE(placeholder->isEnabled()) << "no bookmarks yet";

    QString asked, proposed;
    QString answer = QStringLiteral("Iberia & Co");
    // The responder refers to the local strings, so changing answer between two commands changes
    // what the next dialog is given. An empty answer means Cancel, and so does a dialog of another
    // kind.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* input = qobject_cast<CDlgInputStr*>(&d);
        if (!input) return IDCANCEL;
        asked = input->windowTitle();
        auto* edit = input->findChild<QLineEdit*>();
        // Read before the answer is filled in, or it would hold the test's own text instead of the
        // name the program proposes.
        proposed = edit->text();
        if (answer.isEmpty()) return IDCANCEL;
        edit->setText(answer);
        return IDOK;
    });
    p.view->ZoomToExtent({-10, 35, 5, 44}, false);
    // The extent is taken as shown, not as asked for: the box is 15 by 9 degrees, and a window of
    // other proportions may show more than that.
    const WKSEnvelope iberia = p.shown();
    ASSERT_TRUE(p.frame->router()->execute(ID_BOOKMARK_NEW));
    EXPECT_EQ(asked, QStringLiteral("Input Bookmark Name"));
    EXPECT_EQ(proposed, QStringLiteral("Bookmark 1"));
    p.view->ZoomToExtent({100, -10, 120, 5}, false);
    const WKSEnvelope java = p.shown();
    answer = QStringLiteral("Java");
    ASSERT_TRUE(p.frame->router()->execute(ID_BOOKMARK_NEW));
    // The proposed number moves on although the first bookmark was saved under another name.
    EXPECT_EQ(proposed, QStringLiteral("Bookmark 2"));
    answer.clear();  // cancelled: nothing is added
    // Cancel still counts as a command carried out, so execute gives true. That nothing was added
    // shows in the menu below.
    ASSERT_TRUE(p.frame->router()->execute(ID_BOOKMARK_NEW));

    menu = p.bookmarkMenu();
    // The first two items are the menu's fixed ones and are skipped. The ampersand is doubled
    // because a single one in a menu text marks the shortcut letter. Exactly two names also prove
    // that the cancelled dialog added nothing.
    EXPECT_EQ(itemTexts(menu).mid(2), (QStringList{QStringLiteral("Iberia && Co"), QStringLiteral("Java")}));
    EXPECT_FALSE(itemTexts(menu).contains(QStringLiteral("Bookmark")));

    // Moves the map away first, so that a match with the stored extent can only come from visiting
    // the bookmark.
    p.view->FullExtent();
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Iberia && Co")) {
            EXPECT_TRUE(a->isEnabled());
            a->trigger();
        }
    EXPECT_TRUE(near(p.shown(), iberia, 1e-6));
    p.frame->router()->execute(CKestrava3Doc::kFirstBookmarkCommand + 1);
    EXPECT_TRUE(near(p.shown(), java, 1e-6));

    // A new document has none: the placeholder comes back, disabled.
    p.doc->SetModifiedFlag(false);
    ASSERT_TRUE(p.app->OnFileNew());
    menu = p.bookmarkMenu();
    EXPECT_EQ(itemTexts(menu).mid(2), QStringList{QStringLiteral("Bookmark")});
    EXPECT_FALSE(placeholder->isEnabled());
}

TEST_F(AppTest, MiddleButtonClickCentresAndDragMovesTheMap)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    p.view->ZoomToExtent({-40, -20, 40, 20}, false);
    auto t = p.view->displayTransformation();
    QWidget* w = p.control();
    // Moves and release are queued before the press is sent, so a press handler that follows the
    // mouse in an event loop of its own finds them waiting; sent after the press, they would come
    // too late. The queue owns posted events, hence new for those, while the press can live on the
    // stack. processEvents then handles what is left.
    auto click = [&](QPoint at, std::vector<QPoint> path) {
        for (QPoint m : path)
            QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, m, m, Qt::NoButton, Qt::MiddleButton, Qt::NoModifier));
        // Without a path the release falls on the point of the press, which makes it a plain
        // click.
        const QPoint end = path.empty() ? at : path.back();
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, end, end, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier));
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::processEvents();
    };
    // A quarter of the way in is well off the centre, so the recentring is a move that can be
    // measured. The map point has to be worked out before the click, which changes the
    // transformation.
    const QPoint at(w->width() / 4, w->height() / 4);
    const WKSPoint clicked = t->deviceToMap(at.x(), at.y());
    const double scale = t->scaleRatio();
    click(at, {});
    EXPECT_NEAR(t->centre().x, clicked.x, 1e-6);
    EXPECT_NEAR(t->centre().y, clicked.y, 1e-6);
    EXPECT_DOUBLE_EQ(t->scaleRatio(), scale);

    // A drag of 100 pixels to the right moves the map with the mouse, once.
    const WKSPoint before = t->centre();
    const double mupp = t->mapUnitsPerPixel();
    click(QPoint(200, 200), {QPoint(250, 200), QPoint(300, 200)});
    // The map goes right, so its centre goes left, by 300 - 200 = 100 pixels. Adding up each
    // move's distance from the press would give 50 + 100 = 150 pixels and fail.
    EXPECT_NEAR(t->centre().x, before.x - 100 * mupp, mupp * 0.01);
    EXPECT_NEAR(t->centre().y, before.y, mupp * 0.01);
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << "the hand goes with the release";
}

TEST_F(AppTest, ScrollKeysMoveTheMapExceptUnderAFixedExtent)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    p.view->ZoomToExtent({-20, -10, 20, 10}, false);
    QCoreApplication::processEvents();
    // Brings the scroll bars in line with the extent just set before the first key is sent.
    p.view->UpdateScrollBars();
    auto t = p.view->displayTransformation();
    const double mupp = t->mapUnitsPerPixel();
    const WKSPoint c0 = t->centre();

    p.key(Qt::Key_Right);
    // More than one pixel is asked for, so a rounding difference does not pass as a scroll, while
    // the other axis may be off by up to a pixel.
    EXPECT_GT(t->centre().x, c0.x + mupp) << "a line to the right";
    EXPECT_NEAR(t->centre().y, c0.y, mupp);
    const WKSPoint c1 = t->centre();
    p.key(Qt::Key_PageDown);
    // Map y grows upwards, so a page down makes the centre's y smaller.
    EXPECT_LT(t->centre().y, c1.y - mupp) << "a page down";
    const WKSEnvelope full = p.view->ActiveMapFullExtent();
    p.key(Qt::Key_Home, Qt::ControlModifier);
    // The pixel size from the start still serves as tolerance, as scrolling moves the map without
    // changing its scale.
    EXPECT_NEAR(p.shown().minx, full.minx, 2 * mupp) << "Ctrl+Home: to the left end";
    p.key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_NEAR(p.shown().maxy, full.maxy, 2 * mupp) << "Ctrl+Page Up: to the top";

    p.view->GetMapFrame(-99)->FixedScale = -1;
    const WKSPoint fixed = t->centre();
    for (int k : {Qt::Key_Left, Qt::Key_Down, Qt::Key_End}) p.key(k);
    // Compared exactly, since under a fixed extent the keys may not move the map even by a
    // rounding error.
    EXPECT_EQ(t->centre().x, fixed.x);
    EXPECT_EQ(t->centre().y, fixed.y);
}

TEST_F(AppTest, AMapThatWasNotShownAtTheSaveComesBackWhereItWas)
{
    const QString saved = kv::test::scratchFile("second-map-shown.kvd");
    WKSPoint centre{};
    double scale = 0;
    {
        // The inner block ends the first program before the second one starts, so what is compared
        // later can only have come through the saved file.
        MapFramesProgram p;
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(p.openSample());
        QCoreApplication::processEvents();
        // The world at 1:50,000,000 over Africa, then the second map shown and saved.
        p.view->mapControl()->centreAt(20, 0);
        // setMapScale takes the denominator, while scaleRatio gives the inverse: 50,000,000 is
        // read back as about 2e-8.
        p.view->mapControl()->setMapScale(50'000'000);
        QCoreApplication::processEvents();
        centre = p.view->displayTransformation()->centre();
        scale = p.view->displayTransformation()->scaleRatio();
        p.control()->setFocus();
        // World is now the hidden map, so the save has to take its place and scale from the frame,
        // not from the display.
        p.key(Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_EQ(p.activeMapName(), QStringLiteral("Landsat"));
        ASSERT_TRUE(p.doc->DoSave(saved));
    }
    // The program started again on an empty document; the file opened as
    // from the recent-file list.
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.app->OpenDocumentFile(saved));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.activeMapName(), QStringLiteral("Landsat"));
    p.control()->setFocus();
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(p.activeMapName(), QStringLiteral("World"));
    EXPECT_NEAR(p.view->displayTransformation()->centre().x, centre.x, 1e-6);
    EXPECT_NEAR(p.view->displayTransformation()->centre().y, centre.y, 1e-6);
    // Compared as a quotient because the scale is about 2e-8: a plain difference of 1e-9 would let
    // an error of 5 percent pass.
    EXPECT_NEAR(p.view->displayTransformation()->scaleRatio() / scale, 1.0, 1e-9);
}

TEST_F(AppTest, PlusAndMinusOnTheMapStepThroughTheFixedScalesAsTheFixedZoomCommandsDo)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    QCoreApplication::processEvents();
    CMapFrameData* f = p.view->GetMapFrame(-99);
    // Fixed scales are ratios, so the larger number is the closer view. The map starts on the
    // middle one, 1e-7, with a step free on either side. A quarter closer would be 1.25e-7, still
    // nearest to 1e-7, so only a step through the list reaches 1e-6.
    f->FixedScales = {1e-8, 1e-7, 1e-6};
    p.view->mapControl()->setMapScale(1e7);
    QCoreApplication::processEvents();
    auto t = p.view->displayTransformation();
    ASSERT_DOUBLE_EQ(t->scaleRatio(), 1e-7);
    p.control()->setFocus();
    // A plain zoom by a quarter would be drawn at the nearest fixed scale, the same one.
    p.key(Qt::Key_Plus);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(t->scaleRatio(), 1e-6) << "one fixed scale in";
    p.key(Qt::Key_Minus);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(t->scaleRatio(), 1e-7) << "and back out";
}

TEST_F(AppTest, EachMapsHistoryStartsWithWhatTheUserFirstSeesOfIt)
{
    MapFramesProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.openSample());
    // The opened document fits the window and is drawn before the user acts.
    const auto drawn = [&] {
        QCoreApplication::processEvents();
        // Drawn only after the pending events, so that the drawing shows the extent the map has
        // once it is fitted to the window.
        p.view->mapControl()->drawNow();
    };
    drawn();
    QAction* prev = p.frame->router()->action(ID_PREVIOUS_EXTENT);
    const auto previousEnabled = [&] {
        // The action keeps the state of its last update, so it is updated before it is asked.
        p.frame->router()->updateAction(prev);
        return prev->isEnabled();
    };
    // What the user sees of a map is its history's one entry; a zoom is undone by Previous.
    const auto firstShownThenZoomAndBack = [&](const char* map) {
        SCOPED_TRACE(map);
        EXPECT_EQ(p.activeMapName(), QString::fromLatin1(map));
        const CZoomExtents& history = p.view->GetMapFrame(-99)->ZoomExtents;
        const WKSPoint centre = p.view->displayTransformation()->centre();
        const double scale = p.view->displayTransformation()->scaleRatio();
        // A failed ASSERT leaves the lambda only, not the test: the entry is not read from an
        // empty or longer history, and the run goes on with the next map.
        ASSERT_EQ(history.back().size(), 1u);
        EXPECT_EQ(history.back().front(), (CZoomExtents::Entry{centre.x, centre.y, scale}));
        // The single entry is the place shown now, so there is nothing to go back to.
        EXPECT_FALSE(previousEnabled());
        p.frame->router()->execute(ID_FIXED_ZOOM_IN);
        QCoreApplication::processEvents();
        // Without a real change of scale the return by Previous would prove nothing.
        ASSERT_NE(p.view->displayTransformation()->scaleRatio(), scale);
        EXPECT_TRUE(previousEnabled());
        p.frame->router()->execute(ID_PREVIOUS_EXTENT);
        QCoreApplication::processEvents();
        EXPECT_NEAR(p.view->displayTransformation()->centre().x, centre.x, 1e-9);
        EXPECT_NEAR(p.view->displayTransformation()->centre().y, centre.y, 1e-9);
        EXPECT_DOUBLE_EQ(p.view->displayTransformation()->scaleRatio(), scale);
        EXPECT_FALSE(previousEnabled());
    };
    firstShownThenZoomAndBack("World");
    p.control()->setFocus();
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    drawn();
    firstShownThenZoomAndBack("Landsat");
    p.key(Qt::Key_Tab, Qt::ControlModifier);
    drawn();
    // World's one zoom was undone earlier, so its first entry is all that is left, and switching
    // back to it must not add another.
    EXPECT_EQ(p.view->GetMapFrame(-99)->ZoomExtents.back().size(), 1u) << "coming back to a map records nothing new";
}
