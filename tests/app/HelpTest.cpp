// The help window of Help Topics, What's This? on a toolbar button, F1 in a
// dialog and the help contents file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include "app/CAboutDlg.h"
#include "app/CKestrava3App.h"
#include "app/CDlgInputStr.h"
#include "app/CKvDialog.h"
#include "app/COptionSheet.h"
#include "app/HelpContents.h"
#include "app/CTipWnd.h"
#include "app/HelpWindow.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using namespace kv::ids;

namespace {

// Writes one file of a help folder made by a test, replacing an existing one. The file is flushed
// and closed when f goes out of scope. A failed open is recorded and leaves only this helper, so
// the test itself continues.
void writeHelpFile(const QString& path, const QByteArray& text)
{
    // Everything before the last slash is the folder, so "a/Help/x.htm" creates "a/Help" with its
    // missing parents.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Finds a button by the command id of its default action, so neither its text nor its toolbar
// matters. Hidden buttons are passed over, and the result is null if none is left, which callers
// must check.
QToolButton* buttonOf(CMainFrame* frame, int command)
{
    for (QToolButton* b : frame->findChildren<QToolButton*>())
        if (b->defaultAction() && kv::framework::CommandRouter::commandId(b->defaultAction()) == command && b->isVisible())
            return b;
    return nullptr;
}

// Sends a left click straight to the widget, at a point in its own coordinates. Both events are
// handled before this returns, so callers can check the effect on the next line.
void press(QWidget* w, QPoint at)
{
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    // The buttons argument gives the state after the event, so it is empty on release, while the
    // button argument still names the left one.
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
}

}  // namespace

// Checks the contents against the pages on disk and the router's commands, so a renamed page or a
// removed command fails here. Then it tries the contents, index and search as a user would.
TEST_F(AppTest, HelpTopicsShowsTheProgramsPagesWithContentsIndexAndSearch)
{
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.frame->router()->execute(ID_HELP));
    HelpWindow* help = p.frame->help().helpWindow();
    ASSERT_TRUE(help->isVisible());
    // An empty error means the contents file was read; the loops below depend on its topics.
    // Comparing standard strings makes a failure print the message.
    ASSERT_EQ(help->loadError().toStdString(), "");
    EXPECT_TRUE(help->browser()->source().toString().endsWith(QStringLiteral("index.htm")));

    // Every topic has its page, and every command a topic names is a command of the program.
    for (const HelpTopic* t : help->contents().allTopics()) {
        // The names are simply joined, so folder() has to end with a slash.
        EXPECT_TRUE(QFile::exists(help->contents().folder() + t->page)) << t->page.toStdString();
        for (int id : t->commands) EXPECT_TRUE(p.frame->router()->findAction(id)) << id << " in " << t->page.toStdString();
    }
    // The pages' links lead to pages that exist.
    for (const HelpTopic* t : help->contents().allTopics()) {
        help->showPage(t->page);
        QTextDocument* doc = help->browser()->document();
        // A document is a chain of blocks, and each block a run of fragments with one format; a
        // link's target is kept in the format of its fragment.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                // Plain text has no target, and a colon marks a full address with a scheme, which
                // is not a page of the help folder.
                if (href.isEmpty() || href.contains(QLatin1Char(':'))) continue;
                // Drops the anchor before looking for the file: "a.htm#part" is checked as
                // "a.htm".
                EXPECT_TRUE(QFile::exists(help->contents().folder() + href.section(QLatin1Char('#'), 0, 0)))
                    << href.toStdString() << " in " << t->page.toStdString();
            }
    }

    // Following a link, then Back.
    help->showContents();
    help->browser()->setSource(QUrl(QStringLiteral("navigating.htm")));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Full Extent")));
    // showContents put the index page in place before the link was followed, so one step back must
    // return there.
    help->browser()->backward();
    EXPECT_TRUE(help->browser()->source().toString().endsWith(QStringLiteral("index.htm")));

    // The index finds topics by keyword as one types; Search by every word of the page.
    help->indexFilter()->setText(QStringLiteral("mouse wh"));
    // The unfinished word "wh" is enough, so entries match while the user is still typing. An
    // entry shows the keyword and then its topic's title.
    ASSERT_EQ(help->indexList()->count(), 1);
    EXPECT_EQ(help->indexList()->item(0)->text(), QStringLiteral("mouse wheel - Navigating the map"));
    help->search(QStringLiteral("hemisphere LONGITUDE"));
    // Both words must be on the page, and their case does not matter.
    ASSERT_EQ(help->searchResults()->count(), 1);
    EXPECT_EQ(help->searchResults()->item(0)->text(), QStringLiteral("The status bar and coordinates"));
    help->search(QStringLiteral("hemisphere xylophone"));
    // The previous search shows that "hemisphere" alone is found, so one missing word rules a page
    // out. The list then holds a message instead of staying empty.
    EXPECT_EQ(help->searchResults()->item(0)->text(), QStringLiteral("No topic holds these words."));
}

