#pragma once
// Workspaces: a folder, a database file (GeoPackage, SpatiaLite), a file
// geodatabase folder, or a single data file, opened through the factory.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/IFields.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

struct IWorkspaceFactory : IUnknown {
    static constexpr IID iid = kv::com::guid("{B1E4B8D7-7673-4D7C-A185-774C5AAF3664}");
    using Base = IUnknown;
    // The workspace object, none when the path is not a workspace.
    virtual kv::com::ComPtr<IUnknown> openWorkspace(const std::string& path) = 0;
};

struct IDBWorkspace : IUnknown {
    static constexpr IID iid = kv::com::guid("{E7F8091A-2B3C-4D4E-8F50-61728394A5B6}");
    using Base = IUnknown;
    virtual std::string path() = 0;
    // Names of the classes and tables at the root.
    virtual std::vector<std::string> names() = 0;
    virtual kv::com::ComPtr<IFields> fieldsOf(const std::string& name) = 0;
    // 0 plain table, else the geometry kind.
    virtual int32_t kindOf(const std::string& name) = 0;
    // The feature class or table, none (no error) when absent.
    virtual kv::com::ComPtr<IUnknown> openClass(const std::string& name) = 0;
    // Without a spatial reference (the older creation).
    virtual kv::com::ComPtr<IUnknown> createClass(const std::string& name, const std::string& geometryField,
                                                  int32_t kind, IFields* fields) = 0;
    virtual void deleteTable(const std::string& name) = 0;
};

struct IDBWorkspace4 : IDBWorkspace {
    static constexpr IID iid = kv::com::guid("{F8091A2B-3C4D-4E5F-9061-728394A5B6C7}");
    using Base = IDBWorkspace;
    virtual kv::com::ComPtr<IUnknown> createClassWithReference(const std::string& name,
                                                               const std::string& geometryField, int32_t kind,
                                                               IFields* fields, ISpatialReference* sr) = 0;
};
