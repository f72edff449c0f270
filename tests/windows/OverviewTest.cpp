// The overview window over the shown program: its box follows the main map,
// and dragging the box or a corner, or clicking beside it, moves the main map.
#include <QFile>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>

#include "app/CMainFrame.h"
#include "common/controls/CLayerComboBox.h"
#include "common/controls/CSymbolButton.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/display/IBackgroundDraw.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "tests/windows/IdentifyFixture.h"
#include "windows/CDlgOverview.h"
#include "windows/CDlgOverviewProp.h"

using namespace kv::framework;
using kv::com::ComPtr;
using Box = CDlgOverview::Box;

namespace {

class OverviewTest : public IdentifyTest {
protected:
    void SetUp() override
    {
        IdentifyTest::SetUp();
        // The reference layer spans 0..100 both ways.
        reference = addSquares("Corners", {{0, 0, 10, 1, "SW"}, {90, 90, 10, 2, "NE"}});
        program.view->mapControl()->setExtent({40, 40, 60, 60});
        program.view->mapControl()->drawNow();
        ASSERT_TRUE(program.enabled(kv::ids::ID_WINDOW_OVERVIEW));
        ASSERT_TRUE(program.frame->OnCmdMsg(kv::ids::ID_WINDOW_OVERVIEW));
        ASSERT_EQ(program.frame->overviewWindows.count(), 1);
        overview = qobject_cast<CDlgOverview*>(program.frame->overviewWindows.windows().front());
        ASSERT_TRUE(overview);
        ASSERT_TRUE(overview->isVisible());
        overview->resize(240, 200);
        QCoreApplication::processEvents();
        overview->Render();
        overview->waitForPicture();
    }

    ComPtr<IDisplayTransformation> mainT() { return program.view->displayTransformation(); }
    ComPtr<IDisplayTransformation> overviewT() { return overview->overviewDisplay()->transformation(); }
    // Map units of one pixel of the overview.
    double overviewPixel() { return overviewT()->mapUnitsPerPixel(); }
    WKSPoint mainCentre() { return mainT()->centre(); }
    QPoint boxCentre()
    {
        const Box b = overview->shownBox();
        return {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    }
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), overview->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(overview, &e);
    }

    ComPtr<IMapLayer> reference;
    CDlgOverview* overview = nullptr;
};

}  // namespace

TEST_F(OverviewTest, ShowsTheFirstLayerAtItsExtentWithTheBoxWhereTheMainMapIs)
{
    EXPECT_EQ(overview->referenceLayer().get(), reference.get());
    EXPECT_TRUE(overview->extentSymbol());
    EXPECT_EQ(overview->extentSymbol().get(), program.doc->overviewExtentSymbol.get());
    const WKSEnvelope shown = overviewT()->visibleBounds();
    EXPECT_LE(shown.minx, 0.0);
    EXPECT_GE(shown.maxx, 100.0);
    const WKSEnvelope main = mainT()->visibleBounds();
    const QPointF topRight = overviewT()->mapToDevice(main.maxx, main.maxy);
    const QPointF bottomLeft = overviewT()->mapToDevice(main.minx, main.miny);
    EXPECT_EQ(overview->shownBox(), (Box{int(std::lround(bottomLeft.x())), int(std::lround(topRight.y())),
                                    int(std::lround(topRight.x())), int(std::lround(bottomLeft.y()))}));

    // The layer is drawn: the south-west square is not the background.
    const QImage picture = overview->waitForPicture();
    ASSERT_EQ(picture.size(), overview->size());
    const QPointF sw = overviewT()->mapToDevice(5, 5);
    EXPECT_NE(picture.pixel(sw.toPoint()), QColor(Qt::white).rgb());
    EXPECT_EQ(picture.pixel(overviewT()->mapToDevice(50, 50).toPoint()), QColor(Qt::white).rgb());

    // The main map moves and draws: the box follows.
    program.view->mapControl()->centreAt(20, 70);
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    const QPointF centre = overviewT()->mapToDevice(20, 70);
    EXPECT_NEAR(boxCentre().x(), centre.x(), 1.0);
    EXPECT_NEAR(boxCentre().y(), centre.y(), 1.0);
}

