#pragma once
// Context menus of the contents panes built from a menu resource: each item
// runs a command of the pane and is enabled (and checked, when asked) as the
// pane says.
#include <functional>
#include <vector>

class QMenu;
class QObject;
class QString;
class QWidget;
namespace kv::framework {
struct MenuItem;
}

namespace kv::panes {

void AddCommandItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items, QObject* context,
                     const std::function<bool(int id)>& enabled, const std::function<void(int id)>& run,
                     const std::function<bool(int id)>& checked = {});
// A sub-menu none of whose commands can run now is greyed, so that the user
// sees at once that there is nothing to choose in it. True when the menu
// holds a command that runs.
bool greySubMenusWithoutCommands(QMenu* menu);
// The window's status bar tells what the item under the mouse does, as for
// the main menu: each command item of the menu and its sub-menus gets the
// text for its id, shown while it is hovered and cleared when the menu closes.
void ShowStatusTips(QMenu* menu, QWidget* window, const std::function<QString(int id)>& text);

}  // namespace kv::panes
