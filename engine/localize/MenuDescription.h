#pragma once
// A menu as a translation object hands it out: the translated texts of one menu
// resource, item by item. The frame turns it into its own menu widgets.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::localize {

struct MenuItemDescription {
    uint32_t commandId = 0;  // 0 for separators and sub-menus
    std::string text;        // UTF-8, "&" marks the mnemonic
    bool separator = false;
    std::vector<MenuItemDescription> items;  // a sub-menu when not empty
};

struct MenuDescription {
    uint32_t menuId = 0;
    std::vector<MenuItemDescription> items;
};

}  // namespace kv::localize
