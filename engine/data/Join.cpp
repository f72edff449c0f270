/*
 * Holds one join as two key field names, a table and the table's name, and carries it to and from
 * XML. setTable hands the table to data_, which Save writes beside the names, and Load gets the
 * table back through data_.
 */
#include "engine/data/Join.h"

#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"

using kv::com::ComPtr;

namespace kv::engine {

JoinBuilderUi& joinBuilderUi()
{
    static JoinBuilderUi ui;
    return ui;
}

ComPtr<IJoin> Join::build(IUnknown* item, IUnknown* application)
{
    const JoinBuilderUi& ui = joinBuilderUi();
    // No join comes back while no builder has been set in joinBuilderUi().
    return ui ? ui(item, application) : ComPtr<IJoin>();
}

void Join::setTable(IUnknown* table)
{
    table_ = table;
    // Emptied first, so nothing kept for the former table stays beside the new one.
    data_ = {};
    data_.take(table);
    if (auto named = kv::com::query<IStandaloneTable>(table)) name_ = named->name();
}

void Join::Save(pugi::xml_node element)
{
    element.append_attribute("sourceField") = sourceField_.c_str();
    element.append_attribute("tableField") = tableField_.c_str();
    element.append_attribute("tableName") = name_.c_str();
    data_.save(element, table_ != nullptr);
}

void Join::Load(pugi::xml_node element)
{
    sourceField_ = element.attribute("sourceField").as_string();
    tableField_ = element.attribute("tableField").as_string();
    name_ = element.attribute("tableName").as_string();
    // A join whose table is missing is kept as stored; the layer shows its own fields only.
    table_ = data_.load(element, nullptr);
}

}  // namespace kv::engine
