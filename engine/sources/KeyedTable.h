#pragma once
// What a join and a relate share: a table, the key field of the layer's rows
// and the key field of the table, stored by the table's data path and
// reopened from it.
#include <pugixml.hpp>
#include <string>

#include "engine/sources/StoredDataSource.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

struct KeyedTable {
    std::string sourceField;
    std::string tableField;
    kv::com::ComPtr<IUnknown> table;
    // The table's name as the join or relate lists it.
    std::string tableName;

    void setTable(IUnknown* t);
    void save(pugi::xml_node element) const;
    // A table whose data is missing is kept as stored; it is none then.
    void load(pugi::xml_node element);

private:
    StoredDataSource data_;
};

}  // namespace kv::engine
