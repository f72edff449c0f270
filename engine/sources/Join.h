#pragma once
// One attribute join: its table, the key field of the layer's rows and the
// key field of the table. Stored by the table's data path, reopened from it.
#include "engine/sources/IJoins.h"
#include "engine/sources/KeyedTable.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

inline constexpr CLSID CLSID_Join = kv::com::guid("{303AB05E-7F62-477C-BE4B-B98947744C62}");

class Join : public kv::com::ComObject<IJoin, IJoinDefinition, IPersist, IPersistXML> {
public:
    kv::com::ComPtr<IJoin> build(IUnknown* item, IUnknown* application) override;
    std::string sourceField() override { return keyed_.sourceField; }
    void setSourceField(const std::string& name) override { keyed_.sourceField = name; }
    std::string tableField() override { return keyed_.tableField; }
    void setTableField(const std::string& name) override { keyed_.tableField = name; }
    kv::com::ComPtr<IUnknown> table() override { return keyed_.table; }
    void setTable(IUnknown* table) override { keyed_.setTable(table); }
    std::string tableName() override { return keyed_.tableName; }
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = CLSID_Join;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;

private:
    KeyedTable keyed_;
};

}  // namespace kv::engine
