#include "app/BarRegistryKeys.h"

#include "app/CKestrava3App.h"
#include "platform/registry/Registry.h"

using namespace kv::registry;

std::string WorkspaceSectionPrefix()
{
    return std::string(kProfileKey) + "\\Workspace\\";
}

void DeleteBarRegistryKeys(const std::string& prefix, int barId)
{
    for (const char* fmt : {"BCGToolBar-", "BCGPControlBar-", "BCGPBaseControlBar-"}) {
        const std::string key = prefix + fmt + std::to_string(barId);
        RegDeleteTree(HKEY_CURRENT_USER, key.c_str());
    }
}

void DeleteToolbarRegistryKeys()
{
    const std::string prefix = WorkspaceSectionPrefix();
    RegDeleteTree(HKEY_CURRENT_USER, (prefix + "BCGToolbarParameters").c_str());
    for (int id = 59432; id <= 59441; ++id) DeleteBarRegistryKeys(prefix, id);
}
