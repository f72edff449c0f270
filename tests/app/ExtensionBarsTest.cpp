// Extension command bars become toolbars and menus of the running frame, and
// panels become docking panes: the kind of each item decides its button, odd
// widths and styles get the defaults, menus keep their stored places, and a
// bar that cannot be read leaves the frame as it was.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <memory>

#include "app/ExtensionPanels.h"
#include "app/CExtPanelBar.h"
#include "app/CExtToolBar.h"
#include "app/ExtControlOps.h"
#include "app/ExtToolbarButtons.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ExtensionBarsTestSupport.h"
#include "tests/app/ShownProgram.h"

using kv::com::ComPtr;
using kv::com::make;
using namespace kv::test;

namespace {

// Three made-up class ids, one for each pretended extension. They only have to differ, since bars
// and stored menus are matched by them.
constexpr CLSID kClassA = kv::com::guid("{0A000000-0000-0000-0000-000000000001}");
constexpr CLSID kClassB = kv::com::guid("{0B000000-0000-0000-0000-000000000002}");
constexpr CLSID kClassC = kv::com::guid("{0C000000-0000-0000-0000-000000000003}");

// Gives -1 for an action that carries no command of its own, as the popup button in the first test
// shows.
int idOf(const QAction* a) { return kv::framework::CommandRouter::commandId(a); }

class ExtensionBarsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start());
        frame = program.frame;
    }
    // A toolbar of one item, built as the extension load builds it.
    CExtToolBar* toolbarOf(ComPtr<IKvCommand> item, int id = 11001)
    {
        auto bar = make<FakeBar>("One");
        bar->items.push_back(item);
        // The newest toolbar is the last in the list. Tests call this helper repeatedly with the
        // default id, so the result is taken from the end of the list and not looked up by id.
        EXPECT_EQ(frame->CreateExtensionToolBar(id, bar.get(), hook.get(), kClassA), 1);
        return frame->extensionToolBars().back();
    }

    ShownProgram program;
    CMainFrame* frame = nullptr;
    // Stands for the application object that is handed to bars and items. Only its identity
    // matters: the tests compare the pointer they received with this one.
    ComPtr<IKvCommand> hook = make<FakeCommand>("the application");
};

}  // namespace

