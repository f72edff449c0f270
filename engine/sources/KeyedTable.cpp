/*
 * Holds the table and key field pair behind a join or relate, derives the name the table is listed
 * by, and moves all of it to and from XML. setTable and load both replace the live table together
 * with its stored location, and save uses the live pointer to tell whether the data is open.
 */
#include "engine/sources/KeyedTable.h"

#include "engine/data/ITableSource.h"

namespace kv::engine {

void KeyedTable::setTable(IUnknown* t)
{
    table = t;
    // Starting empty matters because take leaves everything as it was for an object without a
    // path, which would then keep the previous table's location.
    data_ = {};
    data_.take(t);
    if (auto named = kv::com::query<IStandaloneTable>(t)) {
        tableName = named->name();
    } else if (!data_.path.empty()) {
        // A table in an edit session names no table: its file's name without extension does.
        const auto slash = data_.path.find_last_of("/\\");
        tableName = data_.path.substr(slash == std::string::npos ? 0 : slash + 1);
        // Only the last ending goes: "roads.v2.dbf" becomes "roads.v2", while a name such as
        // ".dbf" stays whole.
        if (const auto dot = tableName.find_last_of('.'); dot != std::string::npos && dot > 0) tableName.resize(dot);
    }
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
