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
#include "app/UserCommands.h"
#include "app/UserControls.h"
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
// Version 2 added the user controls; version 1 payloads still read (their
// user buttons come back as buttons).
constexpr uint16_t kVersion = 2;

enum Kind : uint8_t { Separator = 0,
                      Command = 1,
                      Menu = 2,
                      ExtensionMenu = 3,
                      UserControl = 4 };
enum Flags : uint8_t { Palette = 1 };

struct Entry {
    Kind kind = Separator;
    int32_t id = 0;
    uint8_t flags = 0;
    QString text;
    QString extensionClass;
    UserControlKind userKind = UserControlKind::Button;
    std::vector<Entry> children;
};

bool isUserCommandId(int id) { return id >= kFirstUserCommandId && id <= kLastUserCommandId; }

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
    const int user = UserControlKindOf(a);
    Kind kind = a->isSeparator() ? Separator
                : !cls.isEmpty() ? ExtensionMenu
                : a->menu()      ? Menu
                : user >= 0      ? UserControl
                                 : Command;
    ar << uint8_t(kind) << int32_t(CommandRouter::commandId(a));
    ar << uint8_t(a->property(kMenuButtonPaletteProperty).toBool() ? Palette : 0);
    ar << a->text();
    if (kind == ExtensionMenu) ar << cls;
    if (kind == UserControl) ar << uint8_t(user);
    // An extension's items get new ids at every load: its menu keeps only its place.
    if (kind == Menu) writeEntries(ar, a->menu()->actions());
}

void writeEntries(Archive& ar, const QList<QAction*>& actions)
{
    QList<const QAction*> kept;
    for (const QAction* a : actions)
        // Items without a command, and the later entries of a list, are made
        // again by the update handlers that fill them (the list's first item stays).
        if ((a->isSeparator() || a->menu() || CommandRouter::commandId(a) != 0 || extensionMenu(a)) &&
            !CommandRouter::isMenuListEntry(a))
            kept << a;
    ar.writeCount(uint64_t(kept.size()));
    for (const QAction* a : kept) writeEntry(ar, a);
}

// `highestUserId` gathers the highest user command id read, for the caller
// to raise LastUserCommandId once everything read.
std::vector<Entry> readEntries(Archive& ar, uint16_t version, int depth, int& highestUserId)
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
        if (kind > (version >= 2 ? UserControl : ExtensionMenu))
            throw ArchiveError(ArchiveError::genericException, "Saved bar buttons hold an unknown kind of button");
        e.kind = Kind(kind);
        if (e.kind == ExtensionMenu) ar >> e.extensionClass;
        if (e.kind == UserControl) {
            uint8_t user = 0;
            ar >> user;
            if (user > uint8_t(UserControlKind::Combo) || !isUserCommandId(e.id))
                throw ArchiveError(ArchiveError::genericException, "Saved bar buttons hold a user control of an unknown kind");
            e.userKind = UserControlKind(user);
        } else if (e.kind == Command && isUserCommandId(e.id)) {
            // Before version 2 a user button was stored as a plain command.
            e.kind = UserControl;
        }
        if (isUserCommandId(e.id)) highestUserId = std::max(highestUserId, int(e.id));
        if (e.kind == Menu) e.children = readEntries(ar, version, depth + 1, highestUserId);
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
            // Updated as it opens, as every menu is (its lists are filled then).
            QMenu* sub = menu->addMenu(e.text);
            fillMenu(sub, e.children, router);
            router.attachMenu(sub);
            break;
        }
        case UserControl:
            // Edit and combo boxes never sit in menus.
            if (e.userKind == UserControlKind::Button || e.userKind == UserControlKind::Tool)
                menu->addAction(MakeUserControl(e.userKind, e.id, e.text, router));
            break;
        case ExtensionMenu: break;
        }
    }
}

// The entries of a whole payload, after its magic and version.
std::vector<Entry> readPayload(Archive& ar, int& highestUserId)
{
    QString magic;
    uint16_t version = 0;
    ar >> magic >> version;
    if (magic != kMagic || version < 1 || version > kVersion)
        throw ArchiveError(ArchiveError::badSchema, "Saved bar buttons are not of a layout this program reads");
    return readEntries(ar, version, 0, highestUserId);
}

}  // namespace

void WriteBarButtons(Archive& ar, const QWidget* bar)
{
    ar << kMagic << kVersion;
    writeEntries(ar, bar ? bar->actions() : QList<QAction*>());
}

QByteArray WriteBarButtons(const QWidget* bar)
{
    Archive ar;
    WriteBarButtons(ar, bar);
    return ar.buffer();
}

void CheckBarButtons(const QByteArray& bytes)
{
    Archive ar(bytes);
    int highestUserId = 0;
    readPayload(ar, highestUserId);
}

void ReadBarButtons(QWidget* bar, const QByteArray& bytes, CommandRouter& router)
{
    Archive ar(bytes);
    ReadBarButtons(ar, bar, router);
    // Buttons read back open their menus of tools again.
    if (auto* own = dynamic_cast<MenuButtonBar*>(bar)) own->attachMenuButtons();
}

void ReadBarButtons(Archive& ar, QWidget* bar, CommandRouter& router)
{
    int highestUserId = 0;
    const std::vector<Entry> entries = readPayload(ar, highestUserId);
    if (!bar) return;
    // A new user control takes an id above every one a bar shows.
    RaiseLastUserCommandId(highestUserId);

    // The bar's own buttons by command id and its extension menus by class, to be reused.
    const QList<QAction*> old = bar->actions();
    std::multimap<int, QAction*> byId;
    std::multimap<int, QAction*> userById;
    std::multimap<QString, QAction*> byClass;
    for (QAction* a : old) {
        const QString cls = extensionClass(a);
        if (!cls.isEmpty())
            byClass.emplace(cls, a);
        else if (UserControlKindOf(a) >= 0)
            userById.emplace(CommandRouter::commandId(a), a);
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
            else if (menuBar)
                menuBar->addSeparator();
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
        case UserControl: {
            // The bar's own control of that id and kind (an edit box keeps its text), else a new one.
            QAction* a = nullptr;
            for (auto [it, end] = userById.equal_range(e.id); it != end; ++it)
                if (UserControlKindOf(it->second) == int(e.userKind)) {
                    a = it->second;
                    userById.erase(it);
                    reused.push_back(a);
                    break;
                }
            if (!a) a = MakeUserControl(e.userKind, e.id, e.text, router);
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
