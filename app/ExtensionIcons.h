#pragma once
// Pictures that extension commands supply themselves (IIconProvider), fitted
// to the toolbar icon size.
#include <QIcon>
#include <QImage>
#include <QToolBar>
#include <functional>

#include "engine/control/ICommands.h"
#include "engine/control/IIconProvider.h"
#include "platform/com/ComPtr.h"

class CExtToolBarMenuButton;
namespace kv::framework {
class CommandRouter;
}

// The provider's icon for size S: S, else up to two larger sizes of the size
// table ascending, else up to three smaller ones descending; null when none
// of these is given. The provider is let go of in every case.
QImage GetProviderIcon(kv::com::ComPtr<IIconProvider> provider, int size);
// The picture of an extension command at a size; none when it supplies none.
QIcon ExtensionCommandIcon(IKvCommand* command, int size);
// Gives a menu button and every item of its popup (sub-menus too) the
// pictures their commands supply at the size. `commandOf` finds the command
// of an item's id.
void ApplyMenuButtonIcons(CExtToolBarMenuButton* button, int size,
                          const std::function<IKvCommand*(int)>& commandOf);
// The same for the buttons of an extension toolbar, whose sizes are then
// locked to the icon size (unless only the pictures change).
void ApplyExtensionToolBarIcons(QToolBar* toolbar, int size, bool resize,
                                const std::function<IKvCommand*(int)>& commandOf);
