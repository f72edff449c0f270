#pragma once
// The engine's field description (`FieldDefinition`) and field collection
// (`FieldsEdit`), plus their conversion from OGR layer definitions.
#include <string>
#include <vector>

#include "engine/data/FieldTypes.h"
#include "engine/data/IFields.h"
#include "platform/com/ComObject.h"

class OGRFeatureDefn;
class OGRFieldDefn;

namespace kv::engine {

inline constexpr CLSID CLSID_FieldDefinition = kv::com::guid("{8E1742C4-4113-4BA0-836B-F7CD6EF2E8D9}");
inline constexpr CLSID CLSID_FieldsEdit = kv::com::guid("{865899DB-1AB9-4EB0-88AF-DE6F7D0CAE7D}");

class FieldDefinition : public kv::com::ComObject<IField, IFieldPrecision> {
public:
    FieldDefinition() = default;
    FieldDefinition(std::string name, int32_t type, int32_t length = 0, int32_t precision = 0)
        : name_(std::move(name)), type_(type), length_(length), precision_(precision)
    {
    }

    std::string name() override { return name_; }
    void setName(const std::string& name) override { name_ = name; }
    int32_t type() override { return type_; }
    void setType(int32_t type) override { type_ = type; }
    int32_t length() override { return length_; }
    void setLength(int32_t length) override { length_ = length; }
    std::string alias() override { return alias_.empty() ? name_ : alias_; }
    void setAlias(const std::string& alias) override { alias_ = alias; }
    int32_t precision() override { return precision_; }
    void setPrecision(int32_t decimals) override { precision_ = decimals; }

private:
    std::string name_;
    int32_t type_ = kFieldTypeText;
    int32_t length_ = 0;
    int32_t precision_ = 0;
    std::string alias_;
};

class FieldsEdit : public kv::com::ComObject<IFields, IFieldsEdit> {
public:
    kv::com::ComPtr<IField> field(int32_t index) override;
    int32_t count() override { return static_cast<int32_t>(fields_.size()); }
    int32_t find(const std::string& name) override;
    void add(const kv::com::ComPtr<IField>& field) override;

    // The key field directly (none when the source has no whole-number id).
    void setKeyField(const kv::com::ComPtr<IField>& field) { key_ = field; }

    // The attribute fields of an OGR layer; the key named keyName (empty: no key).
    static kv::com::ComPtr<FieldsEdit> fromOgr(OGRFeatureDefn* defn, const std::string& keyName);

private:
    std::vector<kv::com::ComPtr<IField>> fields_;
    kv::com::ComPtr<IField> key_;
};

// OGR field definition <-> type code.
int32_t fieldTypeFromOgr(const OGRFieldDefn& defn);
// An OGR field for an engine field; false for the key type or an unusable name.
bool ogrFieldFromEngine(IField* field, OGRFieldDefn& out);

}  // namespace kv::engine
