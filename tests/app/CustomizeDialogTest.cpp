// The Customize dialog on the running frame: the lock before it opens,
// buttons moved between toolbars, the program's own bars kept from one run to
// the next while user toolbars and shortcut keys stay in documents (and a
// damaged kept state reported), user toolbars, the
// Buttons page's cells, the scale list file, the language and the lock pages,
// and shortcut keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/BarButtons.h"
#include "app/BarRegistryKeys.h"
#include "app/CCustPropButton.h"
#include "app/CCustPropKeyboard.h"
#include "app/CCustPropLocale.h"
#include "app/CCustPropLock.h"
#include "app/CCustPropScale.h"
#include "document/ScaleText.h"
#include "app/CCustPropToolbars.h"
#include "app/CDlgCustomize.h"
#include "app/CKestrava3App.h"
#include "app/CKvDToolBar.h"
#include "app/CMainFrame.h"
#include "app/CustomizeCellArea.h"
#include "app/ProfileWorkspace.h"
#include "app/TemplateFiles.h"
#include "app/ToolbarCustomizer.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "common/text/StoredPassword.h"
#include "common/xml/XmlDocument.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/Document.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/Archive.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

std::vector<int> buttonIds(const QToolBar* bar)
{
    std::vector<int> ids;
    for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0 : CommandRouter::commandId(a));
    return ids;
}

bool shows(const QToolBar* bar, int id)
{
    const auto ids = buttonIds(bar);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void answerFields(std::map<int, QString> fields)
{
    UiSeam::setDialogResponder([fields](QDialog& d) {
        for (auto* edit : d.findChildren<QLineEdit*>()) {
            auto it = fields.find(controlId(edit));
            if (it != fields.end()) edit->setText(it->second);
        }
        return IDOK;
    });
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList listTexts(QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i) t << list->item(i)->text();
    return t;
}

class CustomizeDialog : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The user's files and settings go to a home of the test's own: the
        // settings read so far are written where they came from, and read
        // again from the new home; the test's end puts the home back.
        savedHome_ = qgetenv("KESTRAVA_HOME");
        kv::registry::flushAll();
        qputenv("KESTRAVA_HOME", QByteArray::fromStdString(kv::test::scratchDir()));
        kv::registry::reloadAll();
        QFile::remove(CCustPropScale::userScaleListPath());
        RemoveUserCommands();
        LastUserCommandId = kFirstUserCommandId;
        app_ = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
        ASSERT_TRUE(app_->InitInstance());
        frame_ = static_cast<CMainFrame*>(app_->mainWindow());
    }
    void TearDown() override
    {
        if (app_) app_->ExitInstance();
        app_.reset();
        RemoveUserCommands();
        kv::registry::reloadAll();
        qputenv("KESTRAVA_HOME", savedHome_);
        AppTest::TearDown();
    }
    CDlgCustomize* open()
    {
        frame_->router()->execute(ID_TOOLS_CUSTOMIZE);
        return frame_->customizeDialog();
    }

    std::unique_ptr<CKestrava3App> app_;
    CMainFrame* frame_ = nullptr;
    QByteArray savedHome_;
};

}  // namespace

TEST_F(CustomizeDialog, LockedCustomisationAsksFirstThenBarsTakeDraggedButtons)
{
    app_->customizationLock = EncodeStoredPassword(QStringLiteral("Secret1"));
    answerFields({{1262, QStringLiteral("wrong")}});
    EXPECT_EQ(open(), nullptr);
    EXPECT_FALSE(frame_->customizing());
    answerFields({{1262, QStringLiteral("Secret1")}});
    CDlgCustomize* dlg = open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal()) << "the bars stay usable beside the dialog";
    EXPECT_TRUE(frame_->customizing());
    EXPECT_TRUE(app_->customizationLock.isEmpty());

    // The first button of Standard moves to the front of Tools.
    CKvDToolBar* standard = frame_->toolBar(IDR_MAINFRAME);
    CKvDToolBar* tools = frame_->toolBar(IDR_TOOLS_TOOLBAR);
    const int moved = CommandRouter::commandId(standard->actions().front());
    ButtonDrag drag{moved, -1, {}, standard, 0};
    ASSERT_TRUE(frame_->customizer()->dropOnToolBar(drag, tools, 0));
    EXPECT_FALSE(shows(standard, moved));
    EXPECT_EQ(buttonIds(tools).front(), moved);
    // A menu command dropped on a menu of the menu bar is added to it.
    QMenu* firstMenu = frame_->menuBarWnd()->actions().front()->menu();
    ASSERT_TRUE(firstMenu);
    ButtonDrag fromList{ID_VIEW_RULERS, -1, {}, nullptr, -1};
    ASSERT_TRUE(frame_->customizer()->dropOnMenu(fromList, firstMenu));
    EXPECT_EQ(CommandRouter::commandId(firstMenu->actions().back()), ID_VIEW_RULERS);
    // Dropped where nothing takes it, a toolbar's button leaves its bar.
    frame_->customizer()->dropNowhere(ButtonDrag{moved, -1, {}, tools, 0});
    EXPECT_FALSE(shows(tools, moved));

    dlg->reject();
    EXPECT_FALSE(frame_->customizing());
}

