#pragma once
// One attribute join: its table, the key field of the layer's rows and the
// key field of the table. Stored by the table's data path, reopened from it.
#include "engine/data/IJoins.h"
#include "engine/data/StoredDataSource.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

inline constexpr CLSID CLSID_Join = kv::com::guid("{303AB05E-7F62-477C-BE4B-B98947744C62}");

class Join : public kv::com::ComObject<IJoin, IJoinDefinition, IPersist, IPersistXML> {
public:
    kv::com::ComPtr<IJoin> build(IUnknown* item, IUnknown* application) override;
    std::string sourceField() override { return sourceField_; }
    void setSourceField(const std::string& name) override { sourceField_ = name; }
    std::string tableField() override { return tableField_; }
    void setTableField(const std::string& name) override { tableField_ = name; }
    kv::com::ComPtr<IUnknown> table() override { return table_; }
    void setTable(IUnknown* table) override;
    std::string tableName() override { return name_; }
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
    std::string sourceField_;
    std::string tableField_;
    kv::com::ComPtr<IUnknown> table_;
    std::string name_;
    StoredDataSource data_;
};

}  // namespace kv::engine
