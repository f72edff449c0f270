#pragma once
// A workspace of the component library: one file geodatabase (a folder
// ending in ".gdb"), shared through the geodatabase cache with every other
// workspace of the same folder. Lists, opens, creates and deletes its
// datasets; names given to new ones follow the name rules.
#include <memory>
#include <string>
#include <vector>

#include "filegdb/api/GdbDefinitions.h"
#include "filegdb/api/GdbResult.h"

namespace kv::filegdb {

class Geodatabase;
class GdbTable;

// A field of the source of a new class: its Variant type, length and decimals.
struct SourceField {
    std::string name;
    int vt = 8;
    int length = 0;
    int decimals = 0;
};

inline constexpr GdbResult kCreateNoName = code(0x80110003);
inline constexpr GdbResult kCreateNoFields = code(0x80110007);
inline constexpr GdbResult kCreateNameTaken = code(0x80110005);
inline constexpr GdbResult kCreateNoDataset = code(0x80110001);

class GdbWorkspace {
public:
    GdbWorkspace() = default;
    ~GdbWorkspace();
    GdbWorkspace(const GdbWorkspace&) = delete;
    GdbWorkspace& operator=(const GdbWorkspace&) = delete;

    // False (and nothing opened) unless `folder` is an existing folder whose
    // name ends in ".gdb" (any case). The geodatabase held before is let go
    // in any case.
    bool open(const std::string& folder);
    // Makes a new geodatabase where nothing exists yet, then opens it.
    bool create(const std::string& folder);
    void close();
    bool isOpen() const { return gdb_ != nullptr; }
    const std::string& path() const { return path_; }
    Geodatabase* geodatabase() const { return gdb_; }

    // Listings leave out system and internal tables (see NameCollection).
    // Root listing: "\" when the root holds tables or feature classes, then
    // the feature datasets. A path's listing: its tables and feature classes.
    std::vector<std::string> rootListing();
    std::vector<std::string> listing(const std::string& path);
    // Names of the attribute domains.
    std::vector<std::string> domainNames();
    // Geometry code of a table: 1 point, 2 line, 3 polygon, +1000 Z, +2000 M; 0 none; -1 when it does not open.
    int geometryType(const std::string& table);
    GdbResult datasetSpatialReference(const std::string& name, GdbSpatialReference& sr);
    GdbResult createDataset(const std::string& name, const GdbSpatialReference& sr);
    // Without includeChildren a dataset holding tables or classes stays (-2).
    GdbResult deleteDataset(const std::string& name, bool includeChildren);
    GdbResult deleteTable(const std::string& name);
    GdbResult openTable(const std::string& name, std::unique_ptr<GdbTable>& table);
    // A new table or feature class from source fields; `code` is the
    // geometry code (0 for a table). `name` may be "dataset\class".
    GdbResult createClass(const std::string& name, const std::string& geometryField, int code,
                          const std::vector<SourceField>& fields, const GdbSpatialReference& sr,
                          std::unique_ptr<GdbTable>* table);

    static std::string errorMessage(GdbResult code);

private:
    Geodatabase* gdb_ = nullptr;
    std::string path_;
};

}  // namespace kv::filegdb
