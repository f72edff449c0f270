// The look of the frame saved into documents and templates and applied again:
// bars and their buttons, docking, accelerators, the rectangle text, broken
// stored buttons, and template files that are no templates.
#include <QDataStream>
#include <ctime>
#include <functional>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QHelpEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "app/AcceleratorRecords.h"
#include "app/BarButtons.h"
#include "app/BarRegistryKeys.h"
#include "app/DockLayoutCheck.h"
#include "app/ExtToolbarButtons.h"
#include "app/TemplateFiles.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "app/WorkspaceState.h"
#include "common/xml/Base64.h"
#include "document/CBookmark.h"
#include "document/CKestrava3Doc.h"
#include "engine/geometry/Geometries.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "engine/persist/PersistXML.h"
#include "platform/framework/ControlId.h"
#include "platform/storage/Archive.h"
#include "tests/app/FrameLayoutTest.h"
#include "tests/app/ExtensionBarsTestSupport.h"

using namespace kv::ids;
using kv::framework::CommandRouter;

namespace {

QString scratchFile(const QString& name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Old content is dropped, which the tooltip test relies on when it writes Keys.ddt several
    // times with texts of different length. The file is closed when f goes out of scope, so
    // callers can read it straight after. A failed open ends this helper, not the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QList<int> commandIds(const QWidget* bar)
{
    // A separator is listed as 0, so comparing two lists also compares where the separators stand.
    QList<int> ids;
    for (const QAction* a : bar->actions()) ids << (a->isSeparator() ? 0 : CommandRouter::commandId(a));
    return ids;
}

}  // namespace

TEST(ParseRectText, TakesExactlyFourIntegers)
{
    struct Case {
        const char* text;
        int result;
        QRect rect;  // as left, top, right, bottom when accepted
    };
    // A refused text has to leave the rectangle alone: r starts with this value before each parse,
    // and the refused cases expect to find it again.
    const QRect untouched(1, 2, 3, 4);
    // The text gives the right and bottom edges one past the last pixel while QRect keeps the last
    // pixel itself, so 300 and 200 become 299 and 199. Numbers may be hexadecimal with 0x or #, or
    // octal with a leading 0: 0x10, #20, 010 and 4 are read as 16, 32, 8 and 4. Text that is no
    // number counts as 0 in the first three fields but is refused in the fourth. The limit is
    // 16777215 in either direction; 16777216 is refused.
    const Case cases[] = {
        {"10,20,300,200", 1, QRect(QPoint(10, 20), QPoint(299, 199))},
        {"10,-20,300,200", 1, QRect(QPoint(10, -20), QPoint(299, 199))},
        {"0x10,#20,010, 4", 1, QRect(QPoint(16, 32), QPoint(7, 3))},
        {"a,b,c,5", 1, QRect(QPoint(0, 0), QPoint(-1, 4))},
        {"10,20,300", 0, untouched},
        {"10,20,300,-99", 0, untouched},
        {"10,20,300,x", 0, untouched},
        {"10,20,300,", 0, untouched},
        {",10,20,300,200", 0, untouched},
        {"10,20,300,200,7", 0, untouched},
        {"", 0, untouched},
        {"1020300200", 0, untouched},
        {"-16777215,-16777215,16777215,16777215", 1, QRect(QPoint(-16777215, -16777215), QPoint(16777214, 16777214))},
        {"-2147483648,-2147483648,2147483647,2147483647", 0, untouched},
        {"0,0,16777216,10", 0, untouched},
        {"0,-16777216,10,10", 0, untouched},
    };
    for (const Case& c : cases) {
        QRect r = untouched;
        EXPECT_EQ(ParseRectText(QString::fromLatin1(c.text), r), c.result) << c.text;
        EXPECT_EQ(r, c.rect) << c.text;
    }
    // The way there and back guards the edge convention: if just one of the two functions shifted
    // by one, the right edge 99 would return as 98 or 100.
    QRect back;
    ASSERT_EQ(ParseRectText(RectToText(QRect(QPoint(-5, 7), QPoint(99, 49))), back), 1);
    EXPECT_EQ(back, QRect(QPoint(-5, 7), QPoint(99, 49)));
}

TEST(AcceleratorRecords, SixBytesEachWithKeysBothWays)
{
    // A record is flags, key and command, two bytes each with the low byte first. For Ctrl+N that
    // gives 0900, then 4e00 for the key code of N, then the bytes of ID_FILE_NEW. The command
    // 0x1234 of the second record comes out as 3412.
    const auto ctrlN = AccelFromKey(QKeyCombination(Qt::ControlModifier, Qt::Key_N), ID_FILE_NEW);
    const auto shiftF5 = AccelFromKey(QKeyCombination(Qt::ShiftModifier, Qt::Key_F5), 0x1234);
    const auto altDel = AccelFromKey(QKeyCombination(Qt::AltModifier, Qt::Key_Delete), 7);
    ASSERT_TRUE(ctrlN && shiftF5 && altDel);
    const QByteArray bytes = AccelRecordsToBytes({*ctrlN, *shiftF5, *altDel});
    EXPECT_EQ(bytes.toHex(), QByteArray("09004e0000e1") + "050074003412" + "11002e000700");
    // A trailing partial record is no record.
    const auto back = AccelRecordsFromBytes(bytes + QByteArray("\x01\x00", 2));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(KeyFromAccel(back[1]), QKeyCombination(Qt::ShiftModifier, Qt::Key_F5));
    EXPECT_EQ(KeyFromAccel(back[2]), QKeyCombination(Qt::AltModifier, Qt::Key_Delete));
    // The three records above have flags 9, 5 and 0x11, which share the lowest bit, the mark of a
    // virtual key code. With flags 0 the key is a plain character, and no key combination is
    // returned.
    EXPECT_FALSE(KeyFromAccel(AccelRecord{0, 'A', 1}));
}

TEST(BarButtons, UserControlsKeepTheirKindTextAndIdAndRaiseTheLastUserId)
{
    CommandRouter router;
    // The user command list and LastUserCommandId are global, so they are reset here and again at
    // the end; ids left by another test would otherwise decide the results.
    RemoveUserCommands();
    LastUserCommandId = kFirstUserCommandId;
    QToolBar bar;
    // The ids are out of order on purpose, 7 before 5, and the menu below adds 9. The counter must
    // end at the highest id met, not at the last one read from the bar itself.
    const std::pair<UserControlKind, int> controls[] = {{UserControlKind::Button, kFirstUserCommandId + 1},
                                                        {UserControlKind::Tool, kFirstUserCommandId + 2},
                                                        {UserControlKind::Edit, kFirstUserCommandId + 7},
                                                        {UserControlKind::Combo, kFirstUserCommandId + 5}};
    for (const auto& [kind, id] : controls)
        bar.addAction(MakeUserControl(kind, id, QStringLiteral("c%1").arg(id), router));
    auto* menu = new QMenu(QStringLiteral("m"), &bar);
    menu->addAction(MakeUserControl(UserControlKind::Button, kFirstUserCommandId + 9, QStringLiteral("in menu"), router));
    bar.addAction(menu->menuAction());
    const QByteArray bytes = WriteBarButtons(&bar);

    QToolBar other;
    ReadBarButtons(&other, bytes, router);
    ASSERT_EQ(other.actions().size(), 5);
    for (int i = 0; i < 4; ++i) {
        const QAction* a = other.actions().at(i);
        EXPECT_EQ(UserControlKindOf(a), int(controls[i].first));
        EXPECT_EQ(CommandRouter::commandId(a), controls[i].second);
        EXPECT_EQ(a->text(), QStringLiteral("c%1").arg(controls[i].second));
    }
    EXPECT_TRUE(qobject_cast<UserControlAction*>(other.actions().at(2)));
    EXPECT_TRUE(qobject_cast<UserControlAction*>(other.actions().at(3)));
    ASSERT_TRUE(other.actions().at(4)->menu());
    EXPECT_EQ(UserControlKindOf(other.actions().at(4)->menu()->actions().front()), int(UserControlKind::Button));
    // The menu's user button counts too.
    EXPECT_EQ(LastUserCommandId, kFirstUserCommandId + 9);

    // A payload of the first layout stored a user button as a plain command.
    LastUserCommandId = kFirstUserCommandId;
    // In version 1 a command is a type byte 1, the id, another byte and the text, with no kind
    // stored. The reader has to tell a user control by its id alone and makes it a button, while
    // Save stays a plain command.
    kv::storage::Archive older;
    older << QStringLiteral("KvBarButtons") << uint16_t(1);
    older.writeCount(2);
    older << uint8_t(1) << int32_t(ID_FILE_SAVE) << uint8_t(0) << QString();
    older << uint8_t(1) << int32_t(kFirstUserCommandId + 3) << uint8_t(0) << QStringLiteral("old");
    QToolBar fromOlder;
    ReadBarButtons(&fromOlder, older.buffer(), router);
    EXPECT_EQ(commandIds(&fromOlder), (QList<int>{ID_FILE_SAVE, kFirstUserCommandId + 3}));
    EXPECT_EQ(UserControlKindOf(fromOlder.actions().at(1)), int(UserControlKind::Button));
    EXPECT_EQ(LastUserCommandId, kFirstUserCommandId + 3);

    // A user control outside the user range, or of no known kind, does not read and raises nothing.
    for (const auto& [id, kind] : {std::pair{int32_t(ID_FILE_SAVE), uint8_t(0)}, std::pair{kFirstUserCommandId + 20, uint8_t(4)}}) {
        // The first entry pairs a known kind with the id of Save, the second pairs an id inside
        // the user range with kind 4. That second id, 20 above the first user id, is higher than
        // the counter's 3, so raising the counter before checking the kind would show in the last
        // check.
        kv::storage::Archive wrong;
        wrong << QStringLiteral("KvBarButtons") << uint16_t(2);
        wrong.writeCount(1);
        wrong << uint8_t(4) << id << uint8_t(0) << QStringLiteral("x") << kind;
        EXPECT_THROW(ReadBarButtons(&fromOlder, wrong.buffer(), router), kv::storage::ArchiveError);
        EXPECT_EQ(LastUserCommandId, kFirstUserCommandId + 3);
    }
    RemoveUserCommands();
    LastUserCommandId = kFirstUserCommandId;
}

TEST(BarButtons, BrokenPayloadsLeaveTheBarAsItWas)
{
    CommandRouter router;
    QToolBar bar;
    bar.addAction(router.action(ID_FILE_NEW));
    bar.addSeparator();
    bar.addAction(router.action(ID_FILE_SAVE));
    const QList<int> before = commandIds(&bar);
    const QByteArray good = WriteBarButtons(&bar);

    // Menus nested deeper than the reader goes.
    kv::storage::Archive deep;
    deep << QStringLiteral("KvBarButtons") << uint16_t(1);
    // Each pass opens a menu inside the previous one, kMaxBarMenuDepth + 2 levels in all, and the
    // zero count after the loop leaves the innermost menu empty. Apart from the depth the bytes
    // are complete, so it is the depth limit that has to stop the reader.
    for (int i = 0; i <= kMaxBarMenuDepth + 1; ++i) {
        deep.writeCount(1);
        deep << uint8_t(2) << int32_t(0) << uint8_t(0) << QStringLiteral("m");
    }
    deep.writeCount(0);
    // A count of more entries than bytes.
    kv::storage::Archive huge;
    huge << QStringLiteral("KvBarButtons") << uint16_t(1);
    // No byte follows this count, so the reader has to refuse it instead of reserving room for the
    // promised entries or looping over them.
    huge.writeCount(0xFFFFFFF0u);
    const QByteArray broken[] = {good.left(good.size() - 3), QByteArray("not a bar at all"), deep.buffer(),
                                 huge.buffer(), QByteArray()};
    // The same bar goes through all the cases. The payload cut short fails near its end, after
    // entries that read well, so the reader must finish parsing before it changes the bar.
    for (const QByteArray& bytes : broken) {
        EXPECT_THROW(ReadBarButtons(&bar, bytes, router), kv::storage::ArchiveError);
        EXPECT_EQ(commandIds(&bar), before);
    }
    // The uncut payload reads into a second bar, which shows that the refusals above come from the
    // damage and not from the way the bar was written.
    QToolBar other;
    ReadBarButtons(&other, good, router);
    EXPECT_EQ(commandIds(&other), before);
}

// Holds the steps that the layout tests combine: customise gives the frame a look of its own,
// scramble moves parts of it away, and expectCustomised checks that a restore brought it back. The
// save belongs between the first two and the load between the last two. scramble leaves the
// Standard toolbar's buttons and the user toolbar as they are; a test that wants those reset as
// well calls OnFileNew.
struct WorkspaceState : FrameLayoutTest {
    QToolBar* userBar(const QString& name) const
    {
        // If two bars share the title, the first in the frame's order is returned; a title that no
        // bar has gives null.
        for (QToolBar* t : frame->allToolBars())
            if (t->windowTitle() == name) return t;
        return nullptr;
    }
    int userBarCount() const
    {
        int n = 0;
        // Each comparison adds 0 or 1, and both ends of the id range count as user toolbars.
        for (QToolBar* t : frame->allToolBars())
            n += kv::framework::controlId(t) >= ID_USER_TOOLBAR_FIRST && kv::framework::controlId(t) <= ID_USER_TOOLBAR_LAST;
        return n;
    }
    // A look different from the program's own: the Draw toolbar on the left,
    // the Editor toolbar hidden, the Standard toolbar without its first button
    // and with Template Manager, a user toolbar with Save, the map contents on
    // the left and Ctrl+Shift+T for Template Manager.
    void customise()
    {
        // The window already holds this toolbar, and in that case addToolBar moves it to the new
        // area.
        frame->addToolBar(Qt::LeftToolBarArea, frame->toolBar(IDR_DRAW_TOOLBAR));
        frame->toolBar(IDR_EDITOR_TOOLBAR)->hide();
        CKvDToolBar* standard = frame->toolBar(IDR_MAINFRAME);
        standard->removeAction(standard->actions().front());
        standard->addAction(frame->router()->action(ID_FILE_TEMPLATE_MANAGER));
        QToolBar* mine = frame->OnToolbarCreateNew(QStringLiteral("My Bar"));
        // A failed ASSERT leaves this helper but not the calling test, which would then go on with
        // a half customised frame.
        ASSERT_TRUE(mine);
        mine->addAction(frame->router()->action(ID_FILE_SAVE));
        frame->addDockWidget(Qt::LeftDockWidgetArea, frame->dockPane(ID_PANE_MAP_CONTENTS));
        frame->router()->action(ID_FILE_TEMPLATE_MANAGER)->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")));
        // Lets Qt handle the posted layout events, so that a save right after this reads settled
        // positions.
        QCoreApplication::processEvents();
    }
    // Moves the bars elsewhere again, so a restore has something to do.
    void scramble()
    {
        frame->addToolBar(Qt::RightToolBarArea, frame->toolBar(IDR_DRAW_TOOLBAR));
        frame->toolBar(IDR_EDITOR_TOOLBAR)->show();
        frame->addDockWidget(Qt::RightDockWidgetArea, frame->dockPane(ID_PANE_MAP_CONTENTS));
        // The empty sequence removes the shortcut, so finding Ctrl+Shift+T later means it was
        // restored from the stored accelerators.
        frame->router()->action(ID_FILE_TEMPLATE_MANAGER)->setShortcut(QKeySequence());
        QCoreApplication::processEvents();
    }
    // The caller passes the Standard toolbar's list, because it depends on the buttons the program
    // starts with and has to be taken after customise.
    void expectCustomised(const QList<int>& standardButtons)
    {
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->toolBarArea(frame->toolBar(IDR_DRAW_TOOLBAR)), Qt::LeftToolBarArea);
        EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden());
        EXPECT_EQ(commandIds(frame->toolBar(IDR_MAINFRAME)), standardButtons);
        EXPECT_EQ(userBarCount(), 1);
        QToolBar* mine = userBar(QStringLiteral("My Bar"));
        ASSERT_TRUE(mine);
        EXPECT_EQ(commandIds(mine), QList<int>{ID_FILE_SAVE});
        EXPECT_EQ(frame->dockWidgetArea(frame->dockPane(ID_PANE_MAP_CONTENTS)), Qt::LeftDockWidgetArea);
        EXPECT_EQ(frame->router()->action(ID_FILE_TEMPLATE_MANAGER)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
        // A frame left with updates disabled would no longer repaint, so a restore that suspends
        // them has to switch them on again.
        EXPECT_TRUE(frame->updatesEnabled());
    }
};

