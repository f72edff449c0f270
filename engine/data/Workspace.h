#pragma once
// `WorkspaceFactory` and the workspace it opens: a folder (shapefiles, KVG and
// dBase files as classes), a database file (GeoPackage, SpatiaLite), a file
// geodatabase folder (read), or any single file GDAL reads as vector data.
// Also opens a feature class or table straight from a file path.
#include <string>

#include "engine/data/IFeature.h"
#include "engine/data/IWorkspace.h"
#include "platform/com/ComObject.h"

class GDALDataset;

namespace kv::engine {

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
    bool isFolder() const { return folder_; }
    std::string path_;
    bool folder_ = false;
};

// Opens a feature class (or table) from a data file by its ending: .kvg as KVG,
// everything else through GDAL (first layer, or layerName). Throws ComError
// with a clear reason.
kv::com::ComPtr<IFeatureClass> openFeatureClass(const std::string& path, const std::string& layerName = {});

}  // namespace kv::engine
