#pragma once
// The display settings of a layer's fields: an alias and a hidden flag for
// each field, and the display field. They are kept by field name, so they
// follow their field when the data is opened again, and are written with the
// layer (only what differs from the field itself).
#include <map>
#include <string>

#include "engine/data/ITableSource.h"
#include "platform/com/ComObject.h"

namespace pugi {
class xml_node;
}

namespace kv::engine {

class FieldInfo : public kv::com::ComObject<IFieldInfo> {
public:
    explicit FieldInfo(std::string alias) : alias_(std::move(alias)) {}
    bool hidden() override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    std::string alias() override { return alias_; }
    void setAlias(const std::string& alias) override { alias_ = alias; }
    kv::com::ComPtr<IUnknown> formatter() override { return formatter_; }
    void setFormatter(IUnknown* formatter) override { formatter_ = formatter; }

private:
    std::string alias_;
    bool hidden_ = false;
    kv::com::ComPtr<IUnknown> formatter_;
};

class FieldInfoTable {
public:
    std::string displayField;
    // The entry of the field at index of fields, -2 the key field (made on
    // first use, its alias the field's name); none when there is no such field.
    kv::com::ComPtr<IFieldInfo> entry(IFields* fields, int32_t index);
    kv::com::ComPtr<IFieldInfo> entryByName(IFields* fields, const std::string& name);
    // Forgets the settings of a field that was deleted.
    void remove(const std::string& name) { entries_.erase(name); }
    // Writes a "FieldInfos" child under the layer's element; reads it back
    // (entries for fields the data no longer has are kept for the next save).
    void save(pugi::xml_node layer) const;
    void load(pugi::xml_node layer);

private:
    kv::com::ComPtr<IFieldInfo> entryOf(const std::string& name);
    std::map<std::string, kv::com::ComPtr<FieldInfo>> entries_;
};

}  // namespace kv::engine
