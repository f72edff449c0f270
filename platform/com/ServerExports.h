#pragma once
// For server libraries: the export macro and the usual bodies of the entry
// points. Each library links its own copy of this layer, so its ClassRegistry
// and Module count are its own. Link a server with -Wl,--exclude-libs,ALL so
// those copies stay private to it.
//
//   KV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** p)
//   { return kv::com::server::getClassObject(c, i, p); }
//   KV_COM_EXPORT HRESULT DllCanUnloadNow() { return kv::com::server::canUnloadNow(); }
#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"

#define KV_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace kv::com::server {

// The class object of a class this library registered; CLASS_E_CLASSNOTAVAILABLE otherwise.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv) noexcept;
// S_OK when no object of this library is alive and no lock is held, else S_FALSE.
HRESULT canUnloadNow() noexcept;
// The full path of the binary this code is linked into (the "%MODULE%" of
// registration scripts).
std::string modulePath();

// For DllRegisterServer: registers a class of this library for the current
// user under HKEY_CURRENT_USER\Software\Classes\CLSID\{clsid}: the description,
// "InprocServer32" naming this library by its absolute path, and one
// "Implemented Categories\{CATID}" key per category. E_FAIL when a key cannot
// be written or the library's path is unknown.
HRESULT registerClass(const CLSID& clsid, const std::string& description, const std::vector<CATID>& categories) noexcept;
// For DllUnregisterServer: removes what registerClass wrote (S_OK also when
// nothing was there).
HRESULT unregisterClass(const CLSID& clsid) noexcept;

}  // namespace kv::com::server
