// The status bar's cursor pane as the mouse moves over the map or the page:
// the position in the map's display unit, converted from the map's system;
// the count of selected features, which goes with its document.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <cmath>

#include "app/CMainFrame.h"
#include "app/PlaceholderViews.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/SpatialReferences.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

namespace {

struct StatusBarProgram : kv::test::ShownProgram {
    QWidget* control() const { return view->mapControl()->widget(); }
    // Moves the mouse over the map and gives back pane 2 and the map point under it.
    QString moveTo(QPoint at, WKSPoint* mapPoint)
    {
        QMouseEvent move(QEvent::MouseMove, at, control()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control(), &move);
        *mapPoint = view->displayTransformation()->deviceToMap(at.x(), at.y());
        return frame->statusPane(2)->text();
    }
};

// The numbers of a text in order, signed by their hemisphere letter.
std::vector<double> numbers(const QString& text)
{
    std::vector<double> out;
    static const QRegularExpression number(QStringLiteral("(-?[0-9]+(?:\\.[0-9]+)?)°?([EWNS]?)"));
    for (auto it = number.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        const double v = m.captured(1).toDouble();
        out.push_back(m.captured(2) == QStringLiteral("W") || m.captured(2) == QStringLiteral("S") ? -v : v);
    }
    return out;
}

}  // namespace

TEST_F(AppTest, TheCursorPaneShowsTheMapPositionInTheDisplayUnit)
{
    StatusBarProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    // The map drawn in web Mercator metres: the degree readouts convert back.
    p.view->GetActiveMap()->setSpatialReference(kv::engine::spatialReferenceFromCode(3857).get());
    p.view->ZoomToExtent({-2e6, 4e6, 3e6, 7e6}, false);
    const QPoint at(p.control()->width() / 3, p.control()->height() / 4);
    const double r = 6378137.0;
    WKSPoint m;

    p.doc->SetActiveDisplayUnit(11);
    QString text = p.moveTo(at, &m);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Screen: %1, %2  Map: ").arg(at.x()).arg(at.y()))) << text.toStdString();
    std::vector<double> v = numbers(text);
    ASSERT_EQ(v.size(), 4u) << text.toStdString();
    EXPECT_NEAR(v[2], m.x / r * 180 / M_PI, 1e-7);
    EXPECT_NEAR(v[3], std::atan(std::sinh(m.y / r)) * 180 / M_PI, 1e-7);

    // Degrees, minutes and seconds of the same place.
    p.doc->SetActiveDisplayUnit(13);
    text = p.moveTo(at, &m);
    static const QRegularExpression dms(QStringLiteral("(\\d+)°(\\d+)'([\\d.]+)\"([EW]), (\\d+)°(\\d+)'([\\d.]+)\"([NS])$"));
    auto d = dms.match(text);
    ASSERT_TRUE(d.hasMatch()) << text.toStdString();
    const double lon = (d.captured(1).toDouble() + d.captured(2).toDouble() / 60 + d.captured(3).toDouble() / 3600) *
                       (d.captured(4) == QStringLiteral("W") ? -1 : 1);
    const double lat = d.captured(5).toDouble() + d.captured(6).toDouble() / 60 + d.captured(7).toDouble() / 3600;
    EXPECT_NEAR(lon, v[2], 0.001 / 3600);
    EXPECT_NEAR(lat, v[3], 0.001 / 3600);
    EXPECT_EQ(d.captured(8), QStringLiteral("N"));

    // Lengths: the map's metres as metres, and as feet.
    p.doc->SetActiveDisplayUnit(4);
    text = p.moveTo(at, &m);
    EXPECT_TRUE(text.endsWith(QStringLiteral("%1, %2 Meters").arg(m.x, 0, 'f', 3).arg(m.y, 0, 'f', 3))) << text.toStdString();
    p.doc->SetActiveDisplayUnit(7);
    v = numbers(p.moveTo(at, &m));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[2], m.x / 0.3048, 0.001);
    EXPECT_NEAR(v[3], m.y / 0.3048, 0.001);
}