TEST_F(WorkspaceState, TheLayoutComesBackWhenTheDocumentIsOpenedAgain)
{
    customise();
    const QList<int> standard = commandIds(frame->toolBar(IDR_MAINFRAME));
    const QString path = scratchFile(QStringLiteral("layout.kvd"));
    ASSERT_TRUE(doc->OnSaveDocument(path));

    // A new document drops the user toolbar and gives the Standard toolbar its own buttons.
    ASSERT_TRUE(app->OnFileNew());
    EXPECT_EQ(userBarCount(), 0);
    EXPECT_NE(commandIds(frame->toolBar(IDR_MAINFRAME)), standard);
    // OnFileNew has dealt with the user toolbar and the Standard buttons; this moves the Draw
    // toolbar, the Editor toolbar, the pane and the shortcut as well, so the check after opening
    // cannot pass on leftovers.
    scramble();

    ASSERT_TRUE(app->OpenDocumentFile(path));
    expectCustomised(standard);

    // With "loadtemplate" off the document's look is not applied.
    ASSERT_TRUE(app->OnFileNew());
    scramble();
    // With 0 the stored look is skipped, so the Draw toolbar stays on the right, where scramble
    // has just put it, and My Bar is not created.
    app->loadtemplate = 0;
    ASSERT_TRUE(app->OpenDocumentFile(path));
    EXPECT_EQ(frame->toolBarArea(frame->toolBar(IDR_DRAW_TOOLBAR)), Qt::RightToolBarArea);
    EXPECT_EQ(userBarCount(), 0);
}

