#pragma once
// Where the command bars of loaded extensions go. The application loads the
// extensions of each document and hands every command bar to the host, which
// makes it a menu or a toolbar of its window; the main frame is the host. The
// loading thus needs nothing of the frame but these three steps.
#include "engine/control/ICommands.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

class ExtensionBarHost {
public:
    virtual ~ExtensionBarHost() = default;
    // Forgets the commands of the previous load, so that none of them stays
    // reachable through its id once its extension was let go.
    virtual void ClearExtensionCommands() = 0;
    // The command bar of an extension class becomes a menu, or a toolbar,
    // under bar id `id`; its commands run with `hook` as their container.
    // 1 when the bar was made, else 0.
    virtual int AddExtensionMenu(int id, ICommandBar* bar, IUnknown* hook, const CLSID& classId) = 0;
    virtual int CreateExtensionToolBar(int id, ICommandBar* bar, IUnknown* hook, const CLSID& classId) = 0;
};
