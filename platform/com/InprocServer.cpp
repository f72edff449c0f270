/*
 * Loads server libraries by path, keeps one shared object per library and forwards calls to the
 * entry points found in it. A load goes from canonical path to table lookup, file check, dlopen,
 * symbol lookup and the handing over of the host's calls, and only then is the server entered in
 * the table. The table holds one reference to each server, so a library stays mapped after its
 * callers let go, until freeUnusedLibraries finds it unheld and the library agrees to go. One
 * mutex guards the table; the list of shared calls has no lock.
 */
#include "platform/com/InprocServer.h"
#include "platform/com/HostErrorInfo.h"

#include <dlfcn.h>
#include <elf.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/ComError.h"

namespace kv::com {

namespace {

// What shareWithServers was given, in order (filled as the program starts).
std::vector<std::pair<std::string, const void*>>& sharedCalls()
{
    // A local static is built on first use, so code that registers calls during static
    // initialization finds the list ready whichever source file is initialized first.
    static std::vector<std::pair<std::string, const void*>> calls;
    return calls;
}
struct ServerTable {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<InprocServer>> servers;  // by canonical path
};
ServerTable& table()
{
    static ServerTable t;
    return t;
}

// Gives the table key. realpath resolves links, "." and "..", so different spellings of one file
// meet in one entry; it also fails when the file does not exist.
std::string canonicalPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        throw ComError(CO_E_DLLNOTFOUND, IClassFactory::iid,
                       "Server library path is not absolute: \"" + path + "\"");
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        throw ComError(CO_E_DLLNOTFOUND, IClassFactory::iid, "Server library not found: \"" + path + "\"");
    return resolved;
}

// The loader maps a library's segments as its headers place them; a file cut
// short (an interrupted copy or install) leaves them past its end, and the
// first touch of them ends the process. Such a file is refused before it is
// loaded. Anything that is no 64-bit ELF file is left to the loader, which
// refuses it with its own reason.
void refuseCutShortLibrary(const std::string& path)
{
    // Opened at the end so that tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened here is left to dlopen, whose error text then reaches the
    // caller.
    if (!in) return;
    const auto size = static_cast<uint64_t>(in.tellg());
    Elf64_Ehdr header{};
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return;
    // Written without adding offset and length, since their sum could wrap around for damaged
    // headers. With size 100, offset 90 and length 20, the test is 20 <= 10, so the range is
    // refused.
    const auto fits = [size](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
    const auto refuse = [&path] {
        throw ComError(CO_E_ERRORINDLL, IClassFactory::iid,
                       "\"" + path + "\" is damaged: the file is shorter than its contents need");
    };
    // The loop below reads the entries back to back, which holds only if the file's entry size
    // equals that of Elf64_Phdr.
    if (header.e_phentsize != sizeof(Elf64_Phdr) || !fits(header.e_phoff, uint64_t(header.e_phnum) * sizeof(Elf64_Phdr)))
        refuse();
    in.seekg(std::streamoff(header.e_phoff));
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) refuse();
        // p_filesz counts the bytes stored in the file. The memory size may rightly be larger,
        // because zero-initialized data takes no room there.
        if (segment.p_type == PT_LOAD && !fits(segment.p_offset, segment.p_filesz)) refuse();
    }
}
}  // namespace

std::shared_ptr<InprocServer> InprocServer::load(const std::string& path)
{
    const std::string canonical = canonicalPath(path);
    ServerTable& t = table();
    // Held through the whole load, so two threads asking for one path cannot both load it. The
    // mutex is not recursive: code that runs while a library loads must not call back into load,
    // loaded or freeUnusedLibraries.
    std::lock_guard lock(t.mutex);
    if (auto it = t.servers.find(canonical); it != t.servers.end()) return it->second;

    // The constructor is private, so make_shared could not reach it. If a later step throws before
    // dlopen succeeds, the destructor finds a null handle and does nothing.
    std::shared_ptr<InprocServer> server(new InprocServer);
    server->path_ = canonical;
    refuseCutShortLibrary(canonical);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the library's symbols, whose entry-point names are the same in each server, from
    // resolving references in libraries loaded later.
    server->handle_ = ::dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!server->handle_) {
        const char* why = ::dlerror();
        throw ComError(CO_E_DLLNOTFOUND, IClassFactory::iid,
                       "Cannot load server library \"" + canonical + "\": " + (why ? why : "unknown error"));
    }
    auto resolve = [&](const char* name) { return ::dlsym(server->handle_, name); };
    server->getClassObject_ = reinterpret_cast<PFN_DllGetClassObject>(resolve("DllGetClassObject"));
    server->canUnloadNow_ = reinterpret_cast<PFN_DllCanUnloadNow>(resolve("DllCanUnloadNow"));
    server->registerServer_ = reinterpret_cast<PFN_DllRegisterServer>(resolve("DllRegisterServer"));
    server->unregisterServer_ = reinterpret_cast<PFN_DllUnregisterServer>(resolve("DllUnregisterServer"));
    server->install_ = reinterpret_cast<PFN_DllInstall>(resolve("DllInstall"));
    if (!server->getClassObject_ || !server->canUnloadNow_) {
        ::dlclose(server->handle_);
        // The destructor runs as the exception leaves; with the handle still set it would call
        // canUnloadNow_, which may be null here, and close the library a second time.
        server->handle_ = nullptr;
        throw ComError(CO_E_ERRORINDLL, IClassFactory::iid,
                       "\"" + canonical + "\" is not a server library (DllGetClassObject or DllCanUnloadNow missing)");
    }
    // Errors the library keeps reach this binary's callers.
    if (auto share = reinterpret_cast<PFN_KvUseHostErrorInfo>(resolve("KvUseHostErrorInfo")))
        share(ownErrorInfoCalls());
    // Done before the server is returned, so the library has the calls before anyone asks it for
    // an object. A library without the export is passed over.
    for (const auto& [name, calls] : sharedCalls())
        if (auto take = reinterpret_cast<void (*)(const void*)>(resolve(name.c_str()))) take(calls);
    t.servers.emplace(canonical, server);
    return server;
}

