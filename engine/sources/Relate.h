/*
 * Presents one KeyedTable through the relate interfaces, so that field names, table and table name
 * live in a single place that is also saved and loaded as a unit. relatedRows reads the table anew
 * on each call and compares key texts, so a changed key field or table takes effect at once.
 */
#pragma once
// One relate: its name, its table, the key field of the layer's rows and the
// key field of the table. Stored by the table's data path, reopened from it.
#include "engine/sources/IRelates.h"
#include "engine/sources/KeyedTable.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

inline constexpr CLSID CLSID_Relate = kv::com::guid("{0F842FD7-3581-4DBD-AB13-CEC9FB07251A}");

class Relate : public kv::com::ComObject<IRelate, IRelateDefinition, IPersist, IPersistXML> {
public:
    kv::com::ComPtr<IRelate> build(const std::string& name, IUnknown* item, IUnknown* application) override;
    std::string name() override { return name_; }
    void setName(const std::string& name) override { name_ = name; }
    std::string sourceField() override { return keyed_.sourceField; }
    void setSourceField(const std::string& name) override { keyed_.sourceField = name; }
    std::string tableField() override { return keyed_.tableField; }
    void setTableField(const std::string& name) override { keyed_.tableField = name; }
    kv::com::ComPtr<IUnknown> table() override { return keyed_.table; }
    // Goes through KeyedTable instead of assigning the pointer, because the listed name and the
    // stored path have to change with the table.
    void setTable(IUnknown* table) override { keyed_.setTable(table); }
    std::string tableName() override { return keyed_.tableName; }
    // Positions count from 0 in the order of the table's unfiltered cursor. The result is empty
    // when the feature, the table or either key field is missing.
    std::vector<int32_t> relatedRows(IFeature* feature) override;
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = CLSID_Relate;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;

private:
    std::string name_;
    KeyedTable keyed_;
};

}  // namespace kv::engine