TEST_F(AppTest, WhatsThisOnAToolbarButtonExplainsItsCommandAndLeadsToItsTopic)
{
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.frame->router()->execute(ID_CONTEXT_HELP));
    ASSERT_TRUE(p.frame->help().contextHelpMode());
    QToolButton* identify = buttonOf(p.frame, ID_IDENTIFY);
    ASSERT_TRUE(identify);
    // Set by the command's own action, to tell a click that asks for help from one that runs the
    // command.
    bool ran = false;
    QObject::connect(identify->defaultAction(), &QAction::triggered, [&] { ran = true; });
    press(identify, identify->rect().center());
    // One click uses up the mode; each further question has to enter it again, as done below.
    EXPECT_FALSE(p.frame->help().contextHelpMode());
    EXPECT_FALSE(ran) << "the click asks for help and runs nothing";
    CTipWnd* tip = p.frame->help().contextHelpWindow();
    ASSERT_TRUE(tip->isVisible());
    const QString text = tip->browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Identify"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("More about Identifying features"))) << text.toStdString();

    // The link opens the help window at the topic.
    Q_EMIT tip->browser()->anchorClicked(QUrl(QStringLiteral("identify.htm")));
    // The signal was emitted by hand, which stands in for a click on the link without having to
    // find it in the text.
    EXPECT_FALSE(tip->isVisible());
    ASSERT_TRUE(p.frame->help().helpWindow()->isVisible());
    EXPECT_TRUE(p.frame->help().helpWindow()->browser()->source().toString().endsWith(QStringLiteral("identify.htm")));

    // A window: the map opens the navigation topic; Escape ends the mode without help.
    p.frame->help().helpWindow()->hide();
    p.frame->router()->execute(ID_CONTEXT_HELP);
    // The map is not a toolbar button, so the click is answered by a topic in the help window and
    // not by the small tip.
    QWidget* map = p.view->mapControl()->widget();
    press(map, map->rect().center());
    EXPECT_TRUE(p.frame->help().helpWindow()->isVisible());
    EXPECT_TRUE(p.frame->help().helpWindow()->browser()->source().toString().endsWith(QStringLiteral("navigating.htm")));
    p.frame->router()->execute(ID_CONTEXT_HELP);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the map and not to the frame, so the mode must notice keys meant for other
    // widgets.
    QCoreApplication::sendEvent(map, &escape);
    EXPECT_FALSE(p.frame->help().contextHelpMode());

    // Every toolbar command reaches some help: its page, or its name, prompt and a topic.
    for (QToolButton* b : p.frame->findChildren<QToolButton*>()) {
        // Buttons without a default action count as 0 and are skipped with the ids that are not
        // positive.
        const int id = b->defaultAction() ? kv::framework::CommandRouter::commandId(b->defaultAction()) : 0;
        if (id <= 0) continue;
        // Hidden before each call, so that a visible tip below can only come from the command
        // being tried.
        tip->hide();
        // A command's help number is its id plus 0x10000, so id 100 is asked for as 65636.
        EXPECT_TRUE(p.frame->help().WinHelp(0x10000 + id, QPoint(10, 10))) << id;
        EXPECT_TRUE(tip->isVisible() && tip->browser()->toPlainText().size() > 10) << id;
    }
}

