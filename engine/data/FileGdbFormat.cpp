// File geodatabases (folders ending in ".gdb") in the format table. They are
// read and written only through the file geodatabase component library, a
// module the program loads by class identifier: through its registration, or
// from beside the program when it is not registered.
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>

#include "engine/data/BuiltInFormats.h"
#include "engine/data/DataFormat.h"
#include "engine/data/IGdbWorkspace.h"
#include "engine/data/IWorkspace.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/InprocServer.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// A new workspace object of the library. Throws ComError with the reason
// when the library cannot be found or loaded.
ComPtr<IGDBWorkspace> newGdbWorkspace(const std::string& folder)
{
    void* pv = nullptr;
    HRESULT hr = kv::com::createInstance(CLSID_GDBWorkspace, IGDBWorkspace::iid, &pv);
    if (hr == REGDB_E_CLASSNOTREG) {
        // Not registered: the module beside the program, or in the folder
        // KESTRAVA_MODULES names (the build's, for its tests).
        QStringList folders;
        if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
        if (qEnvironmentVariableIsSet("KESTRAVA_MODULES")) folders << qEnvironmentVariable("KESTRAVA_MODULES");
        for (const QString& f : folders) {
            const QString beside = f + QLatin1Char('/') + QLatin1String(kFileGdbModuleName);
            if (!QFileInfo::exists(beside)) continue;
            try {
                hr = kv::com::InprocServer::load(QFileInfo(beside).absoluteFilePath().toStdString())
                         ->createInstance(CLSID_GDBWorkspace, IGDBWorkspace::iid, &pv);
            } catch (const ComError& e) {
                throw ComError(e.result(), IDBWorkspace::iid,
                               folder + ": the file geodatabase library cannot be loaded: " + e.text());
            }
            break;
        }
    }
    if (FAILED(hr))
        kv::com::raiseCreationFailure(hr, IDBWorkspace::iid,
                                      folder + ": file geodatabases cannot be read (the library " +
                                          std::string(kFileGdbModuleName) + " is not installed)");
    return ComPtr<IGDBWorkspace>::attach(static_cast<IGDBWorkspace*>(pv));
}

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

std::unique_ptr<DataFormat> makeFileGeodatabaseFormat() { return std::make_unique<FileGeodatabaseFormat>(); }

}  // namespace kv::engine
