/*
 * Reads menus, toolbars and accelerator tables from XML into maps keyed by resource id, and builds
 * Qt menus, toolbars and shortcuts from them. The builders take their actions from the
 * CommandRouter by command id, so the router is the link between a resource entry and the command
 * it runs. Loading again adds to what is held: a menu or toolbar with a known id is replaced,
 * while accelerator keys are appended to their table.
 */
#include "platform/framework/UiResources.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <pugixml.hpp>

#include "platform/framework/CommandRouter.h"

namespace kv::framework {

namespace {

QString textOf(const pugi::xml_node& n)
{
    return QString::fromUtf8(n.attribute("text").as_string());
}

// Recurses into popups, so the item tree mirrors the nesting of the XML. Other elements are
// skipped, and a missing id reads as 0.
void readItems(const pugi::xml_node& parent, std::vector<MenuItem>& out)
{
    for (pugi::xml_node c : parent.children()) {
        const std::string_view name = c.name();
        MenuItem item;
        if (name == "Separator") {
            item.separator = true;
        } else if (name == "Popup") {
            item.popup = true;
            item.text = textOf(c);
            readItems(c, item.children);
        } else if (name == "Item") {
            item.id = c.attribute("id").as_int();
            item.text = textOf(c);
        } else {
            continue;
        }
        out.push_back(std::move(item));
    }
}

// Searches depth first in menu order. Popups and separators are passed over as matches because
// their id stays 0, but a popup's children are searched. The result points into items and is good
// only while that vector is unchanged.
const MenuItem* findItem(const std::vector<MenuItem>& items, int id)
{
    for (const MenuItem& i : items) {
        if (!i.popup && !i.separator && i.id == id) return &i;
        if (const MenuItem* f = findItem(i.children, id)) return f;
    }
    return nullptr;
}

}  // namespace

bool UiResources::load(const QByteArray& xml, QString* error)
{
    // Both checks return before a map is touched, so a failed load leaves the earlier resources
    // whole.
    pugi::xml_document doc;
    const auto res = doc.load_buffer(xml.constData(), size_t(xml.size()));
    if (!res) {
        if (error) *error = QString::fromUtf8(res.description());
        return false;
    }
    const pugi::xml_node root = doc.child("Resources");
    if (!root) {
        if (error) *error = QStringLiteral("no Resources element");
        return false;
    }
    for (pugi::xml_node m : root.children("Menu")) {
        MenuResource r;
        r.id = m.attribute("id").as_int();
        readItems(m, r.items);
        // The key is read from r before the assignment moves its contents out.
        menus_[r.id] = std::move(r);
    }
    for (pugi::xml_node t : root.children("Toolbar")) {
        ToolbarResource r;
        r.id = t.attribute("id").as_int();
        for (pugi::xml_node b : t.children()) {
            if (std::string_view(b.name()) == "Button") {
                // A button such as id 57600 with the name "New" adds 57600 to the bar and files
                // "New" under 57600. Names are shared by all toolbars, so the last one read for a
                // command stays.
                r.buttons.push_back(b.attribute("id").as_int());
                if (b.attribute("name")) buttonNames_[r.buttons.back()] = QString::fromUtf8(b.attribute("name").as_string());
            } else if (std::string_view(b.name()) == "Separator")
                r.buttons.push_back(0);
        }
        toolbars_[r.id] = std::move(r);
    }
    for (pugi::xml_node a : root.children("Accelerators")) {
        // Taken by reference, so a second table with the same id adds its keys to the first.
        auto& table = accels_[a.attribute("id").as_int()];
        for (pugi::xml_node k : a.children("Key")) {
            // Portable text reads key names the same way whatever the user's language; a missing
            // key attribute gives an empty sequence and is skipped.
            QKeySequence seq(QString::fromUtf8(k.attribute("key").as_string()), QKeySequence::PortableText);
            if (seq.isEmpty()) continue;
            table.push_back({seq, k.attribute("id").as_int()});
        }
    }
    return true;
}

const MenuResource* UiResources::menu(int id) const
{
    auto it = menus_.find(id);
    return it == menus_.end() ? nullptr : &it->second;
}

const ToolbarResource* UiResources::toolbar(int id) const
{
    auto it = toolbars_.find(id);
    return it == toolbars_.end() ? nullptr : &it->second;
}

std::vector<Accelerator> UiResources::accelerators(int id) const
{
    auto it = accels_.find(id);
    return it == accels_.end() ? std::vector<Accelerator>{} : it->second;
}

std::optional<QString> UiResources::menuTextOf(int commandId) const
{
    // The map runs by ascending id, so when several menus hold the command, the menu with the
    // lowest id gives the text.
    for (const auto& [id, m] : menus_) {
        if (const MenuItem* i = findItem(m.items, commandId)) return i->text;
    }
    return std::nullopt;
}

std::optional<QString> UiResources::buttonNameOf(int commandId) const
{
    auto it = buttonNames_.find(commandId);
    return it == buttonNames_.end() ? std::nullopt : std::optional<QString>(it->second);
}

// Fills the menu recursively and attaches the sub-menus to the router, but not the menu handed in:
// that is left to the caller, as buildMenuBar does for its popups.
void buildMenu(QMenu* menu, const std::vector<MenuItem>& items, CommandRouter& router)
{
    for (const MenuItem& i : items) {
        if (i.separator) {
            menu->addSeparator();
        } else if (i.popup) {
            QMenu* sub = menu->addMenu(i.text);
            buildMenu(sub, i.children, router);
            router.attachMenu(sub);
        } else {
            QAction* a = router.action(i.id);
            // The text goes onto the router's own action, so it also shows wherever else that
            // action is used.
            a->setText(i.text);
            menu->addAction(a);
        }
    }
}

// Differs from buildMenu in that separators at the top level are left out.
void buildMenuBar(QMenuBar* bar, const MenuResource& res, CommandRouter& router)
{
    for (const MenuItem& i : res.items) {
        if (i.popup) {
            QMenu* sub = bar->addMenu(i.text);
            buildMenu(sub, i.children, router);
            router.attachMenu(sub);
        } else if (!i.separator) {
            QAction* a = router.action(i.id);
            a->setText(i.text);
            bar->addAction(a);
        }
    }
}

void buildToolBar(QToolBar* bar, const ToolbarResource& res, CommandRouter& router)
{
    // Sets no text here: a button shows whatever its action already carries.
    for (int id : res.buttons) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(router.action(id));
    }
}

void applyAccelerators(const std::vector<Accelerator>& table, CommandRouter& router)
{
    // Keys are gathered by command first because setShortcuts replaces an action's whole list:
    // with Ctrl+N and F2 both for command 57600, setting them one by one would leave only F2.
    std::map<int, QList<QKeySequence>> keys;
    for (const Accelerator& a : table) keys[a.command].append(a.key);
    for (auto& [id, list] : keys) {
        QAction* a = router.action(id);
        a->setShortcuts(list);
        a->setShortcutContext(Qt::WindowShortcut);
    }
}

}  // namespace kv::framework