TEST_F(WorkspaceState, WithoutTheDocumentsLookTheToolbarOptionsReturnToTheirDefaults)
{
    // The document is saved while the options still have their starting values, and its look is
    // not read below, so the defaults seen after opening come from the program.
    const QString path = scratchFile(QStringLiteral("options.kvd"));
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Tooltips and shortcut keys off, large icons on, as the Customize dialog leaves them.
    frame->showTooltips = false;
    frame->showShortcutKeys = false;
    frame->largeIcons = true;
    // Carries the options over to the bars. The two checks that follow make sure the change
    // arrived there; without them, finding the defaults after opening would prove nothing.
    frame->ApplyToolbarParameters(false);
    ASSERT_FALSE(frame->tooltipsShownOnBars());
    ASSERT_FALSE(frame->shortcutKeysShownOnBars());

    app->loadtemplate = 0;
    ASSERT_TRUE(app->OpenDocumentFile(path));
    EXPECT_TRUE(frame->showTooltips);
    EXPECT_TRUE(frame->showShortcutKeys);
    EXPECT_FALSE(frame->largeIcons);
    EXPECT_TRUE(frame->tooltipsShownOnBars());
    EXPECT_TRUE(frame->shortcutKeysShownOnBars());
}

TEST_F(WorkspaceState, OnlyAFileWithTheRootTemplateIsApplied)
{
    // The hidden toolbar and the large icons both differ from the defaults, so they would reveal a
    // refused file that was applied in part.
    frame->toolBar(IDR_EDITOR_TOOLBAR)->hide();
    frame->largeIcons = true;
    const QList<int> standard = commandIds(frame->toolBar(IDR_MAINFRAME));
    struct Case {
        const char* name;
        QByteArray xml;
        bool message;  // the reason names the file
    };
    // The first file would show the Editor toolbar if the root name were compared without regard
    // to case. The third is cut off in the middle of an element. The missing file is refused as
    // well, but its error text does not contain the file name.
    const Case refused[] = {
        {"lower.ddt", "<template Name=\"x\"><Toolbars><Toolbar ID=\"141\" Visible=\"True\"/></Toolbars></template>", true},
        {"doc.ddt", "<Doc Name=\"x\"/>", true},
        {"broken.ddt", "<Template Name=\"x\"><Toolbars>", true},
        {"missing.ddt", QByteArray(), false},
    };
    for (const Case& c : refused) {
        const QString path = scratchFile(QString::fromLatin1(c.name));
        // A file left from an earlier run would turn the missing case into another one.
        QFile::remove(path);
        if (!c.xml.isEmpty()) writeFile(path, c.xml);
        QString error;
        EXPECT_EQ(frame->LoadTemplateWorkspace(path, &error), 0) << c.name;
        EXPECT_EQ(error.contains(QString::fromLatin1(c.name)), c.message) << c.name << error.toStdString();
        EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden()) << c.name;
        EXPECT_TRUE(frame->largeIcons) << c.name;
    }
    // An empty template resets the options and leaves the bars.
    const bool mapShown = !frame->dockPane(ID_PANE_MAP_CONTENTS)->isHidden();
    const QString empty = scratchFile(QStringLiteral("empty.ddt"));
    writeFile(empty, "<Template Name=\"Empty\"/>");
    // The error argument may be left out. The template has no Options element, so the options go
    // to their defaults, while bars and panes it does not mention keep their state.
    EXPECT_EQ(frame->LoadTemplateWorkspace(empty), 1);
    EXPECT_FALSE(frame->largeIcons);
    EXPECT_TRUE(frame->showTooltips);
    EXPECT_TRUE(frame->showShortcutKeys);
    EXPECT_EQ(!frame->dockPane(ID_PANE_MAP_CONTENTS)->isHidden(), mapShown);
    EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden());
    EXPECT_EQ(commandIds(frame->toolBar(IDR_MAINFRAME)), standard);
    EXPECT_TRUE(frame->updatesEnabled());
}

