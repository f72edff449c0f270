/*
 * Deletes saved bar state from the current user's registry, one key tree for each combination of
 * name and bar id.
 */
#include "app/BarRegistryKeys.h"

#include "platform/registry/SettingsKeys.h"
#include "platform/registry/Registry.h"
#include "resources/ids/Ids.h"

using namespace kv::registry;
using namespace kv::ids;

std::string WorkspaceSectionPrefix()
{
    return std::string(kv::registry::keys::kProfile) + "\\Workspace\\";
}

void DeleteBarRegistryKeys(const std::string& prefix, int barId)
{
    for (const char* fmt : {"BCGToolBar-", "BCGPControlBar-", "BCGPBaseControlBar-"}) {
        // The prefix must already end in a backslash, as the one from WorkspaceSectionPrefix does,
        // because none is added here.
        const std::string key = prefix + fmt + std::to_string(barId);
        RegDeleteTree(HKEY_CURRENT_USER, key.c_str());
    }
}

void DeleteToolbarRegistryKeys()
{
    const std::string prefix = WorkspaceSectionPrefix();
    RegDeleteTree(HKEY_CURRENT_USER, (prefix + "BCGToolbarParameters").c_str());
    // Both ends are included: 59432 to 59441 makes ten bars.
    for (int id = ID_USER_TOOLBAR_FIRST; id <= ID_USER_TOOLBAR_LAST; ++id) DeleteBarRegistryKeys(prefix, id);
}
