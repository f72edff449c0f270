#pragma once
// Menus, toolbars and accelerator tables addressed by resource id, read from
// the program's resource script (XML):
//   <Resources>
//     <Menu id="127"><Popup text="&amp;File"><Item id="57600" text="&amp;New"/><Separator/></Popup></Menu>
//     <Toolbar id="127"><Button id="57600" name="New"/><Separator/></Toolbar>
//     <Accelerators id="127"><Key key="Ctrl+N" id="57600"/></Accelerators>
//   </Resources>
#include <QKeySequence>
#include <QString>
#include <map>
#include <optional>
#include <vector>

class QMenu;
class QMenuBar;
class QToolBar;

namespace kv::framework {

class CommandRouter;

struct MenuItem {
    int id = 0;  // 0 for separators and popups
    QString text;
    bool separator = false;
    bool popup = false;
    std::vector<MenuItem> children;
};

struct MenuResource {
    int id = 0;
    std::vector<MenuItem> items;
};

struct ToolbarResource {
    int id = 0;
    std::vector<int> buttons;  // 0 = separator
};

struct Accelerator {
    QKeySequence key;
    int command = 0;
};

class UiResources {
public:
    // Parses a resource script; on a broken script returns false and keeps
    // what was read before, with the reason in error.
    bool load(const QByteArray& xml, QString* error = nullptr);

    const MenuResource* menu(int id) const;
    const ToolbarResource* toolbar(int id) const;
    std::vector<Accelerator> accelerators(int id) const;
    // The text of a command in any menu (first found), for actions that only
    // appear on toolbars.
    std::optional<QString> menuTextOf(int commandId) const;
    // The name a toolbar resource gives a button, for commands without menu text.
    std::optional<QString> buttonNameOf(int commandId) const;

    void setMenu(MenuResource m) { menus_[m.id] = std::move(m); }

private:
    std::map<int, MenuResource> menus_;
    std::map<int, ToolbarResource> toolbars_;
    std::map<int, std::vector<Accelerator>> accels_;
    std::map<int, QString> buttonNames_;
};

// Fills a menu from items: one router action per command id, sub-menus for popups.
void buildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandRouter& router);
void buildMenuBar(QMenuBar* bar, const MenuResource& res, CommandRouter& router);
void buildToolBar(QToolBar* bar, const ToolbarResource& res, CommandRouter& router);
// Gives each command action its key; actions keep their other keys.
void applyAccelerators(const std::vector<Accelerator>& table, CommandRouter& router);

}  // namespace kv::framework