TEST_F(WorkspaceState, BrokenStoredButtonsKeepTheToolbarAndTheRestStillApplies)
{
    const QList<int> standard = commandIds(frame->toolBar(IDR_MAINFRAME));
    const QString path = scratchFile(QStringLiteral("badbuttons.ddt"));
    // The eight bytes are encoded as proper Base64, so decoding succeeds and it is the button
    // reader that has to refuse them.
    const std::string garbage = kv::xml::base64Encode("\x05garbage", 8);
    writeFile(path, QByteArray("<Template Name=\"Bad\"><Toolbars>"
                               "<Toolbar ID=\"127\" Visible=\"True\"><Buttons>") +
                        garbage.c_str() +
                        "</Buttons></Toolbar>"
                        "<Toolbar ID=\"141\" Visible=\"False\"/></Toolbars></Template>");
    // Unreadable buttons do not fail the load. Toolbar 141 stands after the damaged entry in the
    // file, so its being hidden shows that reading went on past it.
    EXPECT_EQ(frame->LoadTemplateWorkspace(path), 1);
    EXPECT_EQ(commandIds(frame->toolBar(IDR_MAINFRAME)), standard);
    EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden());
}

// A stored docking layout is read by Qt count by count, looping over each
// count even past the end of the bytes: a damaged one (a template found so
// kept the program busy for 19 s at start) is refused in words before Qt
// sees it, and the frame's own layout still passes and comes back.
TEST_F(WorkspaceState, ADamagedDockingLayoutIsRefusedAtOnceAndTheFramesOwnStillApplies)
{
    customise();
    // saveState writes the version it is given into the bytes, and the check has to be called with
    // the same one: 0 passes and 1 is refused for the same layout.
    const QByteArray own = frame->saveState(0);
    EXPECT_TRUE(kv::app::DockLayoutIsWhole(own, 0));
    EXPECT_FALSE(kv::app::DockLayoutIsWhole(own, 1)) << "another version";
    // Layouts written as Qt writes them, each with one fault.
    const auto layout = [](const std::function<void(QDataStream&)>& body) {
        // The header is the marker 0xff and version 0, as in a layout saved with saveState(0), so
        // each case is refused for what its body writes and not for its start.
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(0xff) << qint32(0);
        body(out);
        return bytes;
    };
    // The byte 0xfc starts the toolbar lines, with a count and then a side and a number of
    // toolbars for each line; 0xfd starts the dock panes by side. Sides go from 0 to 3, so 9 and
    // 12 are out of range. The counts of 0x7fffffff have no bytes behind them, and a name length
    // of 4000 runs past the end.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"toolbar lines in the billions", layout([](QDataStream& o) { o << quint8(0xfc) << qint32(0x7fffffff); })},
        {"toolbars in the billions",
         layout([](QDataStream& o) { o << quint8(0xfc) << qint32(1) << qint32(0) << qint32(0x7fffffff); })},
        {"a toolbar line on a fifth side", layout([](QDataStream& o) { o << quint8(0xfc) << qint32(1) << qint32(9) << qint32(0); })},
        {"a name longer than the bytes",
         layout([](QDataStream& o) { o << quint8(0xfc) << qint32(1) << qint32(0) << qint32(1) << qint32(4000); })},
        {"a pane side out of range",
         layout([](QDataStream& o) { o << quint8(0xfd) << qint32(1) << qint32(12) << qint32(10) << qint32(10); })},
        {"panes in the billions",
         layout([](QDataStream& o) {
             o << quint8(0xfd) << qint32(1) << qint32(1) << qint32(10) << qint32(10) << quint8(0xfc) << quint8(1)
               << qint32(0x7fffffff);
         })},
        {"an unknown section", layout([](QDataStream& o) { o << quint8(0x17); })},
        {"cut short", own.left(own.size() - 3)},
    };
    for (const auto& [what, bytes] : damaged) EXPECT_FALSE(kv::app::DockLayoutIsWhole(bytes, 0)) << what;

    // As a start-up template: applied at once without its docking layout, and said so.
    const QString path = scratchFile(QStringLiteral("damaged-docking.ddt"));
    // The first damaged layout, the one with the huge count of toolbar lines, goes into the
    // template as Base64 text, the form the element holds.
    const std::string encoded = kv::xml::base64Encode(damaged[0].second.constData(), size_t(damaged[0].second.size()));
    writeFile(path, QByteArray("<Template Name=\"Damaged\"><Toolbars><Toolbar ID=\"141\" Visible=\"False\"/></Toolbars>"
                               "<DockManager><DockingCBAndSliders>") +
                        encoded.c_str() + "</DockingCBAndSliders></DockManager></Template>");
    // std::clock counts processor time, so a machine busy with other programs does not push the
    // test over the limit, while a loop over the count would.
    const std::clock_t began = std::clock();
    QString error;
    EXPECT_EQ(frame->LoadTemplateWorkspace(path, &error), 1);
    // Qt's loop over the count took some 20 s of the processor.
    EXPECT_LT(double(std::clock() - began) / CLOCKS_PER_SEC, 2.0);
    // The load still returns 1. The flag and the error text are what tell the caller that the
    // docking layout was left out.
    EXPECT_TRUE(frame->dockLayoutDamaged);
    EXPECT_TRUE(error.contains(QStringLiteral("docking layout"))) << error.toStdString();
    EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden()) << "the rest of the template was not applied";

    // The frame's own layout, stored and read again, comes back whole.
    customise();
    // Here the XML comes from SaveWorkspaceState and goes through a file, so the check on loading
    // sees the same bytes that the frame itself produces.
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("Template");
    frame->SaveWorkspaceState(GetDocumentElement(xml), false, true);
    const QString own_path = scratchFile(QStringLiteral("own-docking.ddt"));
    std::string why;
    ASSERT_TRUE(SUCCEEDED(SaveXmlDocument(xml, own_path.toStdString(), true, &why))) << why;
    // Puts the map contents pane on the right, so that finding it on the left at the end shows the
    // stored layout was applied.
    scramble();
    // The text still holds the message about the damaged layout and would spoil the check for an
    // empty error.
    error.clear();
    EXPECT_EQ(frame->LoadTemplateWorkspace(own_path, &error), 1);
    // The flag speaks for the latest load: a layout that passes clears it again.
    EXPECT_FALSE(frame->dockLayoutDamaged);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->dockWidgetArea(frame->dockPane(ID_PANE_MAP_CONTENTS)), Qt::LeftDockWidgetArea);
}

