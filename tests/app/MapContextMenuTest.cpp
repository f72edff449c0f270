// The map's context menu: a right click on the map shows it, its zoom and
// centre commands act where the map was clicked, the commands whose work is
// not there yet are disabled, and a fixed scale or extent on the map forbids
// what it forbids elsewhere.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QtTest/QTest>

#include "app/CMainFrame.h"
#include "common/graphics/GraphicElements.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using namespace kv::framework;

namespace {

struct MenuState {
    QStringList enabled, disabled, checkable;
    int shown = 0;
};

// Answers the next context menu by choosing the item of that text (none: nothing).
void answerMenu(MenuState& state, const QString& choose)
{
    UiSeam::setMenuResponder([&state, choose](QMenu& menu) -> QAction* {
        ++state.shown;
        state.enabled.clear();
        state.disabled.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            (a->isEnabled() ? state.enabled : state.disabled) << a->text();
            if (a->isCheckable()) state.checkable << a->text();
            if (a->text() == choose) chosen = a;
        }
        return chosen;
    });
}

struct ContextMenuProgram : kv::test::ShownProgram {
    QWidget* control() const { return view->mapControl()->widget(); }
    bool openSample()
    {
        const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("menu-sample.kvd");
        QString error;
        if (!QFileInfo::exists(path) && !BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), path, &error))
            return false;
        return app->OpenDocumentFile(path);
    }
    // A release within 500 ms of the view's last one opens no menu: a click
    // after another waits until that much time has passed since it.
    void rightClick(QPoint at)
    {
        if (lastRightClick.isValid())
            EXPECT_TRUE(QTest::qWaitFor([this] { return lastRightClick.hasExpired(510); }, 5000));
        QTest::mouseClick(control(), Qt::RightButton, Qt::NoModifier, at);
        lastRightClick.start();
    }
    QElapsedTimer lastRightClick;  // since this program's last right click, unset before the first
    kv::framework::CommandRouter* router() const { return frame->router(); }
};

}  // namespace

TEST_F(AppTest, ARightClickOnTheMapShowsItsMenuAndItsZoomsActWhereTheMapWasClicked)
{
    ScopedResponders responders;
    ContextMenuProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.openSample());
    QCoreApplication::processEvents();
    auto t = p.view->displayTransformation();
    const QPoint at(200, 150);
    const WKSPoint clicked = t->deviceToMap(at.x(), at.y());
    const double scale = t->scaleRatio();

    MenuState menu;
    answerMenu(menu, QStringLiteral("Fixed Zoom &In"));
    p.rightClick(at);
    ASSERT_EQ(menu.shown, 1);
    EXPECT_TRUE(menu.enabled.contains(QStringLiteral("Move To C&enter")));
    EXPECT_TRUE(menu.enabled.contains(QStringLiteral("&Full Extent")));
    EXPECT_TRUE(menu.checkable.isEmpty()) << "no command of the menu is on: no boxes";
    EXPECT_TRUE(menu.enabled.contains(QStringLiteral("&Select Features")));
    // Identifying and the layers' properties are not there yet.
    for (const char* off : {"I&dentify...", "P&roperties..."})
        EXPECT_TRUE(menu.disabled.contains(QString::fromUtf8(off))) << off;
    EXPECT_NEAR(t->centre().x, clicked.x, 1e-9);
    EXPECT_NEAR(t->centre().y, clicked.y, 1e-9);
    EXPECT_NEAR(t->scaleRatio() / scale, 1.25, 1e-9);

    // Move To Center keeps the scale.
    const QPoint other(400, 300);
    const WKSPoint second = t->deviceToMap(other.x(), other.y());
    const double zoomed = t->scaleRatio();
    answerMenu(menu, QStringLiteral("Move To C&enter"));
    p.rightClick(other);
    EXPECT_NEAR(t->centre().x, second.x, 1e-9);
    EXPECT_NEAR(t->centre().y, second.y, 1e-9);
    EXPECT_DOUBLE_EQ(t->scaleRatio(), zoomed);

    // Under a fixed scale the map is not zoomed from the menu; under a fixed
    // extent it is not moved either.
    CMapFrameData* frame = p.view->GetMapFrame(-99);
    frame->FixedScale = 25'000'000;
    answerMenu(menu, QStringLiteral("Fixed Zoom &Out"));
    p.rightClick(at);
    EXPECT_TRUE(menu.disabled.contains(QStringLiteral("Fixed Zoom &In")));
    EXPECT_TRUE(menu.disabled.contains(QStringLiteral("Fixed Zoom &Out")));
    EXPECT_TRUE(menu.enabled.contains(QStringLiteral("Move To C&enter")));
    EXPECT_DOUBLE_EQ(t->scaleRatio(), zoomed);
    frame->FixedScale = -1;
    p.rightClick(at);
    EXPECT_TRUE(menu.disabled.contains(QStringLiteral("Move To C&enter")));
    frame->FixedScale = 0;
}

TEST_F(AppTest, WithSelectGraphicsARightClickOnAnElementShowsTheElementMenuWithItsSubMenus)
{
    ScopedResponders responders;
    ContextMenuProgram p;
    ASSERT_TRUE(p.start());
    QCoreApplication::processEvents();
    p.view->ZoomToExtent({0, 0, 600, 400}, false);
    auto graphics = FindGraphicsLayer(p.view->GetActiveMap().query<IMapElements>().get());
    ASSERT_TRUE(graphics);
    p.view->AddPointGraphicAt(100, 100);
    p.view->AddPointGraphicAt(300, 300);
    auto lower = graphics->element(0);
    p.router()->execute(kv::ids::ID_DRAW_SELECT_GRAPHICS);

    // Every item with the texts of its sub-menus ("&Order/Bring To Fron&t").
    QStringList enabled, disabled, topLevel;
    UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        QAction* chosen = nullptr;
        std::function<void(QMenu&, const QString&)> walk = [&](QMenu& m, const QString& path) {
            for (QAction* a : m.actions()) {
                if (a->isSeparator()) continue;
                if (&m == &menu) topLevel << a->text();
                if (a->menu()) {
                    walk(*a->menu(), path + a->text() + QLatin1Char('/'));
                    continue;
                }
                (a->isEnabled() ? enabled : disabled) << path + a->text();
                if (path + a->text() == QStringLiteral("&Order/Bring To Fron&t")) chosen = a;
            }
        };
        walk(menu, {});
        return chosen;
    });
    const QPointF at = p.view->displayTransformation()->mapToDevice(100, 100);
    p.rightClick(at.toPoint());
    EXPECT_EQ(topLevel, QStringList({"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Delete\tDel", "Con&vert To Graphics", "&Group",
                                     "&Ungroup", "&Order", "&Alignment", "D&istribute", "&Size", "&Rotate or Flip",
                                     "&Properties..."}));
    // One element: ordering, rotating and flipping it is possible, aligning
    // and grouping are not; converting belongs to later work.
    for (const char* on : {"&Order/Bring To Fron&t", "&Rotate or Flip/Rotate &Right", "&Rotate or Flip/Flip &Horizontally"})
        EXPECT_TRUE(enabled.contains(QString::fromUtf8(on))) << on;
    for (const char* off : {"&Group", "&Alignment/Align &Left", "&Size/Make Same &Size", "Con&vert To Graphics"})
        EXPECT_TRUE(disabled.contains(QString::fromUtf8(off))) << off;
    // The clicked element became the selection and was brought to the front.
    EXPECT_EQ(graphics->element(graphics->count() - 1).get(), lower.get());
}