TEST_F(OverviewTest, AReferenceLayerHiddenOnTheMapOrOutOfItsScalesIsStillDrawn)
{
    const QPoint sw = overviewT()->mapToDevice(5, 5).toPoint();
    // Hidden on the map, and then also shown only at scales far larger than the overview's.
    const double limit = 1 / overviewT()->scaleRatio() / 10;
    for (const bool limited : {false, true}) {
        reference->setVisible(false);
        if (limited) reference->setMaximumScale(limit);
        overview->Render();
        EXPECT_NE(overview->waitForPicture().pixel(sw), QColor(Qt::white).rgb()) << limited;
        EXPECT_FALSE(reference->visible()) << "the layer stays hidden on the map";
    }
    EXPECT_EQ(reference->maximumScale(), limit);
}

// Data that cannot be opened again gives no drawing copy: the layer itself
// is drawn, hidden on the map and out of its scales as it may be, and keeps
// its settings on the map (and the document is not changed by it).
TEST_F(OverviewTest, AReferenceLayerThatCannotBeOpenedAgainIsDrawnAsItself)
{
    const QPoint sw = overviewT()->mapToDevice(5, 5).toPoint();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(kv::com::query<ILayerStatus>(reference.get())->dataSource())));
    ASSERT_FALSE(kv::com::query<IBackgroundDraw>(reference.get())->drawCopy(overviewT().get()));
    const double limit = 1 / overviewT()->scaleRatio() / 10;
    reference->setVisible(false);
    reference->setMaximumScale(limit);
    reference->setChanged(false);
    overview->Render();
    EXPECT_NE(overview->waitForPicture().pixel(sw), QColor(Qt::white).rgb());
    EXPECT_FALSE(reference->visible());
    EXPECT_EQ(reference->maximumScale(), limit);
    EXPECT_FALSE(reference->changed());

    // A larger window draws it again at the new size.
    overview->resize(300, 260);
    QCoreApplication::processEvents();
    const QImage larger = overview->waitForPicture();
    ASSERT_EQ(larger.size(), QSize(300, 260));
    EXPECT_NE(larger.pixel(overviewT()->mapToDevice(5, 5).toPoint()), QColor(Qt::white).rgb());
}

TEST_F(OverviewTest, DraggingTheBoxPansTheMainMapOnlyWhenReleasedElsewhere)
{
    const double scale = mainT()->scaleRatio();
    const QPoint press = boxCentre();
    // Pressed and released where it was: the main map stays.
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    EXPECT_TRUE(overview->moving());
    send(QEvent::MouseButtonRelease, press, Qt::NoButton);
    EXPECT_FALSE(overview->moving());
    EXPECT_NEAR(mainCentre().x, 50, 1e-9);
    EXPECT_NEAR(mainCentre().y, 50, 1e-9);

    // Dragged 30 pixels right and 20 up: the main map centres on the new box centre.
    overview->ComputeBox();
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(QEvent::MouseMove, press + QPoint(15, -10), Qt::LeftButton);
    send(QEvent::MouseMove, press + QPoint(30, -20), Qt::LeftButton);
    const Box rubber = overview->rubber();
    EXPECT_FALSE(rubber.empty());
    send(QEvent::MouseButtonRelease, press + QPoint(30, -20), Qt::NoButton);
    EXPECT_TRUE(overview->rubber().empty());
    EXPECT_EQ(overview->shownBox(), rubber);
    const WKSPoint expected = overviewT()->deviceToMap((rubber.left + rubber.right) / 2, (rubber.top + rubber.bottom) / 2);
    EXPECT_NEAR(mainCentre().x, expected.x, 1e-6);
    EXPECT_NEAR(mainCentre().y, expected.y, 1e-6);
    EXPECT_NEAR(mainCentre().x, 50 + 30 * overviewPixel(), overviewPixel());
    EXPECT_NEAR(mainCentre().y, 50 + 20 * overviewPixel(), overviewPixel());
    // A pan keeps the scale.
    EXPECT_DOUBLE_EQ(mainT()->scaleRatio(), scale);
}

