#pragma once
// Extension commands on menu buttons. The frame hands out command ids from
// 11256 on to the commands of extensions and routes them by this list; a
// menu button is filled with one item per command of an extension's command
// bar, nested command bars as sub-menus.
#include <QIcon>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/control/ICommands.h"
#include "platform/com/ComPtr.h"

class QMenu;
namespace kv::framework {
class CommandRouter;
}

class ExtensionCommandList {
public:
    static constexpr int kFirstId = 11256;
    static constexpr int kLastId = 12999;

    // Keeps the command (one reference) under the next free id; 0 when the
    // range is used up (the command is then not kept).
    int add(kv::com::ComPtr<IKvCommand> command);
    // The command of an id, or empty.
    kv::com::ComPtr<IKvCommand> command(int id) const;
    int nextId() const { return nextId_; }
    size_t size() const { return commands_.size(); }
    // Releases every command and starts the ids again at 11256 (document reset).
    void clear();
    // Releases every command; the ids go on counting where they were.
    void forgetCommands();

private:
    std::vector<kv::com::ComPtr<IKvCommand>> commands_;
    std::unordered_map<int, size_t> indexOfId_;
    int nextId_ = kFirstId;
};

// The picture of a command in the bar's image list; a null icon means none.
using ExtensionIconSource = std::function<QIcon(IKvCommand&)>;

// Appends one item per command of the bar to the popup of a menu button:
// a separator for an empty item, a sub-menu for a nested command bar, else an
// action of the command's new id (routed by the router). Items that support
// IToolbarItem are attached to the hook when one is given. A failed call of a
// command or bar raises its COM error.
void FillExtensionMenuButton(ICommandBar* bar, QMenu* menuButton, IUnknown* hook, ExtensionCommandList& commands,
                             kv::framework::CommandRouter& router, const ExtensionIconSource& icons = {});