TEST_F(CustomizeDialog, CustomisationIsKeptFromOneRunToTheNext)
{
    ASSERT_TRUE(open());
    CKvDToolBar* standard = frame_->toolBar(IDR_MAINFRAME);
    CKvDToolBar* tools = frame_->toolBar(IDR_TOOLS_TOOLBAR);
    const int moved = CommandRouter::commandId(standard->actions().at(1));
    ASSERT_TRUE(frame_->customizer()->dropOnToolBar(ButtonDrag{moved, -1, {}, standard, 1}, tools, -1));
    // A user tool on a toolbar of the program, and a new toolbar with an edit box and a combo box.
    ASSERT_TRUE(frame_->customizer()->dropOnToolBar(ButtonDrag{0, 1, QStringLiteral("My tool")}, tools, -1));
    QToolBar* mine = frame_->CreateUserToolBar(QStringLiteral("Mine"));
    ASSERT_TRUE(mine);
    ASSERT_TRUE(frame_->customizer()->dropOnToolBar(ButtonDrag{0, 2, QStringLiteral("My edit")}, mine, -1));
    ASSERT_TRUE(frame_->customizer()->dropOnToolBar(ButtonDrag{0, 3, QStringLiteral("My combo")}, mine, -1));
    QMenu* firstMenu = frame_->menuBarWnd()->actions().front()->menu();
    ASSERT_TRUE(frame_->customizer()->dropOnMenu(ButtonDrag{ID_VIEW_RULERS, -1, {}, nullptr, -1}, firstMenu));
    const QKeySequence key(QStringLiteral("Ctrl+Shift+K"));
    ASSERT_TRUE(frame_->router()->action(ID_VIEW_RULERS)->shortcut().isEmpty());
    frame_->router()->action(ID_VIEW_RULERS)->setShortcut(key);
    const std::vector<int> standardAfter = buttonIds(standard);
    const std::vector<int> toolsAfter = buttonIds(tools);
    const std::vector<int> mineAfter = buttonIds(mine);

    // The document carries its bars: closing the dialog marks it modified.
    ASSERT_FALSE(app_->document()->IsModified());
    frame_->customizeDialog()->reject();
    EXPECT_TRUE(app_->document()->IsModified());
    const QString saved = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/customised.kvd");
    ASSERT_TRUE(app_->document()->OnSaveDocument(saved));

    const auto restart = [this] {
        UiSeam::setMessageResponder([](const MessageRequest&) { return IDNO; });
        ASSERT_TRUE(frame_->close());
        UiSeam::setMessageResponder({});
        app_->ExitInstance();
        app_.reset();
        RemoveUserCommands();
        LastUserCommandId = kFirstUserCommandId;
        app_ = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
        ASSERT_TRUE(app_->InitInstance());
        frame_ = static_cast<CMainFrame*>(app_->mainWindow());
    };
    const auto userToolBar = [this] {
        QToolBar* found = nullptr;
        for (QToolBar* t : frame_->allToolBars())
            if (t->windowTitle() == QStringLiteral("Mine")) found = t;
        return found;
    };
    restart();

    // The program's own bars come back as they were left, user controls included...
    EXPECT_EQ(buttonIds(frame_->toolBar(IDR_MAINFRAME)), standardAfter);
    EXPECT_EQ(buttonIds(frame_->toolBar(IDR_TOOLS_TOOLBAR)), toolsAfter);
    EXPECT_EQ(UserControlKindOf(frame_->toolBar(IDR_TOOLS_TOOLBAR)->actions().back()), int(UserControlKind::Tool));
    QMenu* firstMenuAgain = frame_->menuBarWnd()->actions().front()->menu();
    EXPECT_EQ(CommandRouter::commandId(firstMenuAgain->actions().back()), ID_VIEW_RULERS);
    // ...but the user toolbar and the shortcut key stay in the document.
    EXPECT_FALSE(userToolBar());
    EXPECT_EQ(frame_->allToolBars().size(), 6);
    EXPECT_TRUE(frame_->router()->action(ID_VIEW_RULERS)->shortcut().isEmpty());
    EXPECT_EQ(UserCommandList().size(), 1u);
    EXPECT_FALSE(app_->document()->IsModified());

    // The saved document brings them back.
    ASSERT_TRUE(app_->OpenDocumentFile(saved));
    QToolBar* mineAgain = userToolBar();
    ASSERT_TRUE(mineAgain);
    EXPECT_EQ(buttonIds(mineAgain), mineAfter);
    ASSERT_EQ(mineAgain->actions().size(), 2);
    EXPECT_EQ(UserControlKindOf(mineAgain->actions().at(0)), int(UserControlKind::Edit));
    EXPECT_EQ(UserControlKindOf(mineAgain->actions().at(1)), int(UserControlKind::Combo));
    EXPECT_EQ(frame_->router()->action(ID_VIEW_RULERS)->shortcut(), key);

    // A default template decides the look of a new document over the kept bars.
    const std::vector<int> templateTools{ID_FILE_SAVE};
    {
        QToolBar one;
        one.addAction(frame_->router()->action(ID_FILE_SAVE));
        QFile f(UserTemplateFolder() + QStringLiteral("Default.ddt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Template Name=\"Default\"><Toolbars><Toolbar ID=\"" + QByteArray::number(IDR_TOOLS_TOOLBAR) +
                "\"><Buttons>" + WriteBarButtons(&one).toBase64() + "</Buttons></Toolbar></Toolbars></Template>");
    }
    restart();
    EXPECT_EQ(buttonIds(frame_->toolBar(IDR_TOOLS_TOOLBAR)), templateTools);
    EXPECT_EQ(buttonIds(frame_->toolBar(IDR_MAINFRAME)), standardAfter);
}

TEST_F(CustomizeDialog, BrokenKeptCustomisationIsReportedAndChangesNothing)
{
    const std::vector<int> toolsBefore = buttonIds(frame_->toolBar(IDR_TOOLS_TOOLBAR));
    // A good payload for Standard beside a damaged one for Tools: Standard takes its buttons.
    QToolBar one;
    one.addAction(frame_->router()->action(ID_FILE_SAVE));
    const QByteArray good = WriteBarButtons(&one);
    const QByteArray bad = good.left(good.size() - 2);
    app_->ExitInstance();
    app_.reset();
    for (const auto& [id, stored] : {std::pair{int(IDR_MAINFRAME), good}, std::pair{int(IDR_TOOLS_TOOLBAR), bad}}) {
        auto key = kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, KeptBarKey(id));
        ASSERT_TRUE(key);
        key.setBinary(kKeptBarButtonsValue, std::vector<uint8_t>(stored.begin(), stored.end()));
    }
    QStringList reports;
    UiSeam::setMessageResponder([&](const MessageRequest& r) {
        reports << r.text;
        return IDOK;
    });
    app_ = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
    ASSERT_TRUE(app_->InitInstance());
    UiSeam::setMessageResponder({});
    frame_ = static_cast<CMainFrame*>(app_->mainWindow());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QString::fromStdString(kv::registry::hiveFile(kv::registry::HKEY_CURRENT_USER))))
        << reports.front().toStdString();
    EXPECT_TRUE(reports.front().contains(QString::fromStdString(KeptBarKey(IDR_TOOLS_TOOLBAR))));
    EXPECT_EQ(buttonIds(frame_->toolBar(IDR_MAINFRAME)), std::vector<int>{ID_FILE_SAVE});
    EXPECT_EQ(buttonIds(frame_->toolBar(IDR_TOOLS_TOOLBAR)), toolsBefore);
}

