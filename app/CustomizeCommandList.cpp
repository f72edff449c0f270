/*
 * Turns the main menu into the command lists of the Customize dialog. Each top-level pop-up is
 * walked depth first into a category of its own, and its commands are merged into a list that is
 * appended last.
 */
#include "app/CustomizeCommandList.h"

#include <algorithm>
#include <functional>

#include "platform/framework/UiResources.h"

std::vector<CommandCategory> CommandCategoriesOf(const kv::framework::MenuResource& menu)
{
    std::vector<CommandCategory> categories;
    CommandCategory all{QStringLiteral("All Commands"), {}};
    // A std::function, since the lambda must call itself by name for nested pop-ups.
    const std::function<void(const std::vector<kv::framework::MenuItem>&, std::vector<int>&)> collect =
        [&](const std::vector<kv::framework::MenuItem>& items, std::vector<int>& out) {
            for (const auto& item : items) {
                if (item.popup) collect(item.children, out);
                else if (!item.separator && item.id > 0 && std::find(out.begin(), out.end(), item.id) == out.end())
                    out.push_back(item.id);
            }
        };
    for (const auto& top : menu.items) {
        if (!top.popup) continue;
        CommandCategory c{QString(top.text).remove(QLatin1Char('&')), {}};
        collect(top.children, c.commands);
        // A command found in two menus stays in both categories but enters this list once, at its
        // first place.
        for (int id : c.commands)
            if (std::find(all.commands.begin(), all.commands.end(), id) == all.commands.end()) all.commands.push_back(id);
        categories.push_back(std::move(c));
    }
    categories.push_back(std::move(all));
    return categories;
}
