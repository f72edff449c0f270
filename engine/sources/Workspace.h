#pragma once
// `WorkspaceFactory` and the workspace it opens: a folder (shapefiles, KVG and
// dBase files as classes), a database file (GeoPackage, SpatiaLite), a file
// geodatabase folder, or any single data file. Formats come from the format
// table (DataFormats.h).
#include <string>

#include "engine/data/IFeature.h"
#include "engine/data/IWorkspace.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class DataFormat;

inline constexpr CLSID CLSID_WorkspaceFactory = kv::com::guid("{9C77335C-3AB7-4797-A900-FCB850B50376}");

class WorkspaceFactory : public kv::com::ComObject<IWorkspaceFactory> {
public:
    kv::com::ComPtr<IUnknown> openWorkspace(const std::string& path) override;
};

class DBWorkspace : public kv::com::ComObject<IDBWorkspace4> {
public:
    // Throws ComError when path is neither a folder nor a data file.
    explicit DBWorkspace(const std::string& path);
    ~DBWorkspace() override;

    std::string path() override { return path_; }
    std::vector<std::string> names() override;
    kv::com::ComPtr<IFields> fieldsOf(const std::string& name) override;
    int32_t kindOf(const std::string& name) override;
    kv::com::ComPtr<IUnknown> openClass(const std::string& name) override;
    kv::com::ComPtr<IUnknown> createClass(const std::string& name, const std::string& geometryField, int32_t kind,
                                          IFields* fields) override;
    void deleteTable(const std::string& name) override;
    kv::com::ComPtr<IUnknown> createClassWithReference(const std::string& name, const std::string& geometryField,
                                                       int32_t kind, IFields* fields, ISpatialReference* sr) override;

private:
    std::string path_;
    // The format of a database or data file; none for a folder of class files.
    const DataFormat* format_ = nullptr;
};

}  // namespace kv::engine
