/*
 * Checks how a command id finds its handler and how the state of menu entries is worked out.
 * Commands go from the active view to its document, then the frame, then the application, and the
 * first target with a handler ends the search. Update handlers are found along the same route and
 * set the enabled state, check mark and text of the QAction that the router keeps for an id. The
 * tests register handlers on a small fixture, drive the frame's router directly and read back
 * either a log or the actions.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "platform/framework/Application.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"

using namespace kv::framework;

namespace {

// A frame with a view and document whose handlers record who ran.
struct RoutedFrame {
    Application app;
    FrameWnd frame;
    Document doc;
    // Has to be declared after frame: members are initialized in declaration order, and this
    // initializer calls frame.
    View* view = new View(frame.clientArea());
    std::vector<std::string> log;

    RoutedFrame()
    {
        view->SetDocument(&doc);
        // The router reaches the view and the document through the active view, so without this
        // call neither would be asked.
        frame.SetActiveView(view);
    }
    void handle(CommandTarget& t, const char* who, int id)
    {
        // The handler keeps this and the bare pointer who until the command runs, so the fixture
        // must stay where it is and who must outlive it, as string literals do.
        t.onCommand(id, [this, who] { log.push_back(who); });
    }
};

}  // namespace

TEST(CommandRouting, FirstTargetOfViewDocumentFrameApplicationTakesTheCommand)
{
    RoutedFrame f;
    // Each id has one target fewer at the front: 1 has all four, 2 lacks the view, 3 has frame and
    // application, 4 the application alone. Registering from the back of the route shows that the
    // order of registration does not decide.
    f.handle(f.app, "app", 1);
    f.handle(f.frame, "frame", 1);
    f.handle(f.doc, "doc", 1);
    f.handle(*f.view, "view", 1);
    f.handle(f.app, "app", 2);
    f.handle(f.frame, "frame", 2);
    f.handle(f.doc, "doc", 2);
    f.handle(f.app, "app", 3);
    f.handle(f.frame, "frame", 3);
    f.handle(f.app, "app", 4);

    for (int id : {1, 2, 3, 4}) EXPECT_TRUE(f.frame.router()->execute(id));
    EXPECT_EQ(f.log, (std::vector<std::string>{"view", "doc", "frame", "app"}));
    EXPECT_FALSE(f.frame.router()->execute(5));
}

TEST(CommandRouting, WithoutActiveViewTheFrameComesFirst)
{
    RoutedFrame f;
    f.handle(*f.view, "view", 7);
    f.handle(f.frame, "frame", 7);
    // The view still exists and still has its handler for 7, but it is no longer on the route.
    f.frame.SetActiveView(nullptr);
    f.frame.router()->execute(7);
    EXPECT_EQ(f.log, std::vector<std::string>{"frame"});
}

TEST(CommandRouting, RangeHandlersGetTheId)
{
    RoutedFrame f;
    int got = 0;
    f.frame.onCommandRange(11256, 12999, [&](int id) { got = id; });
    f.frame.router()->execute(11300);
    EXPECT_EQ(got, 11300);
    // One past the upper end of the range, so no handler is found.
    EXPECT_FALSE(f.frame.router()->execute(13000));
}

TEST(CommandUpdates, UpdateHandlersSetStateAndUnhandledCommandsAreDisabled)
{
    RoutedFrame f;
    f.frame.onCommand(10, [] {});  // handler, no update: enabled
    f.doc.onUpdate(11, [](CmdUI& ui) { ui.Enable(false); });
    // This handler never touches the enabled state, and 12 has no command handler, yet the action
    // is expected to be enabled: an update handler is enough to count as handled.
    f.view->onUpdate(12, [](CmdUI& ui) {
        ui.SetCheck(1);
        ui.SetText(QStringLiteral("Checked"));
    });
    // The view's update handler wins over the frame's for the same id.
    f.frame.onUpdate(12, [](CmdUI& ui) { ui.Enable(false); });

    QAction* a10 = f.frame.router()->action(10);
    QAction* a11 = f.frame.router()->action(11);
    QAction* a12 = f.frame.router()->action(12);
    QAction* a13 = f.frame.router()->action(13);  // nobody handles it
    f.frame.router()->updateActions({a10, a11, a12, a13});

    EXPECT_TRUE(a10->isEnabled());
    EXPECT_FALSE(a11->isEnabled());
    EXPECT_TRUE(a12->isEnabled());
    EXPECT_TRUE(a12->isChecked());
    EXPECT_EQ(a12->text(), QStringLiteral("Checked"));
    EXPECT_FALSE(a13->isEnabled());
}

TEST(CommandUpdates, MenuRunsUpdateHandlersWhenItOpens)
{
    RoutedFrame f;
    bool on = false;
    f.frame.onCommand(20, [] {});
    f.frame.onUpdate(20, [&](CmdUI& ui) { ui.SetCheck(on); });
    QMenu menu;
    menu.addAction(f.frame.router()->action(20));
    f.frame.router()->attachMenu(&menu);
    // Changed after the menu was attached, so the check mark can only appear if the update handler
    // runs at opening. Emitting aboutToShow by hand takes the place of showing the menu.
    on = true;
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(f.frame.router()->action(20)->isChecked());
}

TEST(CommandUpdates, AMenuListShowsOneEntryPerTextAndItsOwnTextWhenEmpty)
{
    RoutedFrame f;
    QStringList entries;
    std::vector<int> ran;
    // The range supplies the ids for the list entries, counted up from 40, while the update
    // handler sits on 40 alone.
    f.frame.onCommandRange(40, 49, [&](int id) { ran.push_back(id); });
    f.frame.onUpdate(40, [&](CmdUI& ui) { ui.SetMenuList(entries); });
    QMenu menu;
    CommandRouter* r = f.frame.router();
    // The actions 39 and 50 have no handler and stay off. They mark the borders: the list has to
    // grow and shrink between them.
    menu.addAction(r->action(39));
    r->action(40)->setText(QStringLiteral("Recent"));
    menu.addAction(r->action(40));
    menu.addAction(r->action(50));
    r->attachMenu(&menu);
    auto texts = [&] {
        QStringList t;
        for (QAction* a : menu.actions()) t << QStringLiteral("%1%2").arg(a->text(), a->isEnabled() ? "" : " (off)");
        return t;
    };
    r->action(39)->setText(QStringLiteral("Before"));
    r->action(50)->setText(QStringLiteral("After"));

    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(texts(), QStringList({"Before (off)", "Recent (off)", "After (off)"}));
    entries = {"&1 a", "&2 b", "&3 c"};
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(texts(), QStringList({"Before (off)", "&1 a", "&2 b", "&3 c", "After (off)"}));
    // Index 3 is the third list entry, since "Before" is at 0. Its id is 40 + 2 = 42.
    menu.actions()[3]->trigger();
    EXPECT_EQ(ran, std::vector<int>({42}));
    // Shorter, then empty again: no entry is left behind.
    entries = {"&1 c"};
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(texts(), QStringList({"Before (off)", "&1 c", "After (off)"}));
    entries.clear();
    Q_EMIT menu.aboutToShow();
    // The entry's own text has to return even though the list took its place in between.
    EXPECT_EQ(texts(), QStringList({"Before (off)", "Recent (off)", "After (off)"}));
}

TEST(CommandUpdates, OneActionPerCommandIdAndTriggerRoutes)
{
    RoutedFrame f;
    int runs = 0;
    f.frame.onCommand(30, [&] { ++runs; });
    QAction* a = f.frame.router()->action(30);
    // The same pointer comes back for the same id, so state set on the action shows wherever it
    // has been placed.
    EXPECT_EQ(a, f.frame.router()->action(30));
    EXPECT_EQ(CommandRouter::commandId(a), 30);
    a->trigger();
    EXPECT_EQ(runs, 1);
}
