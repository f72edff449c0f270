#pragma once
// The display settings of the fields of a layer or a stand-alone table: an alias, a hidden flag and the
// column's place, width and frozen flag in table windows for each field, and
// the display field, and the number format of its values. They are kept by field name, so they
// follow their field when the data is opened again, and are written with the
// layer or table (only what differs from the field itself).
#include <algorithm>
#include <map>
#include <string>

#include "engine/data/ITableSource.h"
#include "platform/com/ComObject.h"

namespace pugi {
class xml_node;
}

namespace kv::engine {

class FieldInfo : public kv::com::ComObject<IFieldInfo, IFieldInfoLayout> {
public:
    explicit FieldInfo(std::string alias) : alias_(std::move(alias)) {}
    bool hidden() override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    std::string alias() override { return alias_; }
    void setAlias(const std::string& alias) override { alias_ = alias; }
    kv::com::ComPtr<IUnknown> formatter() override { return formatter_; }
    void setFormatter(IUnknown* formatter) override { formatter_ = formatter; }
    bool frozen() override { return frozen_; }
    void setFrozen(bool frozen) override { frozen_ = frozen; }
    int32_t position() override { return position_; }
    void setPosition(int32_t position) override { position_ = std::max(0, position); }
    int32_t width() override { return width_; }
    void setWidth(int32_t width) override { width_ = std::max(0, width); }
    // Whether it holds nothing but its field's own name.
    bool plain(const std::string& name) const
    {
        return alias_ == name && !hidden_ && !frozen_ && position_ == 0 && width_ == 0 && !formatter_;
    }

private:
    std::string alias_;
    bool hidden_ = false;
    bool frozen_ = false;
    int32_t position_ = 0;
    int32_t width_ = 0;
    kv::com::ComPtr<IUnknown> formatter_;
};

class FieldInfoTable {
public:
    std::string displayField;
    bool mapTips = false;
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