// One bar with an item of each kind is followed from building through docking and showing to
// removal. The test keeps its own references to the items, so it can still ask them what happened
// after the toolbar is gone.
TEST_F(ExtensionBarsTest, ItemKindsBecomeButtonKindsWithConsecutiveCommandIds)
{
    auto bar = make<FakeBar>("Sample Tools");
    auto command = make<FakeCommand>("Run", "Run it");
    auto nested = make<FakeBar>("More", "More commands");
    nested->items = {ComPtr<IKvCommand>(make<FakeCommand>("First")), ComPtr<IKvCommand>(make<FakeCommand>("Second"))};
    auto combo = make<FakeCombo>(120, 2);
    auto edit = make<FakeEdit>(80, 0);
    // The null item stands for a separator. Command ids are dealt out in order to commands and
    // controls only: Run gets 11256, the separator and the popup button none, First and Second
    // inside the popup 11257 and 11258, the combo box 11259 and the edit box 11260.
    bar->items = {ComPtr<IKvCommand>(command), nullptr, ComPtr<IKvCommand>(nested), ComPtr<IKvCommand>(combo),
                  ComPtr<IKvCommand>(edit)};

    ASSERT_EQ(frame->CreateExtensionToolBar(11001, bar.get(), hook.get(), kClassA), 1);
    ASSERT_EQ(frame->extensionToolBars().size(), 1u);
    CExtToolBar* toolbar = frame->extensionToolBars().front();
    EXPECT_EQ(toolbar->barId(), 11001);
    EXPECT_EQ(toolbar->objectName(), QStringLiteral("toolbar11001"));
    EXPECT_EQ(toolbar->windowTitle(), QStringLiteral("Sample Tools"));
    EXPECT_EQ(toolbar->classId(), kClassA);
    EXPECT_EQ(frame->nextBarId(), 11002u);
    // Bit 2 of the flags says that extension toolbars exist; bit 1 does the same for menus, as the
    // menu test checks.
    EXPECT_EQ(frame->extensionFlags() & 2, 2);
    EXPECT_TRUE(toolbar->isHidden()) << "made, not shown";

    const QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 5);
    // The cast is what tells the kind: a button of another class gives null, and the assertion
    // ends the test before it is used.
    auto* button = qobject_cast<CExtToolBarButton*>(buttons[0]);
    ASSERT_TRUE(button);
    EXPECT_EQ(idOf(button), 11256);
    EXPECT_EQ(button->tipText(), QStringLiteral("Run it"));
    EXPECT_TRUE(buttons[1]->isSeparator());
    auto* menu = qobject_cast<CExtToolBarMenuButton*>(buttons[2]);
    ASSERT_TRUE(menu);
    EXPECT_EQ(idOf(menu), -1);
    ASSERT_EQ(menu->itemCount(), 2);
    EXPECT_EQ(idOf(menu->popup()->actions()[0]), 11257);
    EXPECT_EQ(idOf(menu->popup()->actions()[1]), 11258);
    auto* comboButton = qobject_cast<CExtToolbarComboBoxButton*>(buttons[3]);
    ASSERT_TRUE(comboButton);
    EXPECT_EQ(idOf(comboButton), 11259);
    auto* editButton = qobject_cast<CExtToolbarEditBoxButton*>(buttons[4]);
    ASSERT_TRUE(editButton);
    EXPECT_EQ(idOf(editButton), 11260);
    EXPECT_EQ(frame->extensionCommands().nextId(), 11261);

    // Every item and the bar were given the hook; the controls got their op objects.
    EXPECT_EQ(command->hook, hook.get());
    EXPECT_EQ(bar->hook, hook.get());
    EXPECT_EQ(combo->hook, hook.get());
    EXPECT_TRUE(combo->op);
    EXPECT_TRUE(edit->op);
    EXPECT_EQ(toolbar->FindButtonByCommand(11258), menu->popup()->actions()[1]) << "found inside the popup";
    EXPECT_EQ(toolbar->FindButtonByCommand(11260), editButton);
    // An id that was never dealt out finds nothing.
    EXPECT_EQ(toolbar->FindButtonByCommand(11300), nullptr);

    // Docked hidden: the user shows it from the frame's list of bars, and
    // the popup button opens its menu at a click.
    frame->DockExtensionToolBars();
    EXPECT_EQ(frame->toolBarArea(toolbar), Qt::TopToolBarArea);
    EXPECT_TRUE(toolbar->isHidden());
    // createPopupMenu() leaves the menu to its caller, which has to delete it.
    std::unique_ptr<QMenu> bars(frame->createPopupMenu());
    ASSERT_TRUE(bars);
    QAction* offered = nullptr;
    for (QAction* a : bars->actions())
        if (a->text() == QStringLiteral("Sample Tools")) offered = a;
    ASSERT_TRUE(offered) << "the bars' context menu lists the hidden toolbar";
    EXPECT_FALSE(offered->isChecked());
    offered->trigger();
    // Lets the waiting show and layout events run before visibility is asked for.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbar->isVisible());
    auto* popupButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(menu));
    ASSERT_TRUE(popupButton);
    EXPECT_EQ(popupButton->popupMode(), QToolButton::InstantPopup);
    EXPECT_TRUE(comboButton->comboBox()->isVisible());

    // Removing the extension bars lets every item go of the hook and starts the ids again.
    frame->RemoveUserToolBars(true);
    EXPECT_TRUE(frame->extensionToolBars().empty());
    // The count is back at 11256, the first command id, so bars loaded later start there again.
    EXPECT_EQ(frame->extensionCommands().nextId(), 11256);
    EXPECT_EQ(command->hook, nullptr);
    // The list holds plain command interfaces, so the item is cast back to the fake to reach its
    // log.
    EXPECT_EQ(static_cast<FakeCommand*>(nested->items[1].get())->log.count("detach"), 1) << "nested items too";
    EXPECT_EQ(combo->log.count("detach"), 1);
    EXPECT_EQ(bar->log.count("detach"), 1);
}

