// The magnifier over the shown program: it shows the map beneath it at its
// magnification, takes a magnification from 100 to 1000 percent, and
// identifies what lies under the point where its menu was opened.
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <cmath>
#include <optional>

#include "app/CMainFrame.h"
#include "platform/framework/UiSeam.h"
#include "tests/windows/IdentifyFixture.h"
#include "windows/CDlgMagProperty.h"
#include "windows/CDlgMagnifier.h"

using namespace kv::framework;
using kv::com::ComPtr;

TEST(Magnifier, TakesAWholePercentageFromOneHundredToOneThousand)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"250", 250},   {"250%", 250}, {" 300 % ", 300}, {"100", 100}, {"1000%", 1000}, {"50", std::nullopt},
        {"1500", std::nullopt}, {"99%", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"2.5", std::nullopt},
        {"-300", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CDlgMagnifier::ParseMagnification(QString::fromLatin1(text)), expected) << text;
}

namespace {

class MagnifierTest : public IdentifyTest {
protected:
    void SetUp() override
    {
        IdentifyTest::SetUp();
        town = addSquares("Towns", {{48, 48, 4, 7, "Harbour"}, {10, 10, 4, 8, "Hill"}});
        program.view->mapControl()->drawNow();
        ASSERT_TRUE(program.enabled(kv::ids::ID_WINDOW_MAGNIFIER));
        ASSERT_TRUE(program.frame->OnCmdMsg(kv::ids::ID_WINDOW_MAGNIFIER));
        ASSERT_EQ(program.frame->magnifierWindows.count(), 1);
        magnifier = qobject_cast<CDlgMagnifier*>(program.frame->magnifierWindows.windows().front());
        ASSERT_TRUE(magnifier);
        ASSERT_TRUE(magnifier->isVisible());
        QCoreApplication::processEvents();
    }
    // Places the magnifier's centre over a map point of the main map.
    void placeOver(double x, double y)
    {
        QWidget* map = program.view->mapControl()->widget();
        placeCentreAt(map->mapToGlobal(pixelOf(x, y)));
    }
    // Places the magnifier's centre at a point of the screen.
    void placeCentreAt(QPoint at)
    {
        magnifier->move(at - QPoint(magnifier->width() / 2, magnifier->height() / 2));
        QCoreApplication::processEvents();
        // A window frame may stand between the window's place and its inside: corrected once.
        const QPoint off = at - magnifier->mapToGlobal(QPoint(magnifier->width() / 2, magnifier->height() / 2));
        magnifier->move(magnifier->pos() + off);
        QCoreApplication::processEvents();
        // Moved into place: the window stands about that point.
        const QPoint centre = magnifier->mapToGlobal(QPoint(magnifier->width() / 2, magnifier->height() / 2));
        ASSERT_LE((centre - at).manhattanLength(), 2);
    }

    // Until the window counts as placed after a move (it then draws magnified again).
    void waitUntilPlaced()
    {
        QElapsedTimer clock;
        clock.start();
        while (magnifier->dragging() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        ASSERT_FALSE(magnifier->dragging());
    }

    ComPtr<IMapLayer> town;
    CDlgMagnifier* magnifier = nullptr;
};

}  // namespace

TEST_F(MagnifierTest, ShowsTheMapBeneathMagnifiedAboutItsCentre)
{
    EXPECT_EQ(magnifier->magnification(), 300);
    EXPECT_TRUE(magnifier->windowTitle().endsWith(QStringLiteral(" - 300%")));
    placeOver(50, 50);
    auto main = program.view->displayTransformation();
    auto t = magnifier->MagnifiedTransformation(magnifier->size());
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->scaleRatio(), main->scaleRatio() * 3, main->scaleRatio() * 1e-9);
    EXPECT_NEAR(t->centre().x, 50, pixelSize());
    EXPECT_NEAR(t->centre().y, 50, pixelSize());

    // The harbour (48..52) fills the middle of the magnified picture.
    magnifier->RenderMagnified();
    const QImage picture = magnifier->waitForPicture();
    ASSERT_EQ(picture.size(), magnifier->size());
    const QPointF inside = t->mapToDevice(51.5, 51.5), outside = t->mapToDevice(46, 46);
    EXPECT_NE(picture.pixel(inside.toPoint()), QColor(Qt::white).rgb());
    EXPECT_EQ(picture.pixel(outside.toPoint()), QColor(Qt::white).rgb());
}

TEST_F(MagnifierTest, PropertiesTakeOnlyMagnificationsInRange)
{
    ScopedResponders responders;
    QString typed;
    QString offered;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dialog = qobject_cast<CDlgMagProperty*>(&d);
        if (!dialog) return int(IDCANCEL);
        offered = dialog->combo()->currentText();
        dialog->combo()->setCurrentText(typed);
        return int(IDOK);
    });
    typed = QStringLiteral("250");
    magnifier->OnProperties();
    EXPECT_EQ(offered, QStringLiteral("300%"));
    EXPECT_EQ(magnifier->magnification(), 250);
    EXPECT_TRUE(magnifier->windowTitle().endsWith(QStringLiteral(" - 250%")));
    for (const char* refused : {"50", "1500", "many"}) {
        typed = QString::fromLatin1(refused);
        magnifier->OnProperties();
        EXPECT_EQ(offered, QStringLiteral("250%"));
        EXPECT_EQ(magnifier->magnification(), 250) << refused;
    }
}