// Covers the places where F1 help can appear: the frame's shared help window, a window owned by a
// modal dialog, or nowhere.
TEST_F(AppTest, F1InADialogOpensTheDialogsOwnPage)
{
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());
    // Sends F1 to the focused control if it lies inside the dialog, as a real key press would go,
    // and otherwise to the dialog itself.
    auto f1 = [](QWidget* dialog) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_F1);
    };
    // Checks the text as well as the address, so a page that has the right name but did not load
    // its words fails. A null window counts as not shown.
    auto shows = [](HelpWindow* w, const char* page, const char* words) {
        return w && w->isVisible() && w->browser()->source().toString().endsWith(QLatin1String(page)) &&
               w->browser()->toPlainText().contains(QLatin1String(words));
    };

    // A dialog of the program, with the focus on its OK button.
    {
        CAboutDlg about(p.frame);
        about.show();
        about.activateWindow();
        // Makes the dialog Qt's active window directly, so that the focus set next does not depend
        // on the desktop's window manager.
        QApplication::setActiveWindow(&about);
        if (auto* ok = about.findChild<QPushButton*>()) ok->setFocus();
        f1(&about);
        EXPECT_TRUE(shows(p.frame->help().helpWindow(), "dlg-about.htm", "About Kestrava"))
            << p.frame->help().helpWindow()->browser()->source().toString().toStdString();
    }
    // Hidden between the parts, so each one proves that its own F1 opened the window.
    p.frame->help().helpWindow()->hide();

    // The options sheet: the help of the page shown.
    {
        CKestrava3App* app = CKestrava3App::theApp();
        ASSERT_TRUE(app);
        COptionSheet sheet(*app, QString(), p.frame);
        sheet.show();
        sheet.SetActivePage(1);
        QApplication::setActiveWindow(&sheet);
        f1(&sheet);
        EXPECT_TRUE(shows(p.frame->help().helpWindow(), "dlg-options.htm", "Map View"));
    }
    p.frame->help().helpWindow()->hide();

    // A modal dialog blocks the frame's windows: its help comes in a window of its own, above it.
    {
        CKvDialog dialog(kv::ids::IDD_PRINT_SETUP, p.frame);
        // Made modal by a property and then shown; exec() would wait for the dialog to close and
        // hold up the test.
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        f1(&dialog);
        // The help window must be a child of the dialog, since application modality blocks input
        // to windows outside the dialog's own family.
        HelpWindow* own = dialog.findChild<HelpWindow*>();
        ASSERT_TRUE(own);
        EXPECT_TRUE(shows(own, "dlg-print-setup.htm", "Standard Paper"));
        EXPECT_FALSE(p.frame->help().helpWindow()->isVisible());
        EXPECT_EQ(own->parentWidget(), &dialog) << "within the modal dialog, the help can be read while it is open";
        // It has a parent and is still a top-level window, not a panel inside the dialog.
        EXPECT_TRUE(own->isWindow());
    }

    // A dialog that no topic names gets nothing.
    CKvDialog unknown(1, p.frame);
    // False tells the caller that no help was found; the frame's window, hidden above, must stay
    // so.
    EXPECT_FALSE(p.frame->help().ShowControlHelp(&unknown, 1, nullptr));
    EXPECT_FALSE(p.frame->help().helpWindow()->isVisible());
}

// A control's page is found by its path, while the contents file is read for the topics. One can
// therefore work while the other is broken.
TEST_F(AppTest, PagesOfTheirOwnAreSizedByTheirMarkerAndABrokenContentsFileIsNamed)
{
    // A program folder of the test's own with a page for a dialog's control.
    const QString folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/program/");
    // The path is built from the dialog's id and then the control's: folder 2700, page 2702.htm.
    writeHelpFile(folder + QStringLiteral("Help/ENU/2700/2702.htm"), "<html layout=\"320x120\"><body>Snap to edges</body></html>");
    // The Topic element is never closed, so this is not well-formed XML and cannot be read.
    writeHelpFile(folder + QStringLiteral("Help/ENU/Contents.xml"), "<HelpContents><Topic title=\"x\"></HelpContents>");
    // Set before the program starts, so that it runs with this help folder from the outset.
    CKestrava3App::SetProgramFolder(folder);
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());

    CKvDialog dlg(2700, p.frame);
    auto* box = new QWidget(&dlg);
    // A plain widget is enough, as the lookup goes by the control id. Changing that id below tries
    // other cases on the same widget.
    kv::framework::setControlId(box, 2702);
    dlg.show();
    ASSERT_TRUE(p.frame->help().ShowControlHelp(&dlg, 2700, box));
    CTipWnd* tip = p.frame->help().contextHelpWindow();
    EXPECT_EQ(tip->size(), QSize(320, 120));
    EXPECT_TRUE(tip->browser()->toPlainText().contains(QStringLiteral("Snap to edges")));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(tip, &escape);
    EXPECT_FALSE(tip->isVisible());
    // OK and Cancel, and controls without a page, get no help.
    kv::framework::setControlId(box, 1);
    // Id 1 is the OK button, which has no page in this folder.
    EXPECT_FALSE(p.frame->help().ShowControlHelp(&dlg, 2700, box));
    kv::framework::setControlId(box, 2703);
    EXPECT_FALSE(p.frame->help().ShowControlHelp(&dlg, 2700, box));

    // Emptied so that the last message checked below comes from the help command and not from the
    // start of the program.
    kv::framework::UiSeam::clearLog();
    p.frame->router()->execute(ID_HELP);
    const QString error = p.frame->help().helpWindow()->loadError();
    EXPECT_TRUE(error.contains(folder + QStringLiteral("Help/ENU/Contents.xml"))) << error.toStdString();
    // Stops the test on an empty log, because back() needs at least one message.
    ASSERT_FALSE(kv::framework::UiSeam::messages().empty());
    // The user is shown the very text that the window keeps as its load error, including the full
    // path of the file.
    EXPECT_EQ(kv::framework::UiSeam::messages().back().text, error);
}