// Bar ids run from 11001 to 11255, directly below the first command id 11256. Toolbars, menus and
// panels share this range, so once it is used up all three must be refused.
TEST_F(ExtensionBarsTest, BarIdsStartTheLoadAtZeroAndStopBeforeTheCommandIds)
{
    auto bar = make<PlainBar>();
    bar->items.push_back(make<FakeCommand>("Go"));
    // An id of 0 asks for the first one, 11001. The title shows the text used for a bar without a
    // name: "Extension" followed by its id.
    ASSERT_EQ(frame->CreateExtensionToolBar(0, bar.get(), nullptr, kClassB), 1);
    EXPECT_EQ(frame->extensionToolBars().back()->windowTitle(), QStringLiteral("Extension11001"));
    EXPECT_EQ(frame->extensionToolBars().back()->barId(), 11001);

    // The last id of the extension bars is handed out; the next bar, menu or panel is refused.
    ASSERT_EQ(frame->CreateExtensionToolBar(11255, bar.get(), nullptr, kClassB), 1);
    // The next id would be 11256, which already belongs to the commands.
    EXPECT_EQ(frame->nextBarId(), 11256u);
    EXPECT_EQ(frame->CreateExtensionToolBar(11256, bar.get(), nullptr, kClassB), 0);
    auto menuBar = make<FakeBar>("Menu");
    // The menu gets an item because an empty one is refused anyway; this way the 0 below can only
    // come from the id.
    menuBar->items.push_back(make<FakeCommand>("M"));
    EXPECT_EQ(frame->AddExtensionMenu(11256, menuBar.get(), nullptr, kClassB), 0);
    auto panel = make<FakePanel>("Late");
    // A panel is given no id by its caller and takes the frame's next one, here 11256, so it meets
    // the same limit.
    EXPECT_EQ(frame->extensionPanels().create(panel.get()), 0);
    EXPECT_FALSE(panel->op) << "a refused panel is never started";
    // Only the two toolbars made above remain; the refused bars left nothing behind.
    EXPECT_EQ(frame->extensionToolBars().size(), 2u);
    EXPECT_TRUE(frame->extensionMenus().empty());
    EXPECT_TRUE(frame->extensionPanels().panels().empty());
}

// The numbers come from the extension and may be anything. Values outside the accepted range are
// replaced and not refused, so the control is made in every case.
TEST_F(ExtensionBarsTest, ControlWidthsStylesAndListHeightsOutsideTheirRangesGetTheDefaults)
{
    struct Case {
        int32_t width, style, height;
        int wantWidth;
        int32_t wantStyle;
        int wantHeight;
    };
    // Widths from 8 to 512 are kept and others become 32; styles 1 to 3 are kept and others become
    // 3; a list height of 16 or less becomes 0. So {4, 0, 16} gives 32, 3 and 0, while {8, 1, 17},
    // just inside each limit, comes through unchanged.
    const Case cases[] = {
        {4, 0, 16, 32, 3, 0},
        {8, 1, 17, 8, 1, 17},
        {512, 2, 0, 512, 2, 0},
        {513, 3, 200, 32, 3, 200},
        {-1, 4, -5, 32, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " style " << c.style << " height " << c.height);
        auto combo = make<FakeCombo>(c.width, c.style, c.height);
        CExtToolBar* toolbar = toolbarOf(combo);
        auto* button = qobject_cast<CExtToolbarComboBoxButton*>(toolbar->actions().front());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->width(), c.wantWidth);
        EXPECT_EQ(button->comboBox()->maximumWidth(), c.wantWidth);
        EXPECT_EQ(button->comboStyle(), c.wantStyle);
        // Style 3 is the list to choose from only; styles 1 and 2 also let the user type.
        EXPECT_EQ(button->comboBox()->isEditable(), c.wantStyle != 3);
        EXPECT_EQ(button->dropDownHeight(), c.wantHeight);

        // Edit boxes follow the same rule for the width, so each width is tried on one as well.
        auto edit = make<FakeEdit>(c.width, 0);
        auto* editButton = qobject_cast<CExtToolbarEditBoxButton*>(toolbarOf(edit)->actions().front());
        ASSERT_TRUE(editButton);
        EXPECT_EQ(editButton->editBox()->maximumWidth(), c.wantWidth);
    }
}