TEST_F(MagnifierTest, IdentifyFindsWhatLiesUnderTheMenuPointNotUnderTheCentre)
{
    placeOver(50, 50);
    auto t = magnifier->MagnifiedTransformation(magnifier->size());
    // The menu opened over the harbour's corner, off the magnifier's centre.
    const QPoint client = t->mapToDevice(48.5, 51.5).toPoint();
    ASSERT_GT((client - magnifier->rect().center()).manhattanLength(), 10);
    magnifier->setMenuPosition(magnifier->mapToGlobal(client));
    magnifier->OnIdentify();
    QCoreApplication::processEvents();
    const auto found = tree();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().first, QStringLiteral("Towns"));
    EXPECT_EQ(found.front().second, std::vector<QString>{QStringLiteral("Harbour")});
}

TEST_F(MagnifierTest, ASnapshotKeepsItsPictureUntilTurnedOffAndTheLivePictureFollowsTheMapAgain)
{
    placeOver(50, 50);
    waitUntilPlaced();
    // Whether the picture's middle shows a town (the magnifier stands about the map's centre).
    auto townInTheMiddle = [this] {
        const QImage picture = magnifier->waitForPicture();
        return picture.pixel(picture.rect().center()) != QColor(Qt::white).rgb();
    };
    magnifier->RenderMagnified();
    const QImage frozen = magnifier->waitForPicture();
    ASSERT_TRUE(townInTheMiddle()) << "the harbour lies beneath";

    // The main map moves to an empty place and draws (which starts a
    // magnified drawing), and the snapshot is taken before that drawing is
    // done: the picture shown stays the harbour.
    program.view->mapControl()->centreAt(30, 30);
    program.view->mapControl()->drawNow();
    magnifier->OnSnapshot();
    ASSERT_TRUE(magnifier->snapshot());
    QCoreApplication::processEvents();
    EXPECT_EQ(magnifier->waitForPicture(), frozen);
    EXPECT_EQ(magnifier->grab().toImage().pixel(magnifier->rect().center()), frozen.pixel(frozen.rect().center()));
    // It keeps it while the map moves on.
    program.view->mapControl()->centreAt(12, 12);
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(magnifier->waitForPicture(), frozen);

    // Off: the live picture comes back and shows what lies beneath now (the hill) ...
    magnifier->OnSnapshot();
    EXPECT_FALSE(magnifier->snapshot());
    auto t = magnifier->MagnifiedTransformation(magnifier->size());
    EXPECT_NEAR(t->centre().x, 12, pixelSize());
    EXPECT_NEAR(t->centre().y, 12, pixelSize());
    EXPECT_TRUE(townInTheMiddle()) << "the hill lies beneath";
    // ... and follows the main map when it moves and draws again.
    program.view->mapControl()->centreAt(30, 30);
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(townInTheMiddle()) << "nothing lies beneath";
    EXPECT_EQ(magnifier->grab().toImage().pixel(magnifier->rect().center()), QColor(Qt::white).rgb());
}

TEST_F(MagnifierTest, WhileMovedItShowsTheMapBeneathWithATargetOrMagnifiedWhenAsked)
{
    // The hill about 60 pixels from the map's left edge, and the magnifier
    // half over that edge: the part beside the map is white.
    QWidget* map = program.view->mapControl()->widget();
    program.view->mapControl()->centreAt(12 + (map->width() / 2 - 60) * pixelSize(), 12);
    program.view->mapControl()->drawNow();
    QCoreApplication::processEvents();
    const QPoint hill = pixelOf(12, 12);
    placeCentreAt(map->mapToGlobal(QPoint(20, hill.y())));
    ASSERT_TRUE(magnifier->dragging()) << "just moved";
    const QRect area = magnifier->MapAreaInClient();
    ASSERT_GT(area.left(), 60);
    const QImage shown = magnifier->grab().toImage();
    const QPoint centre = magnifier->rect().center();
    EXPECT_EQ(shown.pixel(area.left() - 30, centre.y() + 40), QColor(Qt::white).rgb());
    // The map's own picture, unmagnified, where the map lies.
    const QImage mainPicture = program.view->mapControl()->picture();
    const QPoint hillInClient = magnifier->mapFromGlobal(map->mapToGlobal(hill));
    ASSERT_TRUE(area.contains(hillInClient));
    EXPECT_NE(mainPicture.pixel(hill), QColor(Qt::white).rgb());
    EXPECT_EQ(shown.pixel(hillInClient), mainPicture.pixel(hill));
    EXPECT_EQ(shown.pixel(hillInClient + QPoint(0, 40)), mainPicture.pixel(hill + QPoint(0, 40)));
    // The target mark: black lines through the middle.
    auto black = [&shown](QPoint p) { return shown.pixel(p) == QColor(Qt::black).rgb(); };
    EXPECT_TRUE(black(centre + QPoint(0, -15)) || black(centre + QPoint(1, -15)));
    EXPECT_TRUE(black(centre + QPoint(15, 0)) || black(centre + QPoint(15, 1)));

    // Update While Dragging: magnified at once while it moves.
    waitUntilPlaced();
    magnifier->OnUpdateWhileDragging();
    ASSERT_TRUE(magnifier->updateWhileDragging());
    placeOver(50, 50);
    ASSERT_TRUE(magnifier->dragging());
    const QImage picture = magnifier->waitForPicture();
    QCoreApplication::processEvents();
    const QImage magnified = magnifier->grab().toImage();
    auto t = magnifier->MagnifiedTransformation(magnifier->size());
    const QPoint harbour = t->mapToDevice(51.5, 51.5).toPoint();
    EXPECT_NE(picture.pixel(harbour), QColor(Qt::white).rgb());
    EXPECT_EQ(magnified.pixel(harbour), picture.pixel(harbour));
    EXPECT_EQ(magnified.pixel(centre + QPoint(0, -15)), picture.pixel(centre + QPoint(0, -15))) << "no target mark";
}
