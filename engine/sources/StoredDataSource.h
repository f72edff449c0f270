#pragma once
// Where the data of a stand-alone table lies, as a document keeps it: the
// path, the class in a file of many classes, and the text the document
// stored (written back unchanged while the data is missing).
#include <pugixml.hpp>
#include <string>

#include "engine/persist/StoredPaths.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

struct StoredDataSource {
    std::string path;
    std::string layer;
    kv::persist::StoredDataPath storedPath;

    // Takes path and class from an opened data set (one that answers its path).
    void take(IUnknown* dataset);
    // Writes <DataSource path layer> into parent.
    void save(pugi::xml_node parent, bool opened) const;
    // Reads parent's <DataSource> and opens the data; none, with the reason in
    // *error, when it does not open.
    kv::com::ComPtr<IUnknown> load(pugi::xml_node parent, std::string* error);
};

}  // namespace kv::engine