// Tests both directions: first the extension works the box through its op object, then the user
// works it and the command's log shows what it was told. At the end the toolbar is removed while
// the op is still held.
TEST_F(ExtensionBarsTest, ComboBoxOpWorksTheBoxAndTheCommandHearsTheUser)
{
    auto combo = make<FakeCombo>(150, 2);
    CExtToolBar* toolbar = toolbarOf(combo);
    frame->DockExtensionToolBars();
    toolbar->show();
    auto* button = qobject_cast<CExtToolbarComboBoxButton*>(toolbar->actions().front());
    ASSERT_TRUE(button && combo->op);
    IComboBoxOp* op = combo->op.get();
    // The window handle is the address of the Qt widget itself.
    EXPECT_EQ(op->hWnd(), reinterpret_cast<uintptr_t>(button->comboBox()));
    EXPECT_EQ(op->add("Alpha"), 0);
    EXPECT_EQ(op->add("Beta"), 1);
    // Inserting at the front moves the others down: the list is now Gamma, Alpha, Beta, and the
    // indexes below count in that order.
    EXPECT_EQ(op->insert(0, "Gamma"), 0);
    EXPECT_EQ(op->count(), 3);
    EXPECT_EQ(op->itemText(2), "Beta");
    op->setItemData(2, 42);
    EXPECT_EQ(op->itemData(2), 42);
    // The search starts after the given index, so -1 means from the top. "be" is found in Beta at
    // 2.
    EXPECT_EQ(op->find(-1, "be"), 2) << "prefix search, any case";
    // Starting after 2, the last item, the search goes on from the top and finds Gamma at 0.
    EXPECT_EQ(op->find(2, "g"), 0) << "the search goes round once";
    EXPECT_EQ(op->find(-1, "z"), -1);

    EXPECT_EQ(op->select(1), 1);
    EXPECT_EQ(op->text(), "Alpha");
    EXPECT_EQ(button->buttonText(), QStringLiteral("Alpha"));
    // A text that belongs to no item, so that any rewriting by the next select() would show.
    button->setButtonText(QStringLiteral("kept"));
    EXPECT_EQ(op->select(1), 1) << "the index already selected";
    EXPECT_EQ(button->buttonText(), QStringLiteral("kept")) << "left alone when nothing changes";
    EXPECT_EQ(op->selectText(-1, "bet"), 2);
    EXPECT_EQ(op->selection(), 2);

    // The user picks an item, types into the field and presses keys.
    QComboBox* box = button->comboBox();
    // The keys typed below need the focus in the box. The focus events are let through before the
    // log is cleared, so they do not mix with the calls counted afterwards.
    box->setFocus();
    QCoreApplication::processEvents();
    combo->log.calls.clear();
    // Setting the index in code does not send activated(), which Qt keeps for the user's choice,
    // so the signal is sent by hand.
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    EXPECT_EQ(combo->log.count("select 0"), 1);
    // The box has style 2 and so takes typed text. One key must reach the command as a key down, a
    // change of the text and a key up, once each.
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(combo->log.count("editchange"), 1);
    EXPECT_EQ(combo->log.count("keydown 88"), 1) << "the virtual key of X";
    EXPECT_EQ(combo->log.count("keyup 88"), 1);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(combo->log.count("keydown 13"), 1) << "Enter alone goes to the command";
    // The log is not cleared in between: the count must stay at the one call from Enter alone.
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(combo->log.count("keydown 13"), 1) << "Ctrl+Enter does not";

    // The toolbar goes; the extension still holds the op, which now does nothing.
    frame->RemoveUserToolBars(true);
    // The op outlives its box, because the fake command still holds a reference. Each call then
    // gives the answer for nothing there: an empty text, -1 or a zero handle.
    EXPECT_EQ(op->text(), "");
    EXPECT_EQ(op->selection(), -1);
    EXPECT_EQ(op->add("late"), -1);
    EXPECT_EQ(op->hWnd(), 0u);
}