TEST_F(WorkspaceState, WritingNamesEveryBarInOrder)
{
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("Template");
    XmlNode w = GetDocumentElement(xml);
    frame->SaveWorkspaceState(w, false, true);
    std::vector<std::string> children;
    // Walks the siblings in document order, so the comparison below fixes the order of the
    // sections as well as their names. KM_Accelarator is spelled as the element is written, and
    // the spelling is part of the stored form.
    for (XmlNode c = w.first_child(); c; c = c.next_sibling()) children.push_back(c.name());
    // The drawing tools' default symbols follow the docked panes; no user images or Python console here.
    EXPECT_EQ(children, (std::vector<std::string>{"Options", "Menus", "Workspaces", "Toolbars", "DockManager",
                                                  "GraphicToolSymbol", "KM_Accelarator"}));
    EXPECT_EQ(GetXmlAttributeText(w.child("Menus").child("Menu"), "ID"), std::to_string(AFX_IDW_MENUBAR));
    std::vector<std::string> panes;
    for (XmlNode c = w.child("Workspaces").first_child(); c; c = c.next_sibling()) panes.push_back(c.name());
    EXPECT_EQ(panes, (std::vector<std::string>{"Workspace", "TablesBar", "ImageAnalyzer"}));
    // child returns the first match, so this also checks that the Standard toolbar is written
    // ahead of the other toolbars.
    XmlNode bar = w.child("Toolbars").child("Toolbar");
    EXPECT_EQ(GetXmlAttributeText(bar, "ID"), std::to_string(IDR_MAINFRAME));
    EXPECT_EQ(GetXmlAttributeText(bar, "Visible"), "True");
    EXPECT_EQ(GetXmlAttributeText(bar, "Floating"), "False");
    EXPECT_EQ(GetXmlNodeTextString(bar.child("RecentFrameAlignment")), std::to_string(kDockAlignTop));
    // The numbers depend on the window, so the test asks merely that the stored text is one
    // ParseRectText accepts.
    QRect docked;
    EXPECT_EQ(ParseRectText(QString::fromStdString(GetXmlNodeTextString(bar.child("RectRecentDocked"))), docked), 1);
    EXPECT_FALSE(GetXmlNodeTextString(bar.child("Buttons")).empty());
    // The transient section is gone again.
    EXPECT_FALSE(keyExists(WorkspaceSectionPrefix() + "TempSave"));
}