TEST_F(CustomizeDialog, ReadingALayoutRaisesTheLastUserCommandId)
{
    // A stored layout with a user button 10104 on Tools (a document or template).
    CKvDToolBar* tools = frame_->toolBar(IDR_TOOLS_TOOLBAR);
    tools->addAction(MakeUserControl(UserControlKind::Button, kFirstUserCommandId + 4, QStringLiteral("b"), *frame_->router()));
    XmlDocumentPtr doc = CreateXmlDocumentWithRoot("Template");
    frame_->SaveWorkspaceState(GetDocumentElement(doc), false, true);
    frame_->ResetFrameForNewDocument(false);
    ASSERT_FALSE(shows(tools, kFirstUserCommandId + 4));
    LastUserCommandId = kFirstUserCommandId;

    frame_->LoadWorkspaceState(GetDocumentElement(doc), true);
    ASSERT_TRUE(shows(tools, kFirstUserCommandId + 4));
    EXPECT_EQ(LastUserCommandId, kFirstUserCommandId + 4);
    // So the button read gets its command object, and a new control the next id.
    RemoveUserCommands();
    frame_->RebuildCustomButtons();
    ASSERT_TRUE(FindUserCommand(kFirstUserCommandId + 4));
    EXPECT_EQ(NextFreeUserCommandId([this](int c) { return frame_->commandOnToolBar(c); }), kFirstUserCommandId + 5);
}

