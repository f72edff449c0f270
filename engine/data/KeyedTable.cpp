/*
 * Keeps a table with the field names that key it and stores them as attributes of an element. What
 * setTable gives to data_ is written by save, and load gets the table back through data_.
 */
#include "engine/data/KeyedTable.h"

#include "engine/data/ITableSource.h"

namespace kv::engine {

void KeyedTable::setTable(IUnknown* t)
{
    table = t;
    data_ = {};
    data_.take(t);
    // A table that does not offer IStandaloneTable leaves tableName as it was.
    if (auto named = kv::com::query<IStandaloneTable>(t)) tableName = named->name();
}

void KeyedTable::save(pugi::xml_node element) const
{
    element.append_attribute("sourceField") = sourceField.c_str();
    element.append_attribute("tableField") = tableField.c_str();
    element.append_attribute("tableName") = tableName.c_str();
    data_.save(element, table != nullptr);
}

void KeyedTable::load(pugi::xml_node element)
{
    sourceField = element.attribute("sourceField").as_string();
    tableField = element.attribute("tableField").as_string();
    tableName = element.attribute("tableName").as_string();
    table = data_.load(element, nullptr);
}

}  // namespace kv::engine
