/*
 * Gives customised menu bars and toolbar buttons the texts of a reference menu. A command takes
 * the text of the reference item with its id, and on the way out of that search each enclosing
 * reference popup casts a vote for its own caption; the button whose popup holds the command then
 * takes the winner. The votes lie in one static table that these functions share, keyed by nesting
 * depth, so it is emptied before each top-level button. Toolbar buttons are matched by id alone
 * and need no votes.
 */
#include "app/MenuRetranslation.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/framework/CommandRouter.h"

using kv::framework::CommandRouter;
using kv::framework::MenuItem;

namespace {

// One table for the whole program: the re-translation runs on the UI thread
// and is not re-entrant.
std::vector<MenuBtnInfo>& voteTable()
{
    static std::vector<MenuBtnInfo> table;
    return table;
}

void castVote(const QString& text, int depth)
{
    if (!VoteMenuText(text, depth)) voteTable().push_back({depth, 1, text});
}

// A button with either of these ids skips the reference and can only be found through its popup.
bool carriesCommand(int id) { return id != 0 && id != -1; }

QMenu* popupOf(const QAction* button) { return button ? button->menu<QMenu*>() : nullptr; }

constexpr int kMaxMenuText = 1024;

}  // namespace

bool VoteMenuText(const QString& text, int depth)
{
    for (MenuBtnInfo& r : voteTable()) {
        if (r.depth == depth && r.text == text) {
            ++r.votes;
            return true;
        }
    }
    return false;
}

QString TakeWinningMenuText(int depth)
{
    const MenuBtnInfo* winner = nullptr;
    for (MenuBtnInfo& r : voteTable()) {
        if (r.depth != depth) continue;
        if (!winner || r.votes > winner->votes) winner = &r;
    }
    const QString text = winner ? winner->text : QString();
    // Used records stay in the table but match no more, as real depths start at 0, so the next
    // popup at this depth counts from nothing.
    for (MenuBtnInfo& r : voteTable())
        if (r.depth == depth) r.depth = -1;
    return text;
}

void ClearMenuVotes() { voteTable().clear(); }

bool RetranslateMenuButton(QAction* button, const std::vector<MenuItem>& reference, int depth)
{
    if (!button) return false;
    const int id = CommandRouter::commandId(button);
    if (carriesCommand(id)) {
        for (const MenuItem& ref : reference) {
            if (ref.separator) continue;
            if (!ref.popup && ref.id == id) {
                button->setText(ref.text);
                return true;
            }
            if (!ref.children.empty() && RetranslateMenuButton(button, ref.children, depth)) {
                // The vote is cast while the recursion unwinds: a command two reference popups
                // deep votes for the inner caption first, then for the outer, and with no other
                // votes the inner one wins the tie.
                castVote(ref.text, depth);
                return true;
            }
        }
    }
    bool found = false;
    if (QMenu* popup = popupOf(button)) {
        // The items are copied first: a text change must not disturb the walk.
        const QList<QAction*> items = popup->actions();
        for (QAction* item : items)
            if (RetranslateMenuButton(item, reference, depth + 1)) found = true;
    }
    if (!found) return false;
    // Three found items, two under Edit and one under View, give this button the caption Edit. A
    // command at the top level of the reference casts no vote, and without votes the old caption
    // stays.
    const QString winner = TakeWinningMenuText(depth + 1);
    if (!winner.isEmpty()) button->setText(winner);
    return true;
}

bool RetranslateMenuBar(const kv::framework::MenuResource* menu, QMenuBar* bar, const std::vector<MenuItem>* firstLoaded)
{
    if (!bar) return true;
    std::vector<MenuItem> own;
    const std::vector<MenuItem>* reference = nullptr;
    if (menu) {
        reference = &menu->items;
    } else if (firstLoaded) {
        reference = firstLoaded;
    } else {
        reference = &own;
    }
    const QList<QAction*> buttons = bar->actions();
    for (QAction* b : buttons) {
        // Votes cast at depth 0 are taken by no popup, so without this they would pile up from
        // button to button.
        ClearMenuVotes();
        RetranslateMenuButton(b, *reference, 0);
    }
    ClearMenuVotes();
    return true;
}

bool ApplyMenuTextsToButtons(const kv::framework::MenuResource& menu, const QList<QToolBar*>& toolbars,
                             bool paletteOff)
{
    if (menu.items.empty() || !menu.items.front().popup) return true;
    const std::vector<MenuItem>& popup = menu.items.front().children;
    for (const MenuItem& item : popup) {
        if (item.id == 0 || item.separator || item.popup) continue;
        const QString text = item.text.left(kMaxMenuText);
        // An empty reference text must not wipe the caption of a button.
        if (text.isEmpty()) continue;
        for (QToolBar* bar : toolbars) {
            if (!bar) continue;
            const QList<QAction*> buttons = bar->actions();
            for (QAction* button : buttons) {
                if (CommandRouter::commandId(button) != item.id) continue;
                button->setText(text);
                QMenu* sub = popupOf(button);
                if (!sub) continue;
                if (paletteOff) {
                    button->setProperty(kMenuButtonPaletteProperty, false);
                    // Setting an invalid QVariant removes a dynamic property, which here means the
                    // default number of rows.
                    button->setProperty(kMenuButtonPaletteRowsProperty, QVariant());
                }
                const QList<QAction*> subItems = sub->actions();
                for (QAction* subItem : subItems) {
                    const int subId = CommandRouter::commandId(subItem);
                    if (subId == 0) continue;
                    for (const MenuItem& candidate : popup) {
                        if (candidate.separator || candidate.popup || candidate.id != subId) continue;
                        if (!candidate.text.isEmpty()) subItem->setText(candidate.text.left(kMaxMenuText));
                        break;
                    }
                }
            }
        }
    }
    return true;
}
