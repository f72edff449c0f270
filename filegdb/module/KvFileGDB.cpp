// KvFileGDB: the file geodatabase component library as an in-process server.
// The program never links it; it creates the library's classes by class
// identifier through the class registry, which loads this module from where
// registration says (or from beside the program). The module keeps its own
// class registry, and its objects lock it: it unloads only when none lives.
#include <string>

#include "engine/formats/IGdbWorkspace.h"
#include "engine/data/NotesForUser.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "filegdb/component/GdbWorkspaceObject.h"
#include "filegdb/component/GeodatabaseCache.h"
#include "filegdb/layer/GdbDomainsPage.h"
#include "filegdb/layer/GdbGroupLayer.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/HostErrorInfo.h"
#include "platform/com/ServerExports.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"

namespace {

// The module's own registry layer (hives read for its registration and its
// language settings) goes with the module; defined before anything else that
// is torn down at unload, so it is freed last.
struct ReleaseRegistryAtUnload {
    ~ReleaseRegistryAtUnload() { kv::registry::releaseAtUnload(); }
} releaseRegistryAtUnload;

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

struct ClassEntry {
    CLSID clsid;
    const char* progId;  // version independent; ".1" is the versioned one
    const char* description;
};

// The ProgIDs are spelled as the program's stored documents and scripts know them.
const ClassEntry kClasses[] = {
    {kv::engine::CLSID_GDBFeatureClass, "KvFileGDB.GDBFeatureClass", "GDBFeatureClass Class"},
    {kv::engine::CLSID_GDBWorkspace, "KvFileGDB.GDBWorksapce", "GDBWorkspace Class"},
    {kv::engine::CLSID_GDBGroupLayer, "KvFileGDB.GDBLayer", "GDBLayer Class"},
    {kv::engine::CLSID_GDBLayerProp, "KvFileGDB.GDBLayerProp", "GDBLayerProp Class"},
};

KV_REGISTER_CLASS(kv::filegdb::GdbFeatureClass, kv::engine::CLSID_GDBFeatureClass, "KvFileGDB.GDBFeatureClass.1");
KV_REGISTER_CLASS(kv::filegdb::GdbWorkspaceObject, kv::engine::CLSID_GDBWorkspace, "KvFileGDB.GDBWorksapce.1");
KV_REGISTER_CLASS(kv::filegdb::GdbGroupLayer, kv::engine::CLSID_GDBGroupLayer, "KvFileGDB.GDBLayer.1");
KV_REGISTER_CLASS(kv::filegdb::GdbDomainsPage, kv::engine::CLSID_GDBLayerProp, "KvFileGDB.GDBLayerProp.1");

// Every geodatabase still open is closed when the module goes.
struct CloseAtUnload {
    ~CloseAtUnload() { kv::filegdb::GeodatabaseCache::closeAll(); }
} closeAtUnload;

HRESULT writeProgIds(const ClassEntry& c)
{
    const std::string id = kv::com::toString(c.clsid);
    const std::string versioned = std::string(c.progId) + ".1";
    const std::string classes = kv::registry::keys::kClassesPrefix;
    if (!Key::create(HKEY_CURRENT_USER, classes + versioned).setString("", c.description) ||
        !Key::create(HKEY_CURRENT_USER, classes + versioned + "\\CLSID").setString("", id) ||
        !Key::create(HKEY_CURRENT_USER, classes + c.progId).setString("", c.description) ||
        !Key::create(HKEY_CURRENT_USER, classes + c.progId + "\\CLSID").setString("", id) ||
        !Key::create(HKEY_CURRENT_USER, classes + c.progId + "\\CurVer").setString("", versioned))
        return E_FAIL;
    const std::string cls = classes + "CLSID\\" + id;
    if (!Key::create(HKEY_CURRENT_USER, cls + "\\ProgID").setString("", versioned) ||
        !Key::create(HKEY_CURRENT_USER, cls + "\\VersionIndependentProgID").setString("", c.progId) ||
        !Key::create(HKEY_CURRENT_USER, cls + "\\InprocServer32").setString("ThreadingModel", "Both"))
        return E_FAIL;
    return kv::registry::flushAll() ? S_OK : E_FAIL;
}

void removeProgIds(const ClassEntry& c)
{
    if (Key classes = Key::open(HKEY_CURRENT_USER, kv::registry::keys::kClasses, kv::registry::KEY_ALL_ACCESS)) {
        classes.deleteTree(std::string(c.progId) + ".1");
        classes.deleteTree(c.progId);
    }
    kv::registry::flushAll();
}

}  // namespace

// The reasons this library keeps for a failed call reach the program's caller.
KV_COM_EXPORT void KvUseHostErrorInfo(const kv::com::ErrorInfoCalls* host) { kv::com::useHostErrorInfo(host); }
// What the library's opens tell the user (a damaged table, a save settled) reaches the program's report.
KV_COM_EXPORT void KvUseHostNotes(const void* host)
{
    kv::engine::useHostNotes(static_cast<const kv::engine::NoteCalls*>(host));
}

KV_COM_EXPORT HRESULT DllCanUnloadNow() { return kv::com::server::canUnloadNow(); }

KV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    return kv::com::server::getClassObject(clsid, iid, ppv);
}

KV_COM_EXPORT HRESULT DllUnregisterServer()
{
    HRESULT first = S_OK;
    for (const ClassEntry& c : kClasses) {
        try {
            removeProgIds(c);
        } catch (...) {
            if (first == S_OK) first = kv::com::resultOfCaughtError();
        }
        const HRESULT hr = kv::com::server::unregisterClass(c.clsid);
        if (FAILED(hr) && first == S_OK) first = hr;
    }
    return first;
}

KV_COM_EXPORT HRESULT DllRegisterServer()
{
    for (const ClassEntry& c : kClasses) {
        HRESULT hr = kv::com::server::registerClass(c.clsid, c.description, {});
        try {
            if (SUCCEEDED(hr)) hr = writeProgIds(c);
        } catch (...) {
            hr = kv::com::resultOfCaughtError();
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Classes are always registered for the user here (there is no machine-wide
// class store); "user" is accepted as the command and changes nothing.
KV_COM_EXPORT HRESULT DllInstall(int32_t install, const char*)
{
    if (!install) return DllUnregisterServer();
    const HRESULT hr = DllRegisterServer();
    if (FAILED(hr)) DllUnregisterServer();
    return hr;
}
