/*
 * Parses the resource script built into the program once, at construction, and answers each menu
 * request from the translated menus first and the parsed ones second.
 */
#include "app/ProgramResources.h"

#include <QDebug>
#include <functional>

#include "common/strings/LocalizedStrings.h"

namespace {

const char* const kUiScript =
#include "resources/ui/UiScript.inc"
    ;

}  // namespace

ProgramResources::ProgramResources()
{
    QString error;
    if (!own_.load(QByteArray(kUiScript), &error)) qWarning() << "resource script:" << error;
}

kv::framework::MenuResource ProgramResources::menu(int menuId) const
{
    if (auto desc = LoadLocalizedMenu(uint32_t(menuId))) {
        // A std::function because the conversion calls itself for the items of each submenu; an
        // item counts as a popup when it has any.
        std::function<void(const std::vector<kv::localize::MenuItemDescription>&, std::vector<kv::framework::MenuItem>&)>
            convert = [&](const auto& in, auto& out) {
                for (const auto& d : in) {
                    kv::framework::MenuItem m;
                    m.id = int(d.commandId);
                    m.text = QString::fromStdString(d.text);
                    m.separator = d.separator;
                    m.popup = !d.items.empty();
                    convert(d.items, m.children);
                    out.push_back(std::move(m));
                }
            };
        kv::framework::MenuResource r;
        r.id = menuId;
        convert(desc->items, r.items);
        // A translated menu without items counts as missing, so the program's own is used.
        if (!r.items.empty()) return r;
    }
    const kv::framework::MenuResource* own = own_.menu(menuId);
    return own ? *own : kv::framework::MenuResource{};
}