namespace {
// The menu of the menu bar (at any depth) that holds the command.
QMenu* menuHolding(const QList<QAction*>& actions, int id)
{
    // For each entry that opens a menu, its own items are looked through before the search goes
    // deeper, so the result is the menu that directly contains the command and not one further up.
    // Entries without a menu are skipped, and null means that no menu has the command.
    for (QAction* a : actions) {
        QMenu* sub = a->menu();
        if (!sub) continue;
        for (QAction* item : sub->actions())
            if (CommandRouter::commandId(item) == id) return sub;
        if (QMenu* deeper = menuHolding(sub->actions(), id)) return deeper;
    }
    return nullptr;
}
// The texts of the bookmark list as the menu shows them when it opens.
QStringList bookmarkList(CMainFrame* frame)
{
    // The search starts afresh on each call, because a restore can replace the menus and a kept
    // pointer would then be stale. The text returned when no menu is found makes the comparison in
    // the test fail with a readable reason.
    QMenu* marks = menuHolding(frame->menuBarWnd()->actions(), ID_BOOKMARK_FIRST);
    if (!marks) return {QStringLiteral("<no menu>")};
    // Sends the signal that Qt emits before a menu opens, so the list is brought up to date
    // without showing a window.
    Q_EMIT marks->aboutToShow();
    QStringList out;
    for (QAction* a : marks->actions()) {
        const int id = CommandRouter::commandId(a);
        // The suffix tells a disabled placeholder from a real bookmark: with no bookmarks left,
        // the list reads Bookmark (off).
        if (id >= ID_BOOKMARK_FIRST && id <= ID_BOOKMARK_LAST) out << a->text() + (a->isEnabled() ? "" : " (off)");
    }
    return out;
}
}  // namespace

TEST_F(WorkspaceState, TheBookmarkListOfAReopenedDocumentNamesItsBookmarks)
{
    for (const char* name : {"Europe", "Asia"})
        doc->activeBookmarks->push_back(std::make_unique<CBookmark>(name, kv::engine::makeEnvelope(0, 0, 10, 10)));
    // This call also fills the menu with both names, so the write that follows has two list
    // entries in front of it and must still store just the first.
    ASSERT_EQ(bookmarkList(frame), (QStringList{"Europe", "Asia"}));
    // A program started afresh reads the stored menu bar with the list's
    // first item only: the update handler gives the rest.
    {
        // An empty menu bar with its own router stands for the new start, so no action of the
        // running frame can fill in what the bytes lack.
        QMenuBar fresh;
        CommandRouter router;
        ReadBarButtons(&fresh, WriteBarButtons(frame->menuBarWnd()), router);
        QMenu* marks = menuHolding(fresh.actions(), ID_BOOKMARK_FIRST);
        ASSERT_TRUE(marks);
        // The 0 is the separator between the two commands and the list. A second list id here
        // would mean that entries made at run time had been stored.
        EXPECT_EQ(commandIds(marks), (QList<int>{ID_BOOKMARK_NEW, ID_BOOKMARK_MANAGER, 0, ID_BOOKMARK_FIRST}));
    }
    const QString path = scratchFile(QStringLiteral("marks.kvd"));
    ASSERT_TRUE(doc->OnSaveDocument(path));

    // The document's menu bar comes back with it; its list shows the names.
    ASSERT_TRUE(app->OnFileNew());
    ASSERT_TRUE(app->OpenDocumentFile(path));
    // Objects given to deleteLater go away once control returns to the event loop, which does not
    // happen inside a test body. Sending these events by hand clears out replaced menus before the
    // list is searched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(doc->activeBookmarks->size(), 2u);
    EXPECT_EQ(bookmarkList(frame), (QStringList{"Europe", "Asia"}));
    // The list follows the bookmarks, with no entry left over from the save.
    doc->activeBookmarks->pop_back();
    // The bookmark was taken straight out of the container with no notice to the menu, so the
    // shorter list shows that it is rebuilt each time the menu is about to open.
    EXPECT_EQ(bookmarkList(frame), (QStringList{"Europe"}));
    doc->activeBookmarks->clear();
    EXPECT_EQ(bookmarkList(frame), (QStringList{"Bookmark (off)"}));
}