TEST_F(AppTest, F1OnAControlWithAPageOfItsOwnShowsItBesideTheControl)
{
    // A program folder of the test's own: the name box of the input dialog has
    // a page, and the contents name the dialog's topic for everything else.
    const QString folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/program/");
    // The folder takes its name from the dialog's id, and the page in it from the control's id,
    // 1005.
    const QString dialogFolder = folder + QStringLiteral("Help/ENU/") + QString::number(IDD_INPUT_NAME);
    writeHelpFile(dialogFolder + QStringLiteral("/1005.htm"),
                  "<html layout=\"260x90\"><body>The name the new item is given.</body></html>");
    writeHelpFile(folder + QStringLiteral("Help/ENU/Contents.xml"),
                  "<HelpContents><Topic title=\"Input Name\" page=\"dlg-input-name.htm\" dialogs=\"" +
                      QByteArray::number(IDD_INPUT_NAME) + "\"/></HelpContents>");
    writeHelpFile(folder + QStringLiteral("Help/ENU/dlg-input-name.htm"), "<html><body>Type a name, then OK.</body></html>");
    CKestrava3App::SetProgramFolder(folder);
    kv::test::ShownProgram p;
    ASSERT_TRUE(p.start());

    CDlgInputStr dialog(p.frame);
    // Given before Create so that the name box starts with it; its text is compared after F1.
    dialog.m_value = QStringLiteral("Layer");
    dialog.Create(p.frame);
    // At the screen's left, so the page fits beside the box.
    dialog.move(0, 0);
    QApplication::setActiveWindow(&dialog);
    auto* edit = dialog.findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setFocus();
    // The test stops here if the box did not get the focus, since the steps below take it as
    // given.
    ASSERT_EQ(QApplication::focusWidget(), edit);

    // F1 in the name box: its own page, beside it, at the size the page asks for.
    QTest::keyClick(edit, Qt::Key_F1);
    CTipWnd* tip = p.frame->help().contextHelpWindow();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->browser()->toPlainText().contains(QStringLiteral("The name the new item is given.")))
        << tip->browser()->toPlainText().toStdString();
    EXPECT_EQ(tip->size(), QSize(260, 90));
    // The tip is placed in screen coordinates, so the box's rectangle is converted to them first.
    const QRect editOnScreen(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    // topRight() is the last pixel inside the box, hence 11 for a gap of 10. A box at x 20, 100
    // wide, ends at 119; the tip starts at 130 and leaves 120 to 129 free.
    EXPECT_EQ(tip->pos(), editOnScreen.topRight() + QPoint(11, 0)) << "10 pixels right of the box it explains";
    EXPECT_EQ(edit->text(), QStringLiteral("Layer")) << "F1 types nothing";
    // A control's own page takes the place of the dialog's topic; the two do not open together.
    EXPECT_FALSE(p.frame->help().helpWindow()->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(tip, &escape);

    // F1 on OK, which has no page of its own: the dialog's topic in the help window.
    QApplication::setActiveWindow(&dialog);
    QPushButton* ok = nullptr;
    // Picks OK by its control id, so neither its label nor the order of the buttons matters.
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (kv::framework::controlId(b) == 1) ok = b;
    ASSERT_TRUE(ok);
    ok->setFocus();
    // Nothing is stored for control 1 in the dialog's folder, so the lookup falls back to the
    // topic whose dialogs attribute holds this dialog's id.
    QTest::keyClick(ok, Qt::Key_F1);
    HelpWindow* help = p.frame->help().helpWindow();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->browser()->source().toString().endsWith(QStringLiteral("dlg-input-name.htm")))
        << help->browser()->source().toString().toStdString();
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Type a name, then OK.")));
    EXPECT_FALSE(tip->isVisible());
}

// Works on bytes alone, so no program is started. Without a marker the size is 200 x 200; with a
// marker, a missing half becomes 0. Either kind of quote is accepted, and the closing one may be
// absent.
TEST(HelpPageSize, TheMarkerInTheFirstHundredBytes)
{
    struct Case {
        const char* start;
        QSize size;
    } cases[] = {
        {"<html layout=\"320x120\">", {320, 120}},
        {"<html layout='50x60'>", {50, 60}},
        {"<html>", {200, 200}},
        {"<html layout=\"320\">", {320, 0}},
        {"<html layout=\"x90\">", {0, 90}},
        {"<html layout=\"12x34", {12, 34}},
        {"<!-- a long comment that pushes the marker past the first hundred bytes of the page ....... --> layout=\"1x1\"",
         {200, 200}},
    };
    // In the last case "layout" starts at the 97th byte, so the first hundred hold only "layo".
    // The marker is not recognised and the default size applies.
    for (const Case& c : cases) EXPECT_EQ(HelpPageSize(QByteArray(c.start)), c.size) << c.start;
}
