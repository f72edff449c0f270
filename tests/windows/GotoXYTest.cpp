/*
 * Drives the Go To XY window inside a running program and checks what it does to the map. The
 * fixture starts the program on a Web Mercator map centred on 0, 0 and opens the window through
 * its menu command, so typed degrees must be projected before they can match the view's centre.
 * Tests fill the two boxes, call the window's handlers directly and then read the centre, the
 * history, the menus or the graphics layer. Menus are answered by a responder set on UiSeam, which
 * must be in place before the handler that shows the menu is called.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "app/CKestrava3App.h"
#include "common/values/Units.h"
#include "document/CMapFrameData.h"
#include "engine/display/IDisplayTransformation.h"
#include "common/graphics/GraphicElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/elements/IElements.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"
#include "windows/CDlgGotoXY.h"
#include "windows/CoordinateParsing.h"

using kv::framework::UiSeam;
using namespace kv::ids;
using kv::windows::kNotationDecimalDegrees;
using kv::windows::kNotationDegreesMinutesSeconds;
using kv::windows::kNotationMapUnits;

namespace {

// Web Mercator of a longitude and latitude.
QPointF mercator(double lon, double lat)
{
    // The radius in metres of the sphere that Web Mercator uses.
    constexpr double r = 6378137.0, pi = 3.141592653589793;
    // X grows evenly with longitude: 180 degrees gives r * pi, about 20037508. For Y, lat * pi /
    // 360 is half the latitude in radians; at latitude 0 the tangent is 1 and its logarithm 0, so
    // the equator lies at Y 0.
    return {r * lon * pi / 180, r * std::log(std::tan(pi / 4 + lat * pi / 360))};
}

// Leaves the window open and the map in projected coordinates before a test body runs. An ASSERT
// that fails in SetUp keeps the body from running, so tests may use dialog without a null check.
struct GotoXY : ::testing::Test {
    kv::test::ShownProgram program;
    kv::framework::ScopedResponders responders;
    // Found among the view's children, and not deleted by the fixture.
    CDlgGotoXY* dialog = nullptr;

    void SetUp() override
    {
        // Has to come before start(). The setting is static and outlives the fixture, which is why
        // TearDown clears it for the tests that follow.
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        // Metres and not degrees, so a pan that skipped the projection would land at 121.5 and not
        // near 13525318.
        program.view->displayTransformation()->setSpatialReference(kv::engine::spatialReferenceFromCode(3857).get());
        program.view->ZoomToExtent({-1000000, -1000000, 1000000, 1000000}, false);
        // Edit > Go To XY opens the view's one window.
        kv::framework::CmdUI ui(ID_EDIT_GO_TO_XY);
        // Asks for the command's state first, as a menu would, so a command that works but is
        // greyed out fails too.
        program.frame->OnUpdateCmdUI(ui);
        ASSERT_TRUE(ui.enabled().value_or(false));
        ASSERT_TRUE(program.frame->OnCmdMsg(ID_EDIT_GO_TO_XY));
        dialog = program.view->findChild<CDlgGotoXY*>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
    }
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    // Replaces both texts without key events; nothing is carried out until a test calls a handler
    // or sends Enter.
    void type(const QString& x, const QString& y)
    {
        dialog->xEdit()->setText(x);
        dialog->yEdit()->setText(y);
    }
    // In the map's own units, whatever notation the window shows.
    WKSPoint centre() { return program.view->displayTransformation()->centre(); }
};

}  // namespace

// Does without the fixture, which would already have opened the window. The check before the click
// proves that the window does not exist until it is asked for.
TEST(GotoXYIcon, AClickOnTheStatusBarIconOpensTheWindow)
{
    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_FALSE(program.view->findChild<CDlgGotoXY*>());
    QLabel* icon = program.frame->statusPane(3);
    ASSERT_TRUE(icon);
    QTest::mouseClick(icon, Qt::LeftButton);
    auto* dialog = program.view->findChild<CDlgGotoXY*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // A second click brings the same window.
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_EQ(program.view->findChildren<CDlgGotoXY*>().size(), 1);
}

TEST_F(GotoXY, DegreesPanToTheirPlaceOnAProjectedMapAndEnterTheHistoryOnce)
{
    EXPECT_EQ(dialog->chosenUnit(), kNotationDecimalDegrees);
    EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral("(Decimal Degrees)")));
    // This button is off while the history is empty and comes on with the first entry, as checked
    // again after the pan.
    EXPECT_FALSE(dialog->button(1076)->isEnabled());
    // Giving the command again while the window is open must not create a second one.
    ASSERT_TRUE(program.frame->OnCmdMsg(ID_EDIT_GO_TO_XY));
    EXPECT_EQ(program.view->findChildren<CDlgGotoXY*>().size(), 1);

    type(QStringLiteral("121.5"), QStringLiteral("25.25"));
    dialog->OnPanTo();
    QPointF want = mercator(121.5, 25.25);
    EXPECT_NEAR(centre().x, want.x(), 0.01);
    EXPECT_NEAR(centre().y, want.y(), 0.01);
    EXPECT_EQ(dialog->historySize(), 1);
    EXPECT_TRUE(dialog->button(1076)->isEnabled());
    // The history keeps projected map coordinates, not the degrees typed. That lets an entry be
    // shown later in another notation.
    EXPECT_NEAR(dialog->mapEntry(0).first, want.x(), 0.01);
    // The same pair again adds nothing.
    type(QStringLiteral("121.5"), QStringLiteral("25.25"));
    dialog->OnPanTo();
    EXPECT_EQ(dialog->historySize(), 1);

    // Out of range: nothing happens, no message.
    program.view->PanToPoint(0, 0);
    // 181 is beyond the longitude limit, so the centre must stay at the 0, 0 just set and the
    // history must not grow.
    type(QStringLiteral("181"), QStringLiteral("0"));
    dialog->OnPanTo();
    EXPECT_NEAR(centre().x, 0, 0.01);
    EXPECT_EQ(dialog->historySize(), 1);
    EXPECT_TRUE(UiSeam::messages().empty());

    // Degrees, minutes and seconds with hemispheres, typed whole into the first box.
    dialog->SetUnit(kNotationDegreesMinutesSeconds);
    EXPECT_TRUE(dialog->xEdit()->text().isEmpty());
    // The second box is left empty on purpose: the pan has to split the first text and fill both
    // boxes.
    type(QStringLiteral("2 20 30 E 48 51 24 N"), QString());
    dialog->OnPanTo();
    want = mercator(2.341666667, 48.856666667);
    EXPECT_NEAR(centre().x, want.x(), 0.01);
    EXPECT_NEAR(centre().y, want.y(), 0.01);
    // The letters are gone because east and north are plain positive values in the edit text.
    EXPECT_EQ(dialog->xEdit()->text(), QStringLiteral("2 20 30"));
    EXPECT_EQ(dialog->yEdit()->text(), QStringLiteral("48 51 24"));
    // West keeps its sign.
    type(QStringLiteral("-0 30 0"), QStringLiteral("51 28 38"));
    dialog->OnPanTo();
    // Only X is compared, so the latitude passed to mercator does not matter.
    EXPECT_NEAR(centre().x, mercator(-0.5, 0).x(), 0.01);

    // Map units have no range limit; a kept extent forbids panning.
    dialog->SetUnit(kNotationMapUnits);
    type(QStringLiteral("181"), QStringLiteral("-250000"));
    dialog->OnPanTo();
    EXPECT_NEAR(centre().x, 181, 1e-6);
    EXPECT_NEAR(centre().y, -250000, 1e-6);
    // Four entries: 121.5, 25.25, then the place in seconds, the western one and the map units.
    // The repeated pair and the refused 181 added none.
    EXPECT_EQ(dialog->historySize(), 4);
    program.view->GetMapFrame(-99)->FixedScale = -1;
    type(QStringLiteral("0"), QStringLiteral("0"));
    dialog->OnPanTo();
    // Still the X of the previous pan, so the 0, 0 just typed was not carried out.
    EXPECT_NEAR(centre().x, 181, 1e-6);
    program.view->GetMapFrame(-99)->FixedScale = 0;
}

TEST_F(GotoXY, TheHistoryMenuShowsPlacesInTheNotationAndPicksThemAgain)
{
    dialog->SetUnit(kNotationDegreesMinutesSeconds);
    type(QStringLiteral("121 30 36"), QStringLiteral("25 15"));
    // Flashing a place enters it in the history just as panning does.
    dialog->OnFlash();
    type(QStringLiteral("10 0 0 W"), QStringLiteral("0 30 0 S"));
    dialog->OnFlash();
    ASSERT_EQ(dialog->historySize(), 2);

    QStringList texts;
    UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions()) texts << a->text();
        // Entries run from newest to oldest, so the last action is the first place flashed.
        return menu.actions().last();  // the oldest entry
    });
    dialog->OnRecentQuery();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("10 0'0\"W, 0 30'0\"S"), QStringLiteral("121 30'36\"E, 25 15'0\"N")}));
    // Picking an entry fills the boxes in the edit form: no marks, and the seconds written out as
    // 0 although they were not typed.
    EXPECT_EQ(dialog->xEdit()->text(), QStringLiteral("121 30 36"));
    EXPECT_EQ(dialog->yEdit()->text(), QStringLiteral("25 15 0"));

    // Decimal degrees show the same entries in their own notation.
    dialog->SetUnit(kNotationDecimalDegrees);
    // The responder only appends, so the texts of the first menu have to go before the second is
    // shown.
    texts.clear();
    dialog->OnRecentQuery();
    // 121 30 36 shown as 121 + 0.5 + 0.01. It is still last, so picking it earlier did not move it
    // to the front.
    EXPECT_EQ(texts.last(), QStringLiteral("121.51, 25.25"));
    EXPECT_EQ(texts.first(), QStringLiteral("-10, -0.5"));
}

TEST_F(GotoXY, TheUnitsMenuOffersMapUnitsOnlyForAMapNotInDegrees)
{
    QStringList texts;
    // Empty for the first menu, where no action matches and the responder returns null, so nothing
    // is picked.
    QString pick;
    UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        texts.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            texts << a->text();
            if (a->text() == pick) chosen = a;
            // Marked only after the comparison; otherwise a checked entry would no longer equal
            // pick.
            if (a->isChecked()) texts.last() += QStringLiteral(" *");
        }
        return chosen;
    });
    auto t = program.view->displayTransformation();
    t->setSpatialReference(kv::engine::spatialReferenceFromCode(4326).get());
    // Confirms the starting point for the first half: with reference 4326, whose coordinates are
    // degrees, the menu must list the three degree notations and no map unit.
    ASSERT_EQ(program.doc->GetActiveMapUnit(), 11);
    dialog->OnChangeUnits();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Decimal Degrees *"), QStringLiteral("Degrees Decimal Minutes"),
                                  QStringLiteral("Degrees Minutes Seconds")}));
    t->setSpatialReference(kv::engine::spatialReferenceFromCode(3857).get());
    // Taken from the program, so the test does not depend on how the unit is worded. An empty name
    // would match no entry, hence the check that follows.
    pick = GetUnitName(program.doc->GetActiveMapUnit());
    ASSERT_FALSE(pick.isEmpty());
    // Gives the box something to lose, or the check at the end that it is empty would prove
    // nothing.
    dialog->xEdit()->setText(QStringLiteral("5"));
    dialog->OnChangeUnits();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.front(), pick);
    EXPECT_EQ(dialog->chosenUnit(), kNotationMapUnits);
    EXPECT_TRUE(dialog->windowTitle().endsWith(QStringLiteral("(") + pick + QStringLiteral(")")));
    // A new notation empties the boxes.
    EXPECT_TRUE(dialog->xEdit()->text().isEmpty());
}

TEST_F(GotoXY, EnterPansEscapeKeepsTheWindowAndAddMarkerDrawsAPoint)
{
    type(QStringLiteral("10"), QStringLiteral("0"));
    dialog->xEdit()->setFocus();
    // Sent straight to the box and handled before sendEvent returns, so the centre can be read at
    // once.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog->xEdit(), &enter);
    EXPECT_NEAR(centre().x, mercator(10, 0).x(), 0.01);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog->xEdit(), &escape);
    // Lets posted events run, so a close that was only queued would also be noticed. Escape closes
    // a plain QDialog by default.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());

    auto elements = program.view->GetActiveMap().query<IMapElements>();
    ASSERT_TRUE(elements);
    auto graphics = FindGraphicsLayer(elements.get());
    ASSERT_TRUE(graphics);
    // The layer may already hold elements, so the new one is expected at this index and the count
    // is compared with it.
    const int before = graphics->count();
    type(QStringLiteral("20"), QStringLiteral("10"));
    dialog->OnAddMarker();
    ASSERT_EQ(graphics->count(), before + 1);
    auto marker = graphics->element(before).query<IMarkerElement>();
    ASSERT_TRUE(marker);
    // The marker is one step of the map's undo record.
    EXPECT_TRUE(program.doc->IsModified());
    // One undo has to take the marker away completely; a marker recorded in several steps would
    // leave the count or the map unfinished.
    program.frame->router()->execute(ID_EDIT_UNDO);
    EXPECT_EQ(graphics->count(), before);
}