TEST_F(WorkspaceState, ExtensionMenusOfARestoredMenuBarTakeTheirStoredPlaces)
{
    using namespace kv::test;
    // The class ids identify the extensions. The numbers 11001 and 11002 are handed out again
    // below to other extensions, so a stored place can be matched by class id but not by number.
    const CLSID classA = *kv::com::parseGuid("{0A000000-0000-0000-0000-00000000000A}");
    const CLSID classB = *kv::com::parseGuid("{0B000000-0000-0000-0000-00000000000B}");
    const CLSID classC = *kv::com::parseGuid("{0C000000-0000-0000-0000-00000000000C}");
    auto menuOf = [](const char* caption) {
        auto bar = kv::com::make<FakeBar>(caption);
        bar->items.push_back(kv::com::make<FakeCommand>(std::string(caption) + " item"));
        return bar;
    };
    QMenuBar* menuBar = frame->menuBarWnd();
    // Counted before any extension is added, so the extension menus start at this index when they
    // are appended.
    const int frameMenus = int(menuBar->actions().size());
    // Extensions A and B, their menus moved to after the first menu of the frame.
    auto a = menuOf("Menu A"), b = menuOf("Menu B"), c = menuOf("Menu C");
    ASSERT_EQ(frame->AddExtensionMenu(11001, a.get(), nullptr, classA), 1);
    ASSERT_EQ(frame->AddExtensionMenu(11002, b.get(), nullptr, classB), 1);
    // Registering a menu is a separate step from placing it; after this call A and B stand at the
    // end of the menu bar.
    ASSERT_EQ(frame->UpdateExtensionMenus(), 1);
    // Taking A out at frameMenus and putting it in front of index 1 keeps the total the same, so B
    // is still at frameMenus + 1 in the second pass and goes in front of index 2. The bar then
    // reads first frame menu, A, B, and the other frame menus.
    for (int i = 0; i < 2; ++i) {
        QAction* ext = menuBar->actions()[frameMenus + i];
        menuBar->removeAction(ext);
        menuBar->insertAction(menuBar->actions()[1 + i], ext);
    }
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("Template");
    frame->SaveWorkspaceState(GetDocumentElement(xml), false, true);

    // The next document loads B and C.
    frame->RemoveUserToolBars(true);
    ASSERT_TRUE(frame->menuBarWnd()->RestoreOriginalstate());
    // B now has the number that A had when the layout was saved. A match by number would give B
    // the place of A and C the place of B.
    ASSERT_EQ(frame->AddExtensionMenu(11001, b.get(), nullptr, classB), 1);
    ASSERT_EQ(frame->AddExtensionMenu(11002, c.get(), nullptr, classC), 1);
    // The stored layout is loaded after B and C are registered but before UpdateExtensionMenus
    // places them, so their stored places are known when they go onto the bar.
    frame->LoadWorkspaceState(GetDocumentElement(xml), true);
    ASSERT_EQ(frame->UpdateExtensionMenus(), 1);
    QCoreApplication::processEvents();

    const QList<QAction*> after = menuBar->actions();
    // A's stored place must not leave an empty entry behind: the bar has the frame's own menus
    // plus B and C.
    ASSERT_EQ(after.size(), frameMenus + 2);
    auto* first = qobject_cast<CExtToolBarMenuButton*>(after[1]);
    ASSERT_TRUE(first) << "B where B was stored, A's place gone";
    EXPECT_EQ(first->classId(), classB);
    EXPECT_EQ(first->text(), QStringLiteral("Menu B"));
    // With A gone, B moves up from index 2 to 1 and a menu of the frame follows it directly.
    EXPECT_FALSE(qobject_cast<CExtToolBarMenuButton*>(after[2]));
    auto* last = qobject_cast<CExtToolBarMenuButton*>(after.back());
    // C has no place in the stored layout, so it is added after the last menu.
    ASSERT_TRUE(last) << "C at the end";
    EXPECT_EQ(last->classId(), classC);
    int extensionMenus = 0;
    for (QAction* act : after) extensionMenus += qobject_cast<CExtToolBarMenuButton*>(act) != nullptr;
    EXPECT_EQ(extensionMenus, 2);
}

namespace {

// An extension's command bar that keeps one value of its own in the layout.
class KeepingBar : public kv::test::FakeItem<ICommandBar, IPersistXML> {
public:
    using FakeItem::FakeItem;
    // The commands come straight from items, which a test fills before the bar is given to the
    // frame. An index outside the list throws from at instead of reading past the end.
    int32_t commandCount() override { return int32_t(items.size()); }
    kv::com::ComPtr<IKvCommand> command(int32_t i) override { return items.at(size_t(i)); }
    // For IsDirty the COM answer S_OK means that there are changes to save; S_FALSE would mean
    // there are none.
    HRESULT IsDirty() override { return S_OK; }
    void Save(pugi::xml_node e) override
    {
        // Throws before the attribute is written, so the element handed in stays empty, and the
        // test can check that no UserData is left in the layout.
        if (failSave) throw kv::com::ComError(E_FAIL, IPersistXML::iid, "cannot save");
        e.append_attribute("Layer") = layer.c_str();
    }
    void Load(pugi::xml_node e) override
    {
        // Counted before the failure, so a test can tell a Load that was tried and failed from one
        // that was not called.
        ++loads;
        if (failLoad) throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, "bad state");
        // A missing attribute gives an empty string, so layer is overwritten in that case too.
        layer = e.attribute("Layer").as_string();
    }
    std::vector<kv::com::ComPtr<IKvCommand>> items;
    std::string layer;
    bool failSave = false, failLoad = false;
    int loads = 0;
};

}  // namespace

