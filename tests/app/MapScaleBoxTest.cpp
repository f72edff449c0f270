// The Map Scale box of the Standard toolbar in the running frame: there after
// start, after New and after Open, it shows the map's scale, and a typed
// scale sets the map's scale. Its list comes from the user's scale list
// first, else from the one beside the program.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest/QTest>

#include "common/files/UserFolders.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/ScaleText.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::ids;

namespace {

// The one scale box on the frame's toolbars, or null.
QComboBox* scaleBoxOnToolbar(CMainFrame* frame)
{
    QComboBox* found = nullptr;
    for (int id : {127, 128, 129, 139, 140, 141}) {
        CKvDToolBar* bar = frame->toolBar(id);
        for (QAction* a : bar->actions()) {
            auto* box = qobject_cast<QComboBox*>(bar->widgetForAction(a));
            if (!box || box->objectName() != QLatin1String("mapScaleBox")) continue;
            if (found) return nullptr;  // two boxes: a stale one was left behind
            found = box;
        }
    }
    return found;
}

double shownDenominator(CMainFrame* frame) { return 1.0 / frame->mapViewWnd()->displayTransformation()->scaleRatio(); }

void typeInto(QComboBox* box, const QString& text)
{
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

}  // namespace

TEST_F(AppTest, MapScaleBoxIsOnTheToolbarAfterStartNewAndOpenAndSetsTheScale)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(frame && doc);
    const QString saved = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("scalebox.kvd");
    // The layer added before New is not kept.
    kv::framework::UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });

    const struct {
        const char* stage;
        const char* typed;
        double denominator;
    } stages[] = {{"start", "1:50,000", 50000}, {"new", "1: 25,000", 25000}, {"open", "120000", 120000}};
    for (const auto& s : stages) {
        SCOPED_TRACE(s.stage);
        if (std::string(s.stage) == "new") {
            ASSERT_TRUE(app.OnFileNew());
        } else if (std::string(s.stage) == "open") {
            ASSERT_TRUE(doc->OnSaveDocument(saved));
            ASSERT_TRUE(app.OnFileNew());
            ASSERT_TRUE(app.OpenDocumentFile(saved));
        }
        QCoreApplication::processEvents();  // the toolbars lay out their buttons
        QComboBox* box = scaleBoxOnToolbar(frame);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isEditable());
        EXPECT_TRUE(box->isVisibleTo(frame));
        if (std::string(s.stage) != "open") {
            // An empty map has no map unit: nothing to show, nothing to set.
            frame->router()->updateWatched();
            EXPECT_FALSE(box->isEnabled());
            addSampleLayer(frame, "world.shp");
        }
        frame->router()->updateWatched();
        ASSERT_TRUE(box->isEnabled());
        EXPECT_EQ(box->currentText(), ScaleBoxText(frame->mapViewWnd()->displayTransformation()->scaleRatio(), true));

        typeInto(box, QString::fromUtf8(s.typed));
        EXPECT_NEAR(shownDenominator(frame), s.denominator, 0.01);
        frame->router()->updateWatched();
        // Letters are no scale: the map keeps its scale and the box shows it again.
        typeInto(box, QStringLiteral("abc"));
        EXPECT_NEAR(shownDenominator(frame), s.denominator, 0.01);
    }

    // In the page layout the box has no map frame to act on yet.
    frame->router()->execute(ID_VIEW_LAYOUT);
    frame->router()->updateWatched();
    EXPECT_FALSE(scaleBoxOnToolbar(frame)->isEnabled());
    app.ExitInstance();
}

TEST_F(AppTest, MapScaleListComesFromTheUsersCopyFirst)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    QComboBox* box = scaleBoxOnToolbar(frame);
    ASSERT_NE(box, nullptr);

    // The list beside the program, open on the scale shown.
    addSampleLayer(frame, "world.shp");
    frame->router()->updateWatched();
    typeInto(box, QStringLiteral("1:50,000"));
    frame->router()->updateWatched();
    frame->OnMapScaleDropDown();
    ASSERT_GT(box->count(), 5);
    EXPECT_EQ(box->itemText(0), QStringLiteral("1:1,000"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1:50,000"));
    EXPECT_EQ(box->currentIndex(), box->findText(QStringLiteral("1:50,000")));
    EXPECT_NE(box->currentIndex(), -1);

    // The user's own list, empty lines and lines too long to be a scale skipped.
    const QString own = QDir(UserDataFolder()).filePath("scalelist.txt");
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1000\n\n" + QByteArray(kMaxScaleListLine + 1, '7') + "\n5000\n");
    }
    frame->OnMapScaleDropDown();
    QFile::remove(own);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("1:1,000"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("1:5,000"));
    app.ExitInstance();
}

TEST_F(AppTest, MapScaleBoxFollowsTheMapWhileItKeepsTheFocusAndItsListOpensByKey)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QComboBox* box = scaleBoxOnToolbar(frame);
    ASSERT_NE(box, nullptr);
    addSampleLayer(frame, "world.shp");
    frame->router()->updateWatched();

    // Entered: the box shows the scale as the map has it and keeps the focus.
    typeInto(box, QStringLiteral("25000"));
    ASSERT_TRUE(box->lineEdit()->hasFocus());
    frame->router()->updateWatched();
    EXPECT_EQ(box->currentText(), QStringLiteral("1:25,000"));
    // The map moves on (a fixed zoom): the box follows, focus or not.
    frame->router()->execute(ID_FIXED_ZOOM_IN);
    frame->router()->updateWatched();
    EXPECT_EQ(box->currentText(), QStringLiteral("1:20,000"));

    // Typed but not entered: it stays while typing, and the map's scale comes
    // back when the box loses the focus.
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("1:7"));
    frame->router()->updateWatched();
    EXPECT_EQ(box->currentText(), QStringLiteral("1:7"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
    EXPECT_EQ(box->currentText(), QStringLiteral("1:20,000"));
    EXPECT_NEAR(shownDenominator(frame), 20000, 0.01);

    // The list opened from the keyboard is read like one opened by mouse.
    box->clear();
    box->showPopup();
    EXPECT_GT(box->count(), 5);
    EXPECT_EQ(box->currentText(), QStringLiteral("1:20,000"));
    box->hidePopup();
    app.ExitInstance();
}

TEST_F(AppTest, MapScaleBoxShowsAFixedScaleAndCannotChangeIt)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    QComboBox* box = scaleBoxOnToolbar(frame);
    ASSERT_NE(box, nullptr);
    addSampleLayer(frame, "world.shp");
    frame->router()->updateWatched();
    ASSERT_TRUE(box->isEnabled());
    const QString before = box->currentText();

    // The map is kept at 1:40,000 as the map's display properties keep it.
    CKestrava3View* view = frame->mapViewWnd();
    CMapFrameData* f = view->GetMapFrame(-99);
    f->FixedScale = 40000;
    view->displayTransformation()->setScaleRatio(1.0 / 40000);
    view->RefreshActiveView(0);
    frame->router()->updateWatched();
    EXPECT_NE(before, QStringLiteral("1:40,000"));
    EXPECT_EQ(box->currentText(), QStringLiteral("1:40,000"));
    EXPECT_FALSE(box->isEnabled());

    // Let go again: the box takes typed scales once more.
    f->FixedScale = 0;
    frame->router()->updateWatched();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QStringLiteral("1:40,000"));
    app.ExitInstance();
}