TEST_F(OverviewTest, ACornerDraggedPastTheOppositeOneGivesTheMainMapTheNormalisedExtent)
{
    const Box b = overview->shownBox();
    // Top-right corner dragged to the left of and below the bottom-left corner.
    const QPoint press(b.right, b.top), release(b.left - 40, b.bottom + 30);
    overview->OnMouseMove(press);
    overview->OnLButtonDown(press);
    EXPECT_TRUE(overview->resizing());
    EXPECT_EQ(overview->corner(), CDlgOverview::kTopRight);
    overview->OnMouseMove(release);
    const Box rubber = overview->rubber();
    EXPECT_EQ(rubber, (Box{b.left - 40, b.bottom, b.left, b.bottom + 30}));
    overview->OnLButtonUp(release);
    EXPECT_FALSE(overview->resizing());
    EXPECT_EQ(overview->corner(), CDlgOverview::kNoCorner);

    // The main map shows the rectangle's map extent (fitted to its window, about the same centre).
    const WKSPoint max = overviewT()->deviceToMap(rubber.right, rubber.top);
    const WKSPoint min = overviewT()->deviceToMap(rubber.left, rubber.bottom);
    const WKSEnvelope shown = mainT()->visibleBounds();
    const double tolerance = overviewPixel();
    EXPECT_LE(shown.minx, min.x + tolerance);
    EXPECT_GE(shown.maxx, max.x - tolerance);
    EXPECT_LE(shown.miny, min.y + tolerance);
    EXPECT_GE(shown.maxy, max.y - tolerance);
    EXPECT_TRUE(std::abs(shown.maxx - shown.minx - (max.x - min.x)) < tolerance * 2 ||
                std::abs(shown.maxy - shown.miny - (max.y - min.y)) < tolerance * 2);
}

TEST_F(OverviewTest, ACornerPressedAndReleasedWithoutMovingChangesNothingAndEndsTheGesture)
{
    const Box b = overview->shownBox();
    const WKSEnvelope before = mainT()->visibleBounds();
    const QPoint corner(b.left, b.bottom);
    overview->OnMouseMove(corner);
    overview->OnLButtonDown(corner);
    EXPECT_TRUE(overview->resizing());
    overview->OnLButtonUp(corner);
    EXPECT_FALSE(overview->resizing());
    EXPECT_EQ(overview->corner(), CDlgOverview::kNoCorner);
    EXPECT_EQ(overview->shownBox(), b);
    // The pointer moves on with the button up: nothing follows it.
    overview->OnMouseMove(corner + QPoint(-30, 20));
    EXPECT_TRUE(overview->rubber().empty());
    const WKSEnvelope after = mainT()->visibleBounds();
    EXPECT_DOUBLE_EQ(after.minx, before.minx);
    EXPECT_DOUBLE_EQ(after.maxy, before.maxy);
}

TEST_F(OverviewTest, AClickBesideTheBoxCentresTheMainMapThere)
{
    const QPoint click = overviewT()->mapToDevice(85, 15).toPoint();
    ASSERT_FALSE(CDlgOverview::inBox(click, overview->shownBox()));
    send(QEvent::MouseMove, click, Qt::NoButton);
    send(QEvent::MouseButtonPress, click, Qt::LeftButton);
    const WKSPoint at = overviewT()->deviceToMap(click.x(), click.y());
    EXPECT_NEAR(mainCentre().x, at.x, 1e-6);
    EXPECT_NEAR(mainCentre().y, at.y, 1e-6);
    send(QEvent::MouseButtonRelease, click, Qt::NoButton);
    // Until the main map has drawn, the box stands about the click.
    EXPECT_EQ(boxCentre(), click);
}