TEST_F(WorkspaceState, AnExtensionKeepsItsOwnStateWithItsToolbar)
{
    // Two extensions side by side: one keeps a value of its own in the layout, the other is an
    // ordinary fake bar to compare with.
    const CLSID keeping = *kv::com::parseGuid("{0D000000-0000-0000-0000-00000000000D}");
    const CLSID plain = *kv::com::parseGuid("{0E000000-0000-0000-0000-00000000000E}");
    auto bar = kv::com::make<KeepingBar>("Keeping");
    bar->items.push_back(kv::com::make<kv::test::FakeCommand>("Go"));
    auto other = kv::com::make<kv::test::FakeBar>("Plain");
    other->items.push_back(kv::com::make<kv::test::FakeCommand>("Stop"));
    ASSERT_EQ(frame->CreateExtensionToolBar(11001, bar.get(), nullptr, keeping), 1);
    ASSERT_EQ(frame->CreateExtensionToolBar(11002, other.get(), nullptr, plain), 1);
    bar->layer = "Rivers";

    auto toolbarElement = [](XmlNode w, int id) {
        // Goes through the Toolbar elements alone and compares the ID as text. An empty node is
        // returned when there is no match; it tests as false, and asking it for a child gives
        // another empty node.
        for (XmlNode t = w.child("Toolbars").child("Toolbar"); t; t = t.next_sibling("Toolbar"))
            if (GetXmlAttributeText(t, "ID") == std::to_string(id)) return t;
        return XmlNode();
    };
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("Template");
    XmlNode w = GetDocumentElement(xml);
    frame->SaveWorkspaceState(w, false, true);
    XmlNode mine = toolbarElement(w, 11001);
    ASSERT_TRUE(mine);
    EXPECT_EQ(std::string(mine.child("UserData").attribute("Layer").as_string()), "Rivers");
    EXPECT_TRUE(mine.child("Buttons"));
    EXPECT_FALSE(toolbarElement(w, 11002).child("UserData")) << "a bar that keeps nothing writes nothing";

    // Changed after the save, so Rivers can come back only through Load.
    bar->layer = "Roads";
    frame->LoadWorkspaceState(w, true);
    EXPECT_EQ(bar->loads, 1);
    EXPECT_EQ(bar->layer, "Rivers");

    // An extension that fails to save or to read costs only its own state.
    bar->failSave = true;
    // A second document is used because the first already holds a UserData element, which would
    // hide whether the failed save left one behind.
    XmlDocumentPtr failed = CreateXmlDocumentWithRoot("Template");
    frame->SaveWorkspaceState(GetDocumentElement(failed), false, true);
    mine = toolbarElement(GetDocumentElement(failed), 11001);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine.child("UserData"));
    EXPECT_TRUE(mine.child("Buttons"));
    // DockManager is written after Toolbars, so its presence shows that the save ran on past the
    // failing extension.
    EXPECT_TRUE(GetDocumentElement(failed).child("DockManager"));

    bar->failLoad = true;
    // Hidden for the save and shown again before the load, so the layout has something to change
    // and the last check can see whether the toolbars were still restored.
    frame->toolBar(IDR_EDITOR_TOOLBAR)->hide();
    XmlDocumentPtr layout = CreateXmlDocumentWithRoot("Template");
    frame->SaveWorkspaceState(GetDocumentElement(layout), false, true);
    // failSave is still set, so the save above wrote no UserData for this bar. It is added by
    // hand, since without the element Load would not be called and the count would stay at 1.
    SetXmlNodeText(AppendChildElement(toolbarElement(GetDocumentElement(layout), 11001), "UserData"), "x");
    frame->toolBar(IDR_EDITOR_TOOLBAR)->show();
    // The exception thrown by Load must not come out of this call; the count of 2 proves that Load
    // was reached.
    frame->LoadWorkspaceState(GetDocumentElement(layout), true);
    EXPECT_EQ(bar->loads, 2);
    EXPECT_TRUE(frame->toolBar(IDR_EDITOR_TOOLBAR)->isHidden()) << "the rest of the layout still applies";
}

TEST_F(WorkspaceState, ToolbarTooltipsFollowTheTemplatesOptions)
{
    QAction* newDoc = frame->router()->action(ID_FILE_NEW);
    // An empty shortcut would make the test useless, because every string contains the empty
    // string and the check for the keys would come out true for any tooltip.
    ASSERT_FALSE(newDoc->shortcut().isEmpty());
    // The native spelling is the one shown to the user, and it differs between platforms, so it is
    // taken from the action and not written out here.
    const QString keys = newDoc->shortcut().toString(QKeySequence::NativeText);
    // The tooltip the New button of the Standard toolbar shows now.
    auto tipShown = [&] {
        QToolTip::hideText();
        auto* button = qobject_cast<QToolButton*>(frame->toolBar(IDR_MAINFRAME)->widgetForAction(newDoc));
        if (!button) return QStringLiteral("no button");
        // The help event is sent straight to the button, which avoids moving the mouse and waiting
        // for the hover delay. It goes through the same event handling as a real one, so a filter
        // that suppresses tooltips takes effect.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The options are tried in turn on the same frame. The last case has no Options element and
    // follows the one with tooltips off, so it shows that a template without options brings the
    // defaults back and does not keep the previous state.
    struct Case {
        const char* options;
        bool tip, withKeys;
    } cases[] = {
        {"<Options ShowTooltips=\"True\" ShowShortcutKeys=\"True\"/>", true, true},
        {"<Options ShowTooltips=\"True\" ShowShortcutKeys=\"False\"/>", true, false},
        {"<Options ShowTooltips=\"False\" ShowShortcutKeys=\"True\"/>", false, false},
        {"", true, true},
    };
    // The name selects Keys.ddt in the user's template folder, so the template reaches the frame
    // through OnFileNew, the way a new document gets it.
    app->templatename = QStringLiteral("Keys");
    for (const Case& c : cases) {
        writeFile(UserTemplateFolder() + QStringLiteral("Keys.ddt"),
                  QByteArray("<Template Name=\"Keys\">") + c.options + "</Template>");
        // The file has just been rewritten under the same name, so the new document has to read it
        // again; a template kept in memory from the previous case would give the wrong tooltip.
        ASSERT_TRUE(app->OnFileNew());
        const QString tip = tipShown();
        EXPECT_EQ(!tip.isEmpty(), c.tip) << c.options << " shows " << tip.toStdString();
        EXPECT_EQ(tip.contains(keys), c.withKeys) << c.options << " shows " << tip.toStdString();
    }
    // Takes down the last tooltip so that it does not stay on screen for the tests that follow.
    QToolTip::hideText();
}
