// File geodatabases (folders ending in ".gdb") in the format table. They are
// read and written only through the file geodatabase component library, a
// module the program loads by class identifier: through its registration, or
// from beside the program when it is not registered.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>

#include "engine/formats/BuiltInFormats.h"
#include "engine/formats/DataFormat.h"
#include "engine/formats/IGdbWorkspace.h"
#include "engine/data/IWorkspace.h"
#include "engine/persist/ClassText.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/InprocServer.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// The library as loaded: where registration says, else beside the program or
// in the folder KESTRAVA_MODULES names (the build's, for its tests). Throws
// ComError with the reason when it cannot be found or loaded.
std::shared_ptr<kv::com::InprocServer> fileGdbServer(const std::string& folder)
{
    QStringList candidates;
    if (const kv::com::ExternalClasses* external = kv::com::ClassRegistry::instance().externalClasses())
        if (auto registered = external->inprocServerPath(CLSID_GDBWorkspace))
            candidates << QString::fromStdString(*registered);
    QStringList folders;
    if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
    if (qEnvironmentVariableIsSet("KESTRAVA_MODULES")) folders << qEnvironmentVariable("KESTRAVA_MODULES");
    for (const QString& f : folders) candidates << f + QLatin1Char('/') + QLatin1String(kFileGdbModuleName);
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) continue;
        try {
            return kv::com::InprocServer::load(QFileInfo(path).absoluteFilePath().toStdString());
        } catch (const ComError& e) {
            throw ComError(e.result(), IDBWorkspace::iid,
                           folder + ": the file geodatabase library cannot be loaded: " + e.text());
        }
    }
    throw ComError(REGDB_E_CLASSNOTREG, IDBWorkspace::iid,
                   folder + ": file geodatabases cannot be read (the library " + std::string(kFileGdbModuleName) +
                       " is not installed)");
}

template <class I>
ComPtr<I> newFromGdbServer(const CLSID& clsid, const std::string& folder)
{
    void* pv = nullptr;
    const HRESULT hr = fileGdbServer(folder)->createInstance(clsid, I::iid, &pv);
    if (FAILED(hr))
        kv::com::raiseCreationFailure(hr, I::iid, folder + ": the file geodatabase library cannot make its object");
    return ComPtr<I>::attach(static_cast<I*>(pv));
}

// A new workspace object of the library, which creates the layers that
// documents store in its group layers through the program's classes.
ComPtr<IGDBWorkspace> newGdbWorkspace(const std::string& folder)
{
    auto ws = newFromGdbServer<IGDBWorkspace>(CLSID_GDBWorkspace, folder);
    ws->useStoredObjectCreator(&kv::persist::createStoredObject);
    return ws;
}

}  // namespace

void registerFileGeodatabaseClasses()
{
    auto& registry = kv::com::ClassRegistry::instance();
    kv::com::ClassInfo layer;
    layer.clsid = CLSID_GDBGroupLayer;
    layer.progId = "KvFileGDB.GDBLayer.1";
    layer.versionIndependentProgId = "KvFileGDB.GDBLayer";
    layer.flags = kv::com::ClassPersistable;
    layer.factory = kv::com::classFactory([] {
        newGdbWorkspace("GDBLayer");
        return newFromGdbServer<IUnknown>(CLSID_GDBGroupLayer, "GDBLayer");
    });
    registry.registerClass(std::move(layer));
    kv::com::ClassInfo page;
    page.clsid = CLSID_GDBLayerProp;
    page.progId = "KvFileGDB.GDBLayerProp.1";
    page.factory = kv::com::classFactory([] { return newFromGdbServer<IUnknown>(CLSID_GDBLayerProp, "GDBLayerProp"); });
    registry.registerClass(std::move(page));
}

namespace {

// The library's workspace open on folder; throws ComError with the reason.
ComPtr<IDBWorkspace4> dbWorkspace(const std::string& folder)
{
    auto ws = newGdbWorkspace(folder);
    if (!ws->open(folder)) throw ComError(E_FAIL, IDBWorkspace::iid, ws->lastError());
    return ws.query<IDBWorkspace4>();
}

class FileGeodatabaseFormat : public DataFormat {
public:
    const char* id() const override { return "filegdb"; }
    std::string displayName() const override { return "File geodatabase"; }
    std::vector<std::string> endings() const override { return {".gdb"}; }
    std::vector<std::string> dialogPatterns() const override { return {"gdb", "*.gdbtable"}; }
    bool holdsManyClasses() const override { return true; }
    bool updatable() const override { return true; }

    // A file geodatabase is a folder.
    bool identify(const std::string& path) const override
    {
        std::error_code ec;
        return hasEnding(path) && std::filesystem::is_directory(path, ec);
    }

    ComPtr<IUnknown> open(const std::string& path, const std::string& name) const override
    {
        auto ws = dbWorkspace(path);
        std::string wanted = name;
        if (wanted.empty()) {
            const auto names = ws->names();
            if (names.empty()) throw ComError(E_FAIL, IFeatureClass::iid, path + ": the geodatabase holds no class");
            wanted = names.front();
        }
        ComPtr<IUnknown> c = ws->openClass(wanted);
        if (!c) throw ComError(E_FAIL, IFeatureClass::iid, path + ": there is no class " + wanted);
        return c;
    }

    std::vector<std::string> classNames(const std::string& path) const override { return dbWorkspace(path)->names(); }

    ComPtr<IFeatureClass> create(const NewClass& spec) const override
    {
        std::error_code ec;
        if (!std::filesystem::exists(spec.path, ec)) {
            // A new geodatabase first, then its class.
            auto ws = newGdbWorkspace(spec.path);
            if (!ws->create(spec.path)) throw ComError(E_FAIL, IDBWorkspace::iid, ws->lastError());
        }
        const int32_t code = spec.kind + (spec.withZ ? 1000 : 0);
        auto made = dbWorkspace(spec.path)->createClassWithReference(spec.name, spec.geometryField, code, spec.fields,
                                                                     spec.sr);
        auto fc = kv::com::query<IFeatureClass>(made.get());
        if (!fc) throw ComError(E_FAIL, IFeatureClass::iid, spec.path + ": " + spec.name + " cannot be made");
        return fc;
    }

    void remove(const std::string& path, const std::string& name) const override
    {
        dbWorkspace(path)->deleteTable(name);
    }

};

}  // namespace

std::unique_ptr<DataFormat> makeFileGeodatabaseFormat()
{
    static const bool registered = (registerFileGeodatabaseClasses(), true);
    (void)registered;
    return std::make_unique<FileGeodatabaseFormat>();
}

kv::com::ComPtr<IUnknown> newFileGeodatabaseGroupLayer(const std::string& folder)
{
    auto ws = newGdbWorkspace(folder);
    if (!ws->open(folder)) throw ComError(E_FAIL, IDBWorkspace::iid, ws->lastError());
    return ws->createGroupLayer();
}

}  // namespace kv::engine