TEST_F(OverviewTest, TheReferenceLayerIsKeptWhileThatLayerIsInTheMapWhateverItsName)
{
    reference->setName("Renamed");
    sendMessage(overview, WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(overview->referenceLayer().get(), reference.get());

    // Removed, and another layer of its old name added: the reference goes,
    // and the window draws the first layer of the map instead.
    layers->remove(reference.get());
    auto other = addSquares("Corners", {{20, 20, 10, 3, "C"}});
    other->setName("Renamed");
    sendMessage(overview, WM_KV_LAYERS_CHANGED);
    EXPECT_NE(overview->referenceLayer().get(), reference.get());
    EXPECT_EQ(overview->referenceLayer().get(), layers->layer(0).get());
}

TEST_F(OverviewTest, AReferenceLayerRemovedFromTheMapGivesWayToTheFirstLayerAtOnce)
{
    // A middle square, where the corner layer has nothing.
    auto middle = addSquares("Middle", {{40, 40, 20, 5, "M"}});
    overview->Render();
    ASSERT_EQ(overview->referenceLayer().get(), reference.get());
    const QPointF centre = overviewT()->mapToDevice(50, 50);
    ASSERT_EQ(overview->waitForPicture().pixel(centre.toPoint()), QColor(Qt::white).rgb());

    // Removed from the map: the view tells its windows once its layer timer
    // runs, and the window draws the map's first layer without waiting for
    // the main map to draw again.
    layers->remove(reference.get());
    ASSERT_TRUE(program.view->timers().IsActive(CKestrava3View::kLayerChangeTimer));
    program.view->timers().fire(CKestrava3View::kLayerChangeTimer);
    EXPECT_EQ(overview->referenceLayer().get(), middle.get());
    const QImage picture = overview->waitForPicture();
    // The middle square fills the window's middle now (its full extent is shown).
    EXPECT_NE(picture.pixel(overview->rect().center()), QColor(Qt::white).rgb());
}

TEST_F(OverviewTest, AnotherActiveMapFrameDisablesTheWindowUntilItsMapIsBack)
{
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    program.view->AddMapFrame(second.get(), true);
    program.view->ActivateMapFrame(second.get(), true);
    EXPECT_FALSE(overview->isEnabledForMap());
    EXPECT_FALSE(overview->connected());
    // Disabled: the gestures do nothing.
    const WKSPoint before = program.view->GetMapFrame(program.view->FindMapFrameIndex(map.get()))->DisplayTransformation->centre();
    overview->OnLButtonDown(overviewT()->mapToDevice(85, 15).toPoint());
    EXPECT_FALSE(overview->moving());
    EXPECT_DOUBLE_EQ(program.view->GetMapFrame(program.view->FindMapFrameIndex(map.get()))->DisplayTransformation->centre().x,
                     before.x);

    program.view->ActivateMapFrame(map.get(), true);
    EXPECT_TRUE(overview->isEnabledForMap());
    EXPECT_TRUE(overview->connected());
}

TEST_F(OverviewTest, PropertiesChooseTheLayerTheBackgroundOfAllOverviewsAndThisWindowsSymbol)
{
    auto other = addSquares("Middle", {{45, 45, 10, 4, "M"}});
    ScopedResponders responders;
    bool asked = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dialog = qobject_cast<CDlgOverviewProp*>(&d);
        if (!dialog) return int(IDCANCEL);
        asked = true;
        // Starts on the window's reference layer, white as the automatic colour.
        EXPECT_EQ(dialog->layerCombo()->GetComboLayer().get(), reference.get());
        EXPECT_EQ(dialog->colorButton()->automaticColor(), QColor(Qt::white));
        dialog->layerCombo()->SelectLayer(other.get());
        dialog->colorButton()->setColor(QColor(0x10, 0x20, 0x30));
        dialog->symbolButton()->setSymbol(nullptr);
        return int(IDOK);
    });
    program.doc->SetModifiedFlag(false);
    overview->OnProperties();
    ASSERT_TRUE(asked);
    EXPECT_EQ(overview->referenceLayer().get(), other.get());
    EXPECT_EQ(program.doc->overviewBackground, 0x302010u);
    EXPECT_FALSE(overview->extentSymbol());
    EXPECT_TRUE(program.doc->IsModified());
    // The document's symbol stays as it was for the next windows.
    EXPECT_TRUE(program.doc->overviewExtentSymbol);
    const QImage picture = overview->waitForPicture();
    EXPECT_EQ(picture.pixel(0, 0), QColor(0x10, 0x20, 0x30).rgb());
}

TEST_F(OverviewTest, ClosingRemovesTheWindowFromTheFramesList)
{
    ASSERT_TRUE(program.frame->OnCmdMsg(kv::ids::ID_WINDOW_OVERVIEW));
    EXPECT_EQ(program.frame->overviewWindows.count(), 2);
    QPointer<CDlgOverview> first = overview;
    overview->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(program.frame->overviewWindows.count(), 1);
    // The page layout has no overview.
    program.frame->OnLayoutView();
    EXPECT_FALSE(program.enabled(kv::ids::ID_WINDOW_OVERVIEW));
}
