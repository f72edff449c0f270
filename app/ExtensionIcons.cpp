/*
 * Asks extension commands for their own pictures and puts them on toolbar buttons and menu items.
 * A toolbar or menu button is walked down to its items, sub-menus included; an item's id goes
 * through commandOf to its command, whose provider is asked for an icon near the wanted size. A
 * command that supplies none leaves the picture already shown.
 */
#include "app/ExtensionIcons.h"

#include <QMenu>
#include <QPixmap>
#include <array>

#include "app/ExtToolbarButtons.h"
#include "common/images/ToolbarImages.h"
#include "platform/framework/CommandRouter.h"

namespace {

constexpr std::array<int, 7> kSizeTable{16, 20, 24, 32, 40, 48, 64};

QIcon iconOfImage(const QImage& image, int size)
{
    if (image.isNull()) return {};
    // Premultiplied and fitted to the toolbar size as every toolbar picture is.
    return QIcon(QPixmap::fromImage(MakeToolbarBitmap(image, true, size, size)));
}

// Calls ApplyMenuButtonIcons for a nested menu button, which has a command of its own, and itself
// for a plain sub-menu, whose own picture stays untouched.
void applyToMenu(QMenu* menu, int size, const std::function<IKvCommand*(int)>& commandOf)
{
    for (QAction* item : menu->actions()) {
        if (auto* nested = qobject_cast<CExtToolBarMenuButton*>(item)) {
            ApplyMenuButtonIcons(nested, size, commandOf);
            continue;
        }
        if (item->menu()) {
            applyToMenu(item->menu(), size, commandOf);
            continue;
        }
        const int id = kv::framework::CommandRouter::commandId(item);
        if (id <= 0 || !commandOf) continue;
        const QIcon icon = ExtensionCommandIcon(commandOf(id), size);
        if (!icon.isNull()) item->setIcon(icon);
    }
}

}  // namespace

QImage GetProviderIcon(kv::com::ComPtr<IIconProvider> provider, int size)
{
    if (!provider) return {};
    QImage icon = provider->GetIcon(size);
    // For size 24 the calls are 24, 32, 40, 20, 16, stopping at the first icon that is not null.
    // Only sizes actually asked for count towards the two and three, so for 64 no larger one is
    // tried and 48, 40 and 32 follow.
    int larger = 0;
    for (auto it = kSizeTable.begin(); icon.isNull() && it != kSizeTable.end() && larger < 2; ++it)
        if (*it > size) {
            icon = provider->GetIcon(*it);
            ++larger;
        }
    int smaller = 0;
    for (auto it = kSizeTable.rbegin(); icon.isNull() && it != kSizeTable.rend() && smaller < 3; ++it)
        if (*it < size) {
            icon = provider->GetIcon(*it);
            ++smaller;
        }
    provider.reset();
    return icon;
}

QIcon ExtensionCommandIcon(IKvCommand* command, int size)
{
    if (!command) return {};
    auto provider = kv::com::ComPtr<IKvCommand>(command).query<IIconProvider>();
    if (!provider) return {};
    return iconOfImage(GetProviderIcon(std::move(provider), size), size);
}

void ApplyMenuButtonIcons(CExtToolBarMenuButton* button, int size, const std::function<IKvCommand*(int)>& commandOf)
{
    if (!button) return;
    const QIcon own = ExtensionCommandIcon(button->command(), size);
    if (!own.isNull()) {
        button->setIcon(own);
        if (button->popup()) button->popup()->setIcon(own);
    }
    if (button->popup()) applyToMenu(button->popup(), size, commandOf);
}

void ApplyExtensionToolBarIcons(QToolBar* toolbar, int size, bool resize,
                                const std::function<IKvCommand*(int)>& commandOf)
{
    if (!toolbar) return;
    for (QAction* a : toolbar->actions()) {
        if (auto* menuButton = qobject_cast<CExtToolBarMenuButton*>(a)) {
            ApplyMenuButtonIcons(menuButton, size, commandOf);
        } else if (auto* button = qobject_cast<CExtToolBarButton*>(a)) {
            const QIcon icon = ExtensionCommandIcon(button->command(), size);
            if (!icon.isNull()) button->setIcon(icon);
        }
    }
    // The pictures are fitted to the size either way; only the toolbar's icon size depends on
    // resize.
    if (resize) toolbar->setIconSize(QSize(size, size));
}