// Compares three edit boxes: read-only without a border, which becomes a label; read-only with a
// border, which stays an edit box; and an ordinary one, whose command hears each change.
TEST_F(ExtensionBarsTest, ReadOnlyBorderlessEditIsALabelTheCommandHearsNothingFrom)
{
    auto label = make<FakeEdit>(100, kEditStyleReadOnly);
    auto* labelButton = qobject_cast<CExtToolbarEditBoxButton*>(toolbarOf(label)->actions().front());
    ASSERT_TRUE(labelButton);
    EXPECT_TRUE(labelButton->labelMode());
    ASSERT_TRUE(labelButton->label());
    // The extension does not need to know that it got a label: the same op writes and reads the
    // text in either form.
    label->op->setText("3 layers");
    EXPECT_EQ(labelButton->label()->text(), QStringLiteral("3 layers"));
    EXPECT_EQ(label->op->text(), "3 layers");
    EXPECT_FALSE(labelButton->editBox()->isVisible());
    // Neither the focus nor the new text set through the op may be reported for a label.
    for (const char* call : {"setfocus", "killfocus", "update"}) EXPECT_EQ(label->log.count(call), 0) << call;

    auto framed = make<FakeEdit>(100, kEditStyleReadOnly | kEditStyleBorder);
    auto* framedButton = qobject_cast<CExtToolbarEditBoxButton*>(toolbarOf(framed)->actions().front());
    ASSERT_TRUE(framedButton);
    EXPECT_FALSE(framedButton->labelMode());
    EXPECT_TRUE(framedButton->editBox()->isReadOnly());

    auto edit = make<FakeEdit>(100, 0);
    CExtToolBar* toolbar = toolbarOf(edit);
    // Toolbars are made hidden, and a hidden edit box cannot take the focus or the keys sent
    // below.
    frame->DockExtensionToolBars();
    toolbar->show();
    auto* editButton = qobject_cast<CExtToolbarEditBoxButton*>(toolbar->actions().front());
    ASSERT_TRUE(editButton);
    editButton->editBox()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(editButton->editBox(), QStringLiteral("ab"));
    // One report for each key typed.
    EXPECT_EQ(edit->log.count("update"), 2);
    EXPECT_EQ(edit->op->text(), "ab");
    edit->op->setTextLimit(3);
    EXPECT_EQ(edit->op->textLimit(), 3);
}

TEST_F(ExtensionBarsTest, ExtensionMenusKeepStoredPlacesNewOnesGoLastAndGoneOnesAreRemoved)
{
    auto empty = make<FakeBar>("Empty");
    // A menu without items gives 0 and leaves the count of ids where it was.
    EXPECT_EQ(frame->AddExtensionMenu(11001, empty.get(), nullptr, kClassA), 0);
    EXPECT_EQ(frame->nextBarId(), 11000u) << "an empty menu takes no id";

    // The menu bar as a saved state left it: stored menus of A and B among the frame's menus.
    QMenuBar* menuBar = frame->menuBarWnd();
    // Kept so that the frame's own menus can be recognised by identity once the extension menus
    // have been sorted in.
    const QList<QAction*> before = menuBar->actions();
    const int frameMenus = int(before.size());
    // The stored menus go in near the front and before[1] is compared later; the frame needs
    // enough menus of its own for that.
    ASSERT_GE(frameMenus, 3);
    // Makes the stored menus the way a saved state would: one button writes its state, and a
    // second one, placed in the menu bar, reads it. The state carries only the class id, which
    // takes 16 bytes.
    for (const CLSID& id : {kClassA, kClassB}) {
        CExtToolBarMenuButton source(QIcon(), 0, QStringLiteral("stored"));
        source.setClassId(id);
        const QByteArray saved = source.saveState();
        ASSERT_EQ(saved.size(), 16);
        auto* stored = new CExtToolBarMenuButton(QIcon(), 0, QStringLiteral("stored"), menuBar);
        ASSERT_TRUE(stored->loadState(saved));
        // A goes in front of index 1. The list is then one longer, so index 2 is the same frame
        // menu as before, and B lands between it and A.
        menuBar->insertAction(menuBar->actions()[id == kClassA ? 1 : 2], stored);
    }

    auto barB = make<FakeBar>("Menu B");
    barB->items.push_back(make<FakeCommand>("B1"));
    auto barC = make<FakeBar>("Menu C");
    barC->items.push_back(make<FakeCommand>("C1"));
    // Only B and C are loaded this time; A has a stored place but no menu. B's command takes id
    // 11256, so C's gets 11257, as checked near the end.
    ASSERT_EQ(frame->AddExtensionMenu(11001, barB.get(), nullptr, kClassB), 1);
    ASSERT_EQ(frame->AddExtensionMenu(11002, barC.get(), nullptr, kClassC), 1);
    EXPECT_EQ(frame->nextBarId(), 11003u);
    EXPECT_EQ(frame->extensionFlags() & 1, 1);

    // Stored and loaded menus are paired by class id: B takes over its stored place, A's is
    // removed, and C, which has none, goes to the end.
    EXPECT_EQ(frame->UpdateExtensionMenus(), 1);
    QCoreApplication::processEvents();
    // Stored: [menu 0, A, B, menu 1, ...]; now: [menu 0, B, menu 1, ..., C].
    const QList<QAction*> after = menuBar->actions();
    // The frame's own menus plus B and C.
    ASSERT_EQ(after.size(), frameMenus + 2);
    EXPECT_EQ(after[0], before[0]);
    auto* b = qobject_cast<CExtToolBarMenuButton*>(after[1]);
    ASSERT_TRUE(b) << "B's menu where B's was stored, A's stored menu gone";
    EXPECT_EQ(b->classId(), kClassB);
    EXPECT_EQ(b->text(), QStringLiteral("Menu B"));
    EXPECT_EQ(b->itemCount(), 1);
    EXPECT_EQ(after[2], before[1]);
    auto* c = qobject_cast<CExtToolBarMenuButton*>(after.back());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->classId(), kClassC);
    EXPECT_EQ(idOf(c->popup()->actions().front()), 11257);

    // One byte short of the 16 that a class id takes.
    CExtToolBarMenuButton bytes(QIcon(), 0, QString());
    EXPECT_FALSE(bytes.loadState(QByteArray(15, '\1'))) << "a short saved state is refused";
}