TEST_F(CustomizeDialog, UserToolbarsAreMadeUpToTenAndGoWithTheDocument)
{
    CDlgCustomize* dlg = open();
    ASSERT_TRUE(dlg);
    dlg->showPage(dlg->toolbarsPage());
    CCustPropToolbars* page = dlg->toolbarsPage();
    for (int i = 0; i < 10; ++i) {
        answerFields({{1005, QStringLiteral("Mine %1").arg(i)}});
        page->OnNew();
    }
    EXPECT_EQ(frame_->allToolBars().size(), 16);
    EXPECT_EQ(controlId(frame_->allToolBars().back()), ID_USER_TOOLBAR_LAST);
    UiSeam::clearLog();
    answerFields({{1005, QStringLiteral("Eleventh")}});
    page->OnNew();
    EXPECT_EQ(frame_->allToolBars().size(), 16);
    EXPECT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(page->list()->count(), 16);

    // A user control dropped on a user toolbar; closing binds its object.
    QToolBar* mine = frame_->allToolBars()[6];
    EXPECT_EQ(mine->windowTitle(), QStringLiteral("Mine 0"));
    ASSERT_TRUE(frame_->customizer()->dropOnToolBar(ButtonDrag{ID_CUSTOMIZE_NEW_COMBO_BOX, 3, QStringLiteral("c"), nullptr, -1},
                                                    mine, -1));
    dlg->reject();
    ASSERT_EQ(UserCommandList().size(), 1u);
    EXPECT_TRUE(dynamic_cast<CKvCustCombo*>(UserCommandList().front().get()));

    // The next document (the changed one not saved) starts without user toolbars and user commands.
    EXPECT_TRUE(app_->document()->IsModified());
    UiSeam::setMessageResponder([](const MessageRequest&) { return IDNO; });
    ASSERT_TRUE(app_->OnFileNew());
    UiSeam::setMessageResponder({});
    EXPECT_EQ(frame_->allToolBars().size(), 6);
    EXPECT_TRUE(UserCommandList().empty());
}

TEST_F(CustomizeDialog, ButtonsPageShowsToolbarCommandsInCells)
{
    CDlgCustomize* dlg = open();
    ASSERT_TRUE(dlg);
    dlg->showPage(dlg->buttonsPage());
    CCustPropButton* page = dlg->buttonsPage();
    EXPECT_EQ(page->toolbarCombo()->count(), 6);
    EXPECT_EQ(page->toolbarCombo()->itemText(1), QStringLiteral("Tools"));
    // The commands of the resource without its separators; cells 6 pixels larger at 96 dpi.
    std::vector<int> expected;
    for (int id : app_->resources().toolbar(IDR_MAINFRAME)->buttons)
        if (id) expected.push_back(id);
    EXPECT_EQ(page->commandArea()->commands(), expected);
    EXPECT_EQ(page->newControlArea()->commands(),
              (std::vector<int>{ID_CUSTOMIZE_NEW_BUTTON, ID_CUSTOMIZE_NEW_TOOL_BUTTON, ID_CUSTOMIZE_NEW_EDIT_BOX,
                                ID_CUSTOMIZE_NEW_COMBO_BOX}));
    const double scale = CCustPropButton::screenScale();
    EXPECT_EQ(page->commandArea()->cellSize().width(), 16 + int(6 * scale));

    // Cells run left to right and wrap before the right edge.
    CustomizeCellArea* area = page->commandArea();
    const int cell = area->cellSize().width();
    area->resize(cell * 3 + cell / 2, 200);
    EXPECT_EQ(area->GetCellRect(1).topLeft(), QPoint(cell, 0));
    EXPECT_EQ(area->GetCellRect(3).topLeft(), QPoint(0, area->cellSize().height()));
    EXPECT_EQ(area->HitTest(area->GetCellRect(4).center()), 4);
    EXPECT_EQ(area->HitTest(QPoint(cell * 3 + 2, 2)), -1);

    // A pressed cell shows the command's prompt (up to its line feed).
    page->OnCellPressed(page->newControlArea(), 2);
    EXPECT_EQ(page->description()->text(), QStringLiteral("Add a new edit control."));
    page->toolbarCombo()->setCurrentIndex(4);
    page->OnSelchangeToolbar();
    EXPECT_TRUE(page->description()->text().isEmpty());
    EXPECT_EQ(page->commandArea()->commands().front(), ID_EDITOR_START_EDITING);
}

