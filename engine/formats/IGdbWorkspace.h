#pragma once
// The file geodatabase component library's workspace as the program calls
// it. The library is a module of its own that the program never links: the
// format table creates its classes by class identifier (found through the
// class registry, or the module beside the program) and opens a ".gdb"
// folder through this interface; classes are then reached through the
// workspace's IDBWorkspace.
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {
inline constexpr CLSID CLSID_GDBWorkspace = kv::com::guid("{991921D7-4F7E-4285-9B7B-A25F8B6B8061}");
inline constexpr CLSID CLSID_GDBFeatureClass = kv::com::guid("{B2BF00F4-8FBF-46BE-9E59-6DFE14485D75}");
// The layer that stands for one geodatabase in a map, and its Domains page.
inline constexpr CLSID CLSID_GDBGroupLayer = kv::com::guid("{B7BB32A9-1C70-4C09-B456-51598F8FAA51}");
inline constexpr CLSID CLSID_GDBLayerProp = kv::com::guid("{B4DD58D6-5197-4E51-B8B4-4B666C0CA292}");
inline constexpr const char* kGdbLayerPropPageId = "{B4DD58D6-5197-4E51-B8B4-4B666C0CA292}";
// How the library creates the objects a document stores inside its group
// layers (the program's layers): the library keeps its own class registry,
// so the program hands it its creation of stored objects (nullptr with the
// reason in *message when the class may not or cannot be made).
using GdbStoredObjectCreator = kv::com::ComPtr<IUnknown> (*)(std::string_view classText, std::string* message);
// A new group layer of the geodatabase folder, from the library (loaded as
// the format table loads it). Throws ComError with the reason.
kv::com::ComPtr<IUnknown> newFileGeodatabaseGroupLayer(const std::string& folder);
// Registers the library's group layer (which documents may store) and its
// Domains page with the program's classes; they are made through the library
// as the format table loads it.
void registerFileGeodatabaseClasses();
// The module's file name, looked for beside the program when its classes are
// not registered.
inline constexpr const char* kFileGdbModuleName = "KvFileGDB.so";
}  // namespace kv::engine

struct IGDBWorkspace : IUnknown {
    static constexpr IID iid = kv::com::guid("{92FEBB53-40C9-4E59-A0B0-6E2CC076DB5C}");
    using Base = IUnknown;
    // Opens the geodatabase folder (its name ends in ".gdb"); false, with
    // nothing opened, when it is not one or cannot be read (the reason is
    // then in lastError). The geodatabase held before is let go.
    virtual bool open(const std::string& folder) = 0;
    // Makes a new geodatabase where nothing exists yet and opens it.
    virtual bool create(const std::string& folder) = 0;
    // Why the last call failed, in words naming the folder.
    virtual std::string lastError() = 0;
    // The text of a result code of the library.
    virtual std::string errorCodeMessage(int32_t code) = 0;
    // The attribute domains of the open geodatabase, and one domain's
    // definition as the geodatabase keeps it (XML; "" when there is none).
    virtual std::vector<std::string> domainNames() = 0;
    virtual std::string domainDefinition(const std::string& name) = 0;
    // A new group layer bound to this workspace's geodatabase.
    virtual kv::com::ComPtr<IUnknown> createGroupLayer() = 0;
    // Feature datasets and the kind of a class, by name (a leading "\\" or
    // not). The dataset calls answer the library's result code: 0 when done,
    // else a code errorCodeMessage puts in words.
    // A new feature dataset in the spatial reference (null: none); its name
    // is made valid as class names are.
    virtual int32_t createDataset(const std::string& name, ISpatialReference* sr) = 0;
    // Deletes a feature dataset; without includeChildren one that holds
    // tables or classes stays, answering -2.
    virtual int32_t deleteDataset(const std::string& name, bool includeChildren) = 0;
    // The spatial reference a feature dataset keeps; null when it keeps none,
    // is absent or nothing is open.
    virtual kv::com::ComPtr<ISpatialReference> datasetSpatialReference(const std::string& name) = 0;
    // The geometry code of a table or class: 1 point, 2 line, 3 polygon,
    // plus 1000 with Z and 2000 with M; 0 without shapes; -1 when it does not open.
    virtual int32_t geometryType(const std::string& table) = 0;
    // The program's creation of stored objects (see GdbStoredObjectCreator).
    virtual void useStoredObjectCreator(kv::engine::GdbStoredObjectCreator create) = 0;
};

// The group layer of a geodatabase.
struct IGDBGroupLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{B0CFB393-5210-44F7-B9E7-1E753455354F}");
    using Base = IUnknown;
    // The workspace of its geodatabase (none before a path is set or when it did not open).
    virtual kv::com::ComPtr<IGDBWorkspace> workspace() = 0;
    virtual std::string filePath() = 0;
    // Binds the layer to the geodatabase folder; the same folder in other
    // letter case keeps the workspace. True when a workspace is held after.
    virtual bool setPath(const std::string& path) = 0;
    // Binds the layer to a workspace already open on path (the workspace that
    // makes the layer hands itself over); the same folder in other letter
    // case changes nothing.
    virtual void bindWorkspace(const std::string& path, IGDBWorkspace* workspace) = 0;
};