TEST_F(AppTest, TheCursorPaneShowsPaperPositionsWhileThePageLayoutIsShown)
{
    StatusBarProgram p;
    ASSERT_TRUE(p.start());
    p.frame->router()->execute(kv::ids::ID_VIEW_LAYOUT);
    ASSERT_TRUE(p.frame->layoutShown());
    // Positions in millimetres, shown in the page unit of the layout's view
    // (millimetres while no page-layout module takes the view's place).
    documentFrame().showCursorCoordinates(5, 6, 25.4, 50.8);
    EXPECT_EQ(p.frame->statusPane(2)->text().toStdString(), "Screen: 5, 6  Paper: 25.40 Millimeters, 50.80 Millimeters");
    Q_EMIT p.frame->layoutView()->pagePointerMoved(QPoint(9, 10), 1.0, 2.0);
    EXPECT_EQ(p.frame->statusPane(2)->text().toStdString(), "Screen: 9, 10  Paper: 1.00 Millimeters, 2.00 Millimeters");

    // Back on the map, a position that is no number leaves only the screen part.
    p.frame->router()->execute(kv::ids::ID_VIEW_MAP);
    documentFrame().showCursorCoordinates(7, 8, std::nan(""), 1.0);
    EXPECT_EQ(p.frame->statusPane(2)->text().toStdString(), "Screen: 7, 8  Map: ");
}

TEST_F(AppTest, TheWindowMenuShowsAndHidesTheContentsPanes)
{
    StatusBarProgram p;
    ASSERT_TRUE(p.start());
    kv::framework::CommandRouter* router = p.frame->router();
    for (auto [command, pane] : {std::pair{kv::ids::ID_WINDOW_MAP_CONTENT, kv::ids::ID_PANE_MAP_CONTENTS},
                                 std::pair{kv::ids::ID_WINDOW_TABLE_CONTENT, kv::ids::ID_PANE_TABLE_CONTENTS}}) {
        QDockWidget* dock = p.frame->dockPane(pane);
        ASSERT_TRUE(dock);
        QAction* a = router->action(command);
        for (int round = 0; round < 2; ++round) {
            const bool was = dock->isVisible();
            router->updateAction(a);
            EXPECT_TRUE(a->isEnabled());
            EXPECT_EQ(a->isChecked(), was) << command;
            ASSERT_TRUE(router->execute(command));
            EXPECT_EQ(dock->isVisible(), !was) << command;
        }
    }
}

TEST_F(AppTest, TheSelectedFeatureCountGoesWithItsDocumentOnNewAndOpen)
{
    StatusBarProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    p.view->ZoomToExtent({-30, -30, 60, 40}, false);
    const QString saved = kv::test::scratchFile("selection-count.kvd");
    ASSERT_TRUE(p.doc->OnSaveDocument(saved));
    kv::framework::CommandRouter* router = p.frame->router();

    // A click of the Select Features tool on a country (central Africa); the
    // status bar counts the selection once the burst of changes is over.
    auto selectByClick = [&] {
        const QPointF at = p.view->displayTransformation()->mapToDevice(20, 5);
        QWidget* w = p.control();
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                                       Qt::NoButton, Qt::NoModifier));
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        for (int i = 0; i < 250 && !p.frame->GetPaneText(0).startsWith(QLatin1String("Number of features selected")); ++i)
            QTest::qWait(20);
        return p.frame->GetPaneText(0);
    };
    const struct {
        const char* how;
        std::function<bool()> reset;
    } resets[] = {
        {"File > New", [&] { return router->execute(kv::ids::ID_FILE_NEW); }},
        {"opening a document", [&] { return p.app->OpenDocumentFile(saved); }},
    };
    for (const auto& r : resets) {
        if (p.view->GetActiveMap().query<ILayerGroup>()->count() == 0) ASSERT_TRUE(p.app->OpenDocumentFile(saved));
        p.view->ZoomToExtent({-30, -30, 60, 40}, false);
        // A new document starts without a tool: the user picks Select Features again.
        ASSERT_TRUE(router->execute(kv::ids::ID_SELECT_FEATURES));
        ASSERT_EQ(selectByClick().toStdString(), "Number of features selected: 1") << r.how;
        // The selection is no change to ask about.
        p.doc->SetModifiedFlag(false);
        ASSERT_TRUE(r.reset()) << r.how;
        QTest::qWait(100);
        EXPECT_EQ(p.frame->GetPaneText(0).toStdString(), "") << r.how;
    }
}
