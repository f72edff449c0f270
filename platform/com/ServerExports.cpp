#include "platform/com/ServerExports.h"

#include <dlfcn.h>

#include "platform/com/ErrorInfo.h"
#include "platform/com/Module.h"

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
    if (::dladdr(reinterpret_cast<const void*>(&modulePath), &info) && info.dli_fname) return info.dli_fname;
    return {};
}

}  // namespace kv::com::server
