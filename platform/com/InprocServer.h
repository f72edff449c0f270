#pragma once
// In-process servers: shared libraries that export the four (five) entry points
// below as extern "C". The program never links them; it loads one by path,
// asks it for class objects, and unloads it only when it says it can.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/ClassFactory.h"

using PFN_DllGetClassObject = HRESULT (*)(REFCLSID rclsid, REFIID riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();
// cmdLine is UTF-8 and may be null.
using PFN_DllInstall = HRESULT (*)(int32_t install, const char* cmdLine);

namespace kv::com {

class InprocServer {
public:
    // Loads the library at `path`, which must be absolute (no search-path
    // lookup). Raises ComError: CO_E_DLLNOTFOUND when it cannot be loaded,
    // CO_E_ERRORINDLL when it lacks DllGetClassObject or DllCanUnloadNow or
    // its file is cut short.
    // Libraries are loaded once: a second load of one path gives the same object.
    static std::shared_ptr<InprocServer> load(const std::string& path);
    // Calls of this program that a library takes in place of its own copy of
    // the layer that makes them (it links its own copies of the layers below
    // it): as each library loads, its optional export `exportName`, taking
    // one const void*, is handed `calls`. Libraries loaded before are not told.
    static void shareWithServers(const char* exportName, const void* calls);
    // The loaded server of `path`, or null.
    static std::shared_ptr<InprocServer> loaded(const std::string& path);
    // Unloads every loaded server whose DllCanUnloadNow answers S_OK and that no
    // caller still holds (CoFreeUnusedLibraries). Returns how many were unloaded.
    static int freeUnusedLibraries();

    ~InprocServer();
    InprocServer(const InprocServer&) = delete;
    InprocServer& operator=(const InprocServer&) = delete;

    const std::string& path() const noexcept { return path_; }
    bool isLoaded() const noexcept { return handle_ != nullptr; }

    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv) const;
    // A new object of clsid from this server.
    HRESULT createInstance(REFCLSID clsid, REFIID riid, void** ppv) const;
    HRESULT canUnloadNow() const;
    // E_NOTIMPL when the library does not export the entry point.
    HRESULT registerServer() const;
    HRESULT unregisterServer() const;
    HRESULT install(bool install, const char* cmdLine) const;

private:
    InprocServer() = default;
    // dlclose when the server agrees; false (and still loaded) otherwise.
    bool unloadIfUnused();

    std::string path_;
    void* handle_ = nullptr;
    PFN_DllGetClassObject getClassObject_ = nullptr;
    PFN_DllCanUnloadNow canUnloadNow_ = nullptr;
    PFN_DllRegisterServer registerServer_ = nullptr;
    PFN_DllUnregisterServer unregisterServer_ = nullptr;
    PFN_DllInstall install_ = nullptr;
};

}  // namespace kv::com
