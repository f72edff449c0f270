#pragma once
// One QAction per command id. Triggering an action routes its id along a chain
// of targets (active view, document, frame, application); update handlers
// along the same chain decide enabled, checked and text. Updates run when a
// menu opens and on a cheap idle timer for the actions on toolbars.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace kv::framework {

class CommandTarget;
class CmdUI;

class CommandRouter : public QObject {
    Q_OBJECT
public:
    using Chain = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRouter(QObject* parent = nullptr);

    void setChain(Chain chain) { chain_ = std::move(chain); }
    std::vector<CommandTarget*> chain() const;

    // The one action of a command id, made on first use.
    QAction* action(int id);
    QAction* findAction(int id) const;
    const QHash<int, QAction*>& actions() const { return actions_; }

    // Routes id along the chain; true when a target handled it.
    bool execute(int id);
    // Runs the update handlers for id along the chain and applies the result.
    // A command that no target handles or updates is disabled.
    void updateAction(QAction* action);
    void updateActions(const QList<QAction*>& actions);
    // Updates every action shown in a menu when it opens (sub-menus too).
    void attachMenu(QMenu* menu);
    // The update of an opening menu: its actions, and the entries of the
    // lists that update handlers give (CmdUI::SetMenuList).
    void updateMenu(QMenu* menu);
    // Widgets whose actions the idle update keeps current (toolbars).
    void watchWidget(QWidget* widget);
    // Keeps the actions of another widget (a drop-down button's menu) current
    // while the shown widget is visible.
    void watchWidget(QWidget* shown, QWidget* actionsOf);
    void updateWatched();
    // Interval of the idle update; 0 stops it.
    void setIdleInterval(int ms);

    static int commandId(const QAction* action);
    // Whether the action is a later entry of a menu list (after its first):
    // the update handler gives those again at every opening.
    static bool isMenuListEntry(const QAction* action);
    // Makes an action that is not the command's own one (a toolbar's combo
    // box, say) follow the command's update handlers.
    static void setCommandId(QAction* action, int id);

Q_SIGNALS:
    // After a command ran (or found no handler): the id and whether it was handled.
    void commandRouted(int id, bool handled);

private:
    // Runs the update handlers for the action and applies their result; the
    // menu list a handler gave, if any.
    std::optional<QStringList> applyUpdate(QAction* action);
    void showMenuList(QMenu* menu, QAction* first, const QStringList& entries);

    Chain chain_;
    QHash<int, QAction*> actions_;
    struct Watched {
        QPointer<QWidget> shown;
        QPointer<QWidget> actionsOf;
    };
    std::vector<Watched> watched_;
    QTimer idle_;
};

}  // namespace kv::framework