// The name is copied but calls is kept as a bare pointer, so what it points to must outlive every
// later load. Register before other threads start loading, as the list is not locked.
void InprocServer::shareWithServers(const char* exportName, const void* calls)
{
    sharedCalls().emplace_back(exportName, calls);
}

std::shared_ptr<InprocServer> InprocServer::loaded(const std::string& path)
{
    std::string canonical;
    try {
        canonical = canonicalPath(path);
    } catch (const ComError&) {
        return nullptr;  // a path that names no file names no loaded library: an answer, not a fault
    }
    ServerTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.servers.find(canonical);
    return it == t.servers.end() ? nullptr : it->second;
}

int InprocServer::freeUnusedLibraries()
{
    ServerTable& t = table();
    std::vector<std::shared_ptr<InprocServer>> unloaded;  // destroyed after the lock
    std::lock_guard lock(t.mutex);
    for (auto it = t.servers.begin(); it != t.servers.end();) {
        // A count of 1 means only the table holds the server, and new references are handed out
        // under this same mutex. A server still held elsewhere is not even asked.
        if (it->second.use_count() == 1 && it->second->unloadIfUnused()) {
            unloaded.push_back(std::move(it->second));
            it = t.servers.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<int>(unloaded.size());
}

InprocServer::~InprocServer()
{
    // Unmapping code that live objects still run would crash them later, so a
    // busy library stays loaded.
    unloadIfUnused();
}

bool InprocServer::unloadIfUnused()
{
    if (!handle_) return true;
    // Any answer but S_OK keeps the library, including S_FALSE, which SUCCEEDED() would let
    // through.
    if (canUnloadNow_() != S_OK) return false;
    ::dlclose(handle_);
    handle_ = nullptr;
    return true;
}

HRESULT InprocServer::getClassObject(REFCLSID clsid, REFIID riid, void** ppv) const
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!handle_) return E_UNEXPECTED;
    return getClassObject_(clsid, riid, ppv);
}

HRESULT InprocServer::createInstance(REFCLSID clsid, REFIID riid, void** ppv) const
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr = getClassObject(clsid, IClassFactory::iid, factory.putVoid());
    if (FAILED(hr)) return hr;
    // Guards against a library that reports success but gives no factory.
    if (!factory) return E_UNEXPECTED;
    return factory->CreateInstance(nullptr, riid, ppv);
}

// With no library mapped there is nothing left to keep, hence S_OK.
HRESULT InprocServer::canUnloadNow() const { return handle_ ? canUnloadNow_() : S_OK; }

HRESULT InprocServer::registerServer() const
{
    if (!handle_) return E_UNEXPECTED;
    // E_NOTIMPL tells a missing optional export apart from a server that has no library mapped,
    // which gives E_UNEXPECTED.
    return registerServer_ ? registerServer_() : E_NOTIMPL;
}

HRESULT InprocServer::unregisterServer() const
{
    if (!handle_) return E_UNEXPECTED;
    return unregisterServer_ ? unregisterServer_() : E_NOTIMPL;
}

HRESULT InprocServer::install(bool install, const char* cmdLine) const
{
    if (!handle_) return E_UNEXPECTED;
    return install_ ? install_(install ? 1 : 0, cmdLine) : E_NOTIMPL;
}

}  // namespace kv::com