TEST(CustomizeButtonsPage, CellMarginFollowsTheScreen)
{
    struct Case {
        double dpi;
        int margin;
    };
    // Just above 96 counts as 96; 120 pixels per inch give one pixel more.
    for (const Case c : {Case{96, 6}, Case{100, 6}, Case{105.5, 6}, Case{120, 7}, Case{192, 12}, Case{0, 6}}) {
        CustomizeCellArea area;
        area.setCells({1}, {QIcon()}, QSize(16, 16), CCustPropButton::ScreenScaleFor(c.dpi));
        EXPECT_EQ(area.cellSize(), QSize(16 + c.margin, 16 + c.margin)) << c.dpi;
    }
}

// A line too long to be a scale is passed over by the page as by the map's
// scale box, so both list the same scales.
TEST_F(CustomizeDialog, ScaleListPassesOverLinesTooLongToBeAScale)
{
    {
        QFile f(CCustPropScale::userScaleListPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1000\n" + QByteArray(kMaxScaleListLine + 1, '7') + "\n5000\n");
    }
    CDlgCustomize* dlg = open();
    ASSERT_TRUE(dlg);
    dlg->showPage(dlg->scalePage());
    EXPECT_EQ(dlg->scalePage()->scales(), (std::vector<int64_t>{1000, 5000}));
    EXPECT_EQ(listTexts(dlg->scalePage()->list()).size(), 2);
}

TEST_F(CustomizeDialog, ScaleListEditsRewriteTheUsersFile)
{
    CDlgCustomize* dlg = open();
    ASSERT_TRUE(dlg);
    dlg->showPage(dlg->scalePage());
    CCustPropScale* page = dlg->scalePage();
    const QString file = CCustPropScale::userScaleListPath();
    // Without a file of the user's, the list beside the program shows.
    EXPECT_GT(page->list()->count(), 0);
    EXPECT_FALSE(QFile::exists(file));

    page->OnReset();
    const QStringList reset{"1000", "5000", "10000", "25000", "50000", "100000",
                            "250000", "500000", "1000000", "5000000", "10000000"};
    EXPECT_EQ(fileLines(file), reset);
    struct Case {
        const char* typed;
        std::vector<int64_t> added;
    };
    const Case cases[] = {{"25000", {}}, {"0", {}}, {"", {}}, {"abc", {}}, {"2,500", {2500}}, {" 750 ", {750}}};
    std::vector<int64_t> expected{1000, 5000, 10000, 25000, 50000, 100000, 250000, 500000, 1000000, 5000000, 10000000};
    for (const Case& c : cases) {
        page->edit()->setText(QString::fromLatin1(c.typed));
        page->OnAdd();
        for (int64_t v : c.added) expected.insert(std::upper_bound(expected.begin(), expected.end(), v), v);
        EXPECT_EQ(page->scales(), expected) << c.typed;
        EXPECT_TRUE(page->edit()->text().isEmpty()) << c.typed;
    }
    EXPECT_EQ(fileLines(file).at(1), QStringLiteral("1000"));
    EXPECT_EQ(fileLines(file).at(0), QStringLiteral("750"));

    // Separators on: "1:1,000,000"; the selection stays.
    page->list()->item(3)->setSelected(true);
    page->separators()->setChecked(true);
    EXPECT_TRUE(app_->addThousandsSeparators);
    EXPECT_EQ(page->list()->item(10)->text(), QStringLiteral("1:1,000,000"));
    EXPECT_TRUE(page->list()->item(3)->isSelected());
    page->separators()->setChecked(false);
    EXPECT_EQ(page->list()->item(10)->text(), QStringLiteral("1:1000000"));

    // Deleting the selected entries.
    page->list()->clearSelection();
    page->list()->item(0)->setSelected(true);
    page->list()->item(2)->setSelected(true);
    page->OnDelete();
    EXPECT_EQ(fileLines(file).mid(0, 2), (QStringList{"1000", "5000"}));
    EXPECT_EQ(page->scales().size(), 11u);
}

TEST_F(CustomizeDialog, LocaleAndLockPages)
{
    CDlgCustomize* dlg = open();
    ASSERT_TRUE(dlg);
    dlg->showPage(dlg->localePage());
    CCustPropLocale* locale = dlg->localePage();
    ASSERT_EQ(locale->list()->topLevelItemCount(), 2);
    EXPECT_EQ(locale->list()->topLevelItem(1)->text(1), QStringLiteral("Deutsch"));
    EXPECT_EQ(locale->GetSelectedLanguage(), 1033);

    dlg->showPage(dlg->lockPage());
    CCustPropLock* lock = dlg->lockPage();
    EXPECT_FALSE(lock->removeButton()->isEnabled());
    answerFields({{1262, QStringLiteral("Abc1")}, {1263, QStringLiteral("Abc1")}});
    lock->OnLockCustomization();
    EXPECT_TRUE(CheckStoredPassword(QStringLiteral("Abc1"), app_->customizationLock));
    EXPECT_EQ(app_->customizationOpened, 0);
    EXPECT_TRUE(lock->removeButton()->isEnabled());
    const QString set = app_->customizationLock;
    answerFields({{1262, QStringLiteral("Other")}, {1263, QStringLiteral("Othre")}});
    lock->OnLockCustomization();
    EXPECT_EQ(app_->customizationLock, set) << "a wrong confirmation keeps the lock as it was";
    lock->OnRemoveLock();
    EXPECT_TRUE(app_->customizationLock.isEmpty());

    // Closing with the language already set says nothing; another one asks for a restart.
    UiSeam::clearLog();
    locale->list()->topLevelItem(1)->setSelected(true);
    locale->list()->topLevelItem(0)->setSelected(false);
    dlg->reject();
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(app_->language, 1031);
    EXPECT_TRUE(app_->languageChanged);

    UiSeam::clearLog();
    dlg = open();
    dlg->showPage(dlg->localePage());
    EXPECT_EQ(dlg->localePage()->GetSelectedLanguage(), 1031);
    dlg->reject();
    EXPECT_TRUE(UiSeam::messages().empty());
}

TEST_F(CustomizeDialog, ShortcutKeyMovesToTheCommandItIsGiven)
{
    CDlgCustomize* dlg = open();
    ASSERT_TRUE(dlg);
    dlg->showPage(dlg->keyboardPage());
    CCustPropKeyboard* page = dlg->keyboardPage();
    // The command list sits right under its label, however tall the page.
    page->resize(560, 480);
    page->layout()->setGeometry(page->rect());
    int labels = 0;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Commands:")) {
            ++labels;
            // The text is centred in the label's height: measure from where it shows.
            const int textBottom = label->geometry().center().y() + label->sizeHint().height() / 2;
            EXPECT_LE(page->commands()->geometry().top() - textBottom, 12);
        }
    EXPECT_EQ(labels, 1);
    QAction* newDoc = frame_->router()->action(ID_FILE_NEW);
    ASSERT_FALSE(newDoc->shortcuts().isEmpty());
    const QKeySequence key = newDoc->shortcuts().front();
    // Choose the Rulers command and give it the key of New.
    for (int c = 0; c < page->categories()->count(); ++c) {
        page->categories()->setCurrentIndex(c);
        for (int i = 0; i < page->commands()->count(); ++i)
            if (page->commands()->item(i)->data(Qt::UserRole).toInt() == ID_VIEW_RULERS) page->commands()->setCurrentRow(i);
        if (page->commands()->currentItem() &&
            page->commands()->currentItem()->data(Qt::UserRole).toInt() == ID_VIEW_RULERS)
            break;
    }
    page->newKey()->setKeySequence(key);
    page->OnAssign();
    EXPECT_TRUE(frame_->router()->action(ID_VIEW_RULERS)->shortcuts().contains(key));
    EXPECT_FALSE(newDoc->shortcuts().contains(key));
    EXPECT_EQ(page->keys()->count(), 1);
    page->keys()->setCurrentRow(0);
    page->OnRemove();
    EXPECT_TRUE(frame_->router()->action(ID_VIEW_RULERS)->shortcuts().isEmpty());
    page->OnResetAll();
    EXPECT_TRUE(newDoc->shortcuts().contains(key));
    dlg->reject();
}