// Follows three panels: the first is shown, floated, docked and destroyed by its own op, the
// second carries a property page, and the third takes over the id that the first gave back.
TEST_F(ExtensionBarsTest, PanelsDockHiddenShowOnRequestAndFreedIdsAreReused)
{
    auto first = make<FakePanel>("");
    ASSERT_EQ(frame->extensionPanels().create(first.get()), 1);
    const unsigned firstId = frame->extensionPanels().panels().back().id;
    // A panel takes the frame's next bar id, which is 11000 before any bar is made. With an empty
    // caption the title becomes "Ext" and that id.
    EXPECT_EQ(firstId, 11000u) << "the frame's next bar id";
    QDockWidget* pane = frame->dockPane(int(firstId));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Ext11000"));
    EXPECT_TRUE(pane->isHidden());
    EXPECT_FALSE(pane->toggleViewAction()->isVisible()) << "not in the frame's list of bars";
    // The panel is given its op at init, which must come before any other call.
    EXPECT_EQ(first->log.calls.front(), "init");
    EXPECT_EQ(first->log.count("create"), 1);
    ASSERT_TRUE(first->op);

    first->op->ShowControlBar(true, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(first->op->IsVisible());
    EXPECT_TRUE(first->op->IsDocked());
    EXPECT_EQ(first->log.count("show"), 1);
    EXPECT_NE(first->op->hWnd(), 0u);

    first->op->FloatControlBar(KvRect{});
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->isFloating());
    EXPECT_FALSE(first->op->IsDocked());
    EXPECT_EQ(first->log.count("afterfloat"), 1);
    first->op->DockControlBar(0, KvDBID_RIGHT);
    EXPECT_EQ(frame->dockWidgetArea(pane), Qt::RightDockWidgetArea);

    // A panel with a property page shows the page in its pane.
    auto second = make<FakePanel>("  Second  ");
    // The page is set before create(), because the pane takes it in while it is being made.
    second->page = make<FakePage>();
    ASSERT_EQ(frame->extensionPanels().create(second.get()), 1);
    EXPECT_EQ(frame->extensionPanels().panels().back().id, 11001u);
    QDockWidget* secondPane = frame->dockPane(11001);
    ASSERT_TRUE(secondPane);
    // Blanks around the caption are cut off.
    EXPECT_EQ(secondPane->windowTitle(), QStringLiteral("Second"));
    ASSERT_TRUE(second->page->label);
    EXPECT_TRUE(secondPane->isAncestorOf(second->page->label));
    // The whole log is compared, so the order counts and no other call may slip in between.
    EXPECT_EQ(second->page->log.calls, (std::vector<std::string>{"activate", "show"}));

    EXPECT_TRUE(first->op->DestroyWindow());
    EXPECT_TRUE(first->op->DestroyWindow()) << "a second call does nothing and answers true";
    EXPECT_EQ(first->log.count("exit"), 1);
    // The op stays usable because the fake panel holds it; without a pane its window handle is 0.
    EXPECT_EQ(first->op->hWnd(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->dockPane(int(firstId)), nullptr);

    auto third = make<FakePanel>("Third");
    ASSERT_EQ(frame->extensionPanels().create(third.get()), 1);
    // 11000 is free again while 11001 is still in use, so the third panel fills the gap and the
    // next bar id stays at 11002.
    EXPECT_EQ(frame->extensionPanels().panels().back().id, firstId) << "the freed id is handed out next";
    EXPECT_EQ(frame->nextBarId(), 11002u);

    // The call clears panels as well as toolbars: each panel is told to exit, and a page is
    // deactivated first-hand through its own log.
    frame->RemoveUserToolBars(true);
    EXPECT_TRUE(frame->extensionPanels().panels().empty());
    EXPECT_EQ(second->log.count("exit"), 1);
    EXPECT_EQ(second->page->log.count("deactivate"), 1);
    EXPECT_EQ(second->op->IsVisible(), false);
}

TEST_F(ExtensionBarsTest, BarThatCannotBeReadLeavesTheFrameAsItWas)
{
    // A sound bar comes first, so that the checks can tell an untouched frame from one that has
    // been emptied.
    auto good = make<FakeBar>("Good");
    good->items.push_back(make<FakeCommand>("Fine"));
    ASSERT_EQ(frame->CreateExtensionToolBar(11001, good.get(), nullptr, kClassA), 1);
    // Counted among the frame's child widgets, because a half-built toolbar could hang there
    // without being in the list of extension toolbars.
    const auto toolbarsBefore = frame->findChildren<QToolBar*>().size();

    auto bad = make<FakeBar>("Bad");
    bad->items = {ComPtr<IKvCommand>(make<FakeCommand>("ok")), ComPtr<IKvCommand>(make<FakeCommand>("unreadable"))};
    // The second item fails, after the first has been read, so there is already something to undo
    // when the error comes.
    bad->failAt = 1;
    EXPECT_THROW(frame->CreateExtensionToolBar(11002, bad.get(), hook.get(), kClassB), kv::com::ComError);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->extensionToolBars().size(), 1u);
    EXPECT_EQ(frame->findChildren<QToolBar*>().size(), toolbarsBefore) << "no half-built toolbar left";
    // The failed bar used up no id: 11002 is still the next one.
    EXPECT_EQ(frame->nextBarId(), 11002u);
    EXPECT_EQ(frame->toolBar(kv::ids::IDR_MAINFRAME)->isVisible(), true);

    // The same bar as a menu: no menu is kept, the ids of other bars stay as they were.
    EXPECT_THROW(frame->AddExtensionMenu(11002, bad.get(), hook.get(), kClassB), kv::com::ComError);
    EXPECT_TRUE(frame->extensionMenus().empty());
    EXPECT_EQ(frame->nextBarId(), 11002u);

    // A panel whose answers fail still gets its pane, with the defaults.
    class FailingPanel : public FakePanel {
    public:
        // Both answers fail with an error while the other calls go to FakePanel as usual. Unlike a
        // bar, a panel is not given up for this.
        std::string Caption() override { throw kv::com::ComError(E_FAIL, IKvDPanelBar::iid); }
        KvRect InitRect() override { throw kv::com::ComError(E_FAIL, IKvDPanelBar::iid); }
    };
    auto failing = make<FailingPanel>();
    EXPECT_EQ(frame->extensionPanels().create(failing.get()), 1);
    // Neither failed attempt had taken 11002, so the panel gets it, and the title made from the id
    // replaces the missing caption.
    EXPECT_EQ(frame->dockPane(11002)->windowTitle(), QStringLiteral("Ext11002"));
}
