#include "app/BarButtons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/ExtToolbarButtons.h"
#include "app/MenuRetranslation.h"
#include "platform/com/Guid.h"
#include "platform/framework/CommandRouter.h"
#include "platform/storage/Archive.h"

using kv::framework::CommandRouter;
using kv::storage::Archive;
using kv::storage::ArchiveError;

namespace {

// "KvBarButtons" and a layout version lead the payload, so bytes of another
// kind are refused before anything is read from them.
const QString kMagic = QStringLiteral("KvBarButtons");
constexpr uint16_t kVersion = 1;

enum Kind : uint8_t { Separator = 0,
                      Command = 1,
                      Menu = 2,
                      ExtensionMenu = 3 };
enum Flags : uint8_t { Palette = 1 };

struct Entry {
    Kind kind = Separator;
    int32_t id = 0;
    uint8_t flags = 0;
    QString text;
    QString extensionClass;
    std::vector<Entry> children;
};

void writeEntries(Archive& ar, const QList<QAction*>& actions);

const CExtToolBarMenuButton* extensionMenu(const QAction* a) { return qobject_cast<const CExtToolBarMenuButton*>(a); }
// The class of an extension menu in registry form, empty for any other button.
QString extensionClass(const QAction* a)
{
    const CExtToolBarMenuButton* menu = extensionMenu(a);
    return menu ? QString::fromStdString(kv::com::toString(menu->classId())).toUpper() : QString();
}

void writeEntry(Archive& ar, const QAction* a)
{
    const QString cls = extensionClass(a);
    Kind kind = a->isSeparator() ? Separator : !cls.isEmpty() ? ExtensionMenu : a->menu() ? Menu : Command;
    ar << uint8_t(kind) << int32_t(CommandRouter::commandId(a));
    ar << uint8_t(a->property(kMenuButtonPaletteProperty).toBool() ? Palette : 0);
    ar << a->text();
    if (kind == ExtensionMenu) ar << cls;
    // An extension's items get new ids at every load: its menu keeps only its place.
    if (kind == Menu) writeEntries(ar, a->menu()->actions());
}

void writeEntries(Archive& ar, const QList<QAction*>& actions)
{
    QList<const QAction*> kept;
    for (const QAction* a : actions)
        // Items without a command (lists that update handlers fill) are made again by them.
        if (a->isSeparator() || a->menu() || CommandRouter::commandId(a) != 0 || extensionMenu(a))
            kept << a;
    ar.writeCount(uint64_t(kept.size()));
    for (const QAction* a : kept) writeEntry(ar, a);
}

std::vector<Entry> readEntries(Archive& ar, int depth)
{
    if (depth > kMaxBarMenuDepth)
        throw ArchiveError(ArchiveError::genericException, "Saved bar buttons nest menus too deeply");
    const uint64_t count = ar.readCount();
    std::vector<Entry> out;
    // Every entry takes at least 7 bytes: a count beyond what is left is caught by readCount.
    out.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        Entry e;
        uint8_t kind = 0;
        ar >> kind >> e.id >> e.flags >> e.text;
        if (kind > ExtensionMenu)
            throw ArchiveError(ArchiveError::genericException, "Saved bar buttons hold an unknown kind of button");
        e.kind = Kind(kind);
        if (e.kind == ExtensionMenu) ar >> e.extensionClass;
        if (e.kind == Menu) e.children = readEntries(ar, depth + 1);
        out.push_back(std::move(e));
    }
    return out;
}

// Fills a menu from entries; extension menus nested in menus are left out.
void fillMenu(QMenu* menu, const std::vector<Entry>& entries, CommandRouter& router)
{
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Separator: menu->addSeparator(); break;
        case Command:
            if (e.id > 0) menu->addAction(router.action(e.id));
            break;
        case Menu: {
            QMenu* sub = menu->addMenu(e.text);
            fillMenu(sub, e.children, router);
            break;
        }
        case ExtensionMenu: break;
        }
    }
}

}  // namespace

QByteArray WriteBarButtons(const QWidget* bar)
{
    Archive ar;
    ar << kMagic << kVersion;
    writeEntries(ar, bar ? bar->actions() : QList<QAction*>());
    return ar.buffer();
}

void ReadBarButtons(QWidget* bar, const QByteArray& bytes, CommandRouter& router)
{
    if (!bar) return;
    Archive ar(bytes);
    QString magic;
    uint16_t version = 0;
    ar >> magic >> version;
    if (magic != kMagic || version != kVersion)
        throw ArchiveError(ArchiveError::badSchema, "Saved bar buttons are not of a layout this program reads");
    const std::vector<Entry> entries = readEntries(ar, 0);

    // The bar's own buttons by command id and its extension menus by class, to be reused.
    const QList<QAction*> old = bar->actions();
    std::multimap<int, QAction*> byId;
    std::multimap<QString, QAction*> byClass;
    for (QAction* a : old) {
        const QString cls = extensionClass(a);
        if (!cls.isEmpty())
            byClass.emplace(cls, a);
        else if (!a->isSeparator() && !a->menu() && CommandRouter::commandId(a) > 0)
            byId.emplace(CommandRouter::commandId(a), a);
    }
    auto* menuBar = qobject_cast<QMenuBar*>(bar);
    auto* toolBar = qobject_cast<QToolBar*>(bar);
    for (QAction* a : old) bar->removeAction(a);
    std::vector<QAction*> reused;
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Separator:
            if (toolBar) toolBar->addSeparator();
            else if (menuBar) menuBar->addSeparator();
            break;
        case Command: {
            if (e.id <= 0) break;
            QAction* a = nullptr;
            if (auto it = byId.find(e.id); it != byId.end()) {
                a = it->second;
                byId.erase(it);
                reused.push_back(a);
            } else {
                a = router.action(e.id);
            }
            bar->addAction(a);
            break;
        }
        case Menu: {
            auto* menu = new QMenu(e.text, bar);
            fillMenu(menu, e.children, router);
            router.attachMenu(menu);
            QAction* a = menu->menuAction();
            if (e.id != 0) CommandRouter::setCommandId(a, e.id);
            if (e.flags & Palette) a->setProperty(kMenuButtonPaletteProperty, true);
            bar->addAction(a);
            break;
        }
        case ExtensionMenu: {
            // The extension's menu of that class when the bar has it, else a
            // placeholder holding the place until the extension's menus are laid out.
            QAction* a = nullptr;
            if (auto it = byClass.find(e.extensionClass.toUpper()); it != byClass.end()) {
                a = it->second;
                byClass.erase(it);
                reused.push_back(a);
            } else if (const auto id = kv::com::parseGuid(e.extensionClass.toStdString())) {
                auto* stored = new CExtToolBarMenuButton(QIcon(), 0, e.text, bar);
                stored->setClassId(*id);
                a = stored;
            } else {
                break;
            }
            bar->addAction(a);
            break;
        }
        }
    }
    // Menus the bar made for itself and no longer shows go with their items.
    for (QAction* a : old) {
        if (std::find(reused.begin(), reused.end(), a) != reused.end()) continue;
        // A copy of an extension's menu that the bar owns goes; the
        // extension's own menu belongs to the frame's list.
        if (extensionMenu(a)) {
            if (a->parent() == bar) a->deleteLater();
            continue;
        }
        if (QMenu* m = a->menu(); m && m->parent() == bar) m->deleteLater();
    }
}
