#pragma once
// Context menus of the contents panes built from a menu resource: each item
// runs a command of the pane and is enabled as the pane says.
#include <functional>
#include <vector>

class QMenu;
class QObject;
namespace kv::framework {
struct MenuItem;
}

namespace kv::panes {

void AddCommandItems(QMenu* menu, const std::vector<kv::framework::MenuItem>& items, QObject* context,
                     const std::function<bool(int id)>& enabled, const std::function<void(int id)>& run);
// A sub-menu none of whose commands can run now is greyed, so that the user
// sees at once that there is nothing to choose in it. True when the menu
// holds a command that runs.
bool greySubMenusWithoutCommands(QMenu* menu);

}  // namespace kv::panes
