/*
 * Supplies the bodies of a server library's entry points: handing out class objects, telling
 * whether it may be unloaded, and adding or removing its per-user registration. registerClass
 * stores the path that modulePath finds, and unregisterClass deletes the tree under the same class
 * key. Functions that can meet an exception turn it into an HRESULT, since none may leave a
 * noexcept function.
 */
#include "platform/com/ServerExports.h"

#include <dlfcn.h>

#include "platform/com/ErrorInfo.h"
#include "platform/com/Module.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"

namespace kv::com::server {

HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept
{
    try {
        return ClassRegistry::instance().getClassObject(clsid, riid, ppv);
    } catch (...) {
        return resultOfCaughtError();
    }
}

HRESULT canUnloadNow() noexcept { return Module::canUnloadNow() ? S_OK : S_FALSE; }

std::string modulePath()
{
    Dl_info info{};
    // dladdr names the binary that contains the given address. Passing this function's own address
    // therefore yields the library it is linked into, not the program that loaded it.
    if (::dladdr(reinterpret_cast<const void*>(&modulePath), &info) && info.dli_fname) return info.dli_fname;
    return {};
}

namespace {
const char* const kUserClasses = kv::registry::keys::kUserClassIds;
}

HRESULT registerClass(const CLSID& clsid, const std::string& description, const std::vector<CATID>& categories) noexcept
{
    using kv::registry::HKEY_CURRENT_USER;
    using kv::registry::Key;
    try {
        const std::string path = modulePath();
        // Only an absolute path is ever looked up: the program searches no folders for libraries.
        if (path.empty() || path.front() != '/') return E_FAIL;
        const std::string key = std::string(kUserClasses) + "\\" + toString(clsid);
        // The class key comes first, then its subkeys. A failure part way returns E_FAIL and
        // leaves the keys written so far; unregisterClass removes them with the whole tree.
        Key cls = Key::create(HKEY_CURRENT_USER, key);
        if (!cls || !cls.setString("", description)) return E_FAIL;
        if (!Key::create(HKEY_CURRENT_USER, key + "\\InprocServer32").setString("", path)) return E_FAIL;
        for (const CATID& catid : categories)
            if (!Key::create(HKEY_CURRENT_USER, key + "\\Implemented Categories\\" + toString(catid))) return E_FAIL;
        // Success is reported only once the changes have been flushed.
        return kv::registry::flushAll() ? S_OK : E_FAIL;
    } catch (...) {
        return resultOfCaughtError();
    }
}

HRESULT unregisterClass(const CLSID& clsid) noexcept
{
    using kv::registry::HKEY_CURRENT_USER;
    using kv::registry::Key;
    try {
        // A class that is not there is already unregistered.
        if (Key classes = Key::open(HKEY_CURRENT_USER, kUserClasses, kv::registry::KEY_ALL_ACCESS))
            classes.deleteTree(toString(clsid));
        // Flushed even when there was nothing to delete, so a failed flush gives E_FAIL in that
        // case too.
        return kv::registry::flushAll() ? S_OK : E_FAIL;
    } catch (...) {
        return resultOfCaughtError();
    }
}

}  // namespace kv::com::server
