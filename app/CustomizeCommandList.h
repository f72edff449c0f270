#pragma once
// The command categories of the Customize dialog: one per top-level pop-up of
// the main menu (its text without "&"), each with the commands of that pop-up
// and its sub-menus in menu order, then "All Commands".
#include <QString>
#include <vector>

namespace kv::framework {
struct MenuResource;
}

struct CommandCategory {
    QString name;
    std::vector<int> commands;
};

std::vector<CommandCategory> CommandCategoriesOf(const kv::framework::MenuResource& menu);
