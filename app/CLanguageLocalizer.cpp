/*
 * Reads a translation file into tables keyed by numeric id and answers lookups from them. Load has
 * to succeed first; before that the tables are empty. Strings and menus are handed back to the
 * caller, while dialog texts are written straight into the widgets. An id without an entry is no
 * error: it gives an empty string, a null menu or an untouched dialog.
 */
#include "app/CLanguageLocalizer.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>
#include <pugixml.hpp>

#include "common/xml/XmlDocument.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"

namespace {

// Appends the entries in file order and calls itself for each Popup, so submenus nest in
// item.items. Unknown elements are skipped together with their children.
void readMenuItems(const pugi::xml_node& parent, std::vector<kv::localize::MenuItemDescription>& out)
{
    for (pugi::xml_node c : parent.children()) {
        const std::string_view name = c.name();
        kv::localize::MenuItemDescription item;
        if (name == "Separator") {
            item.separator = true;
        } else if (name == "Popup") {
            item.text = c.attribute("text").as_string();
            readMenuItems(c, item.items);
        } else if (name == "Item") {
            item.commandId = c.attribute("id").as_uint();
            item.text = c.attribute("text").as_string();
        } else {
            continue;
        }
        out.push_back(std::move(item));
    }
}

}  // namespace

std::string CLanguageLocalizer::GetString(uint32_t stringId)
{
    auto it = strings_.find(stringId);
    return it == strings_.end() ? std::string() : it->second;
}

void CLanguageLocalizer::Load(const std::string& path)
{
    // Through the XML support, which bounds the nesting that readMenuItems follows.
    auto doc = CreateXmlDocument();
    std::string error;
    if (!LoadXmlFile(doc, path, &error))
        throw kv::com::ComError(E_FAIL, ILocalizer::iid, "cannot read translation file " + error);
    const pugi::xml_node root = doc->child("Translation");
    if (!root) throw kv::com::ComError(E_FAIL, ILocalizer::iid, "not a translation file: " + path);
    // Cleared only after the file was read and its root found, so a failed load keeps the previous
    // translation and path_.
    strings_.clear();
    menus_.clear();
    dialogs_.clear();
    // For a repeated id the last text wins; a missing id attribute reads as 0.
    for (pugi::xml_node s : root.children("String")) strings_[s.attribute("id").as_uint()] = s.text().as_string();
    for (pugi::xml_node m : root.children("Menu")) {
        auto menu = std::make_shared<kv::localize::MenuDescription>();
        menu->menuId = m.attribute("id").as_uint();
        readMenuItems(m, menu->items);
        // The move empties menu only inside the assignment, after menuId was read for the key.
        menus_[menu->menuId] = std::move(menu);
    }
    for (pugi::xml_node d : root.children("Dialog")) {
        // A second Dialog with the same id adds to the first one's controls but replaces its
        // caption, even with an empty one.
        DialogTexts& t = dialogs_[d.attribute("id").as_uint()];
        t.caption = d.attribute("caption").as_string();
        for (pugi::xml_node c : d.children("Control")) t.controls[c.attribute("id").as_uint()] = c.attribute("text").as_string();
    }
    path_ = path;
}

void CLanguageLocalizer::TranslateDialog(QWidget* dialog, uint32_t dialogId)
{
    if (!dialog) throw kv::com::ComError(E_POINTER, ILocalizer::iid);
    auto it = dialogs_.find(dialogId);
    if (it == dialogs_.end()) return;
    if (!it->second.caption.empty()) dialog->setWindowTitle(QString::fromStdString(it->second.caption));
    for (const auto& [id, text] : it->second.controls) {
        QWidget* w = kv::framework::findControl(dialog, int(id));
        const QString t = QString::fromStdString(text);
        // When no control has the id, w is null, all casts give null and nothing is set.
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(t);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(t);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(t);
        else if (w)
            w->setWindowTitle(t);
    }
}

std::shared_ptr<const kv::localize::MenuDescription> CLanguageLocalizer::GetMenu(uint32_t menuId)
{
    auto it = menus_.find(menuId);
    // The caller shares ownership, so a menu it holds outlives a later Load.
    return it == menus_.end() ? nullptr : it->second;
}
