/*
 * Translates field descriptions between OGR layer definitions and the engine's field objects, and
 * keeps a class's fields as a collection. fromOgr fills the collection from a layer, using
 * fieldTypeFromOgr for each type, and ogrFieldFromEngine goes the other way for one field. The key
 * field is held apart from the attribute fields: it has its own index, is not counted, and is
 * never turned into an OGR field.
 */
#include "engine/data/Fields.h"

#include <ogr_feature.h>

#include "platform/com/AsciiChars.h"

namespace kv::engine {

using kv::com::ComPtr;

ComPtr<IField> FieldsEdit::field(int32_t index)
{
    // Tested before the range check because the key lies outside fields_; the result is empty when
    // there is no key.
    if (index == kObjectIdFieldIndex) return key_;
    if (index < 0 || index >= count()) return {};
    return fields_[static_cast<size_t>(index)];
}

int32_t FieldsEdit::find(const std::string& name)
{
    // Attribute fields are searched first, so one sharing the key's name hides the key, and the
    // first of several equal names wins.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (kv::com::asciiEqualsNoCase(fields_[i]->name(), name)) return static_cast<int32_t>(i);
    if (key_ && kv::com::asciiEqualsNoCase(key_->name(), name)) return kObjectIdFieldIndex;
    return -1;
}

void FieldsEdit::add(const ComPtr<IField>& field)
{
    if (!field) return;
    // A key goes to its own slot, replacing any earlier one, so the positions of the attribute
    // fields do not shift.
    if (field->type() == kObjectIdFieldType) {
        key_ = field;
        return;
    }
    fields_.push_back(field);
}

int32_t fieldTypeFromOgr(const OGRFieldDefn& defn)
{
    switch (defn.GetType()) {
    case OFTInteger:
        if (defn.GetSubType() == OFSTBoolean) return kFieldTypeBool;
        if (defn.GetSubType() == OFSTInt16) return kFieldTypeInt16;
        return kFieldTypeInt32;
    case OFTInteger64: return kFieldTypeInt64;
    case OFTReal: return defn.GetSubType() == OFSTFloat32 ? kFieldTypeSingle : kFieldTypeDouble;
    case OFTDate:
    case OFTDateTime:
    case OFTTime: return kFieldTypeDate;
    case OFTBinary: return kFieldTypeBinary;
    // Strings end here, and so do OGR's list types.
    default: return kFieldTypeText;
    }
}

// The refusals come before the first write, so out is unchanged when the result is false.
bool ogrFieldFromEngine(IField* field, OGRFieldDefn& out)
{
    if (!field) return false;
    const int32_t type = field->type();
    if (type == kObjectIdFieldType) return false;
    const std::string name = field->name();
    if (name.empty()) return false;
    out.SetName(name.c_str());
    // Cleared before the type is set, because OGR checks that type and subtype fit together and
    // out may carry an old subtype. For the same reason each branch below sets the type first.
    out.SetSubType(OFSTNone);
    const int32_t t = baseFieldType(type);
    int32_t precision = 0;
    if (auto p = kv::com::query<IFieldPrecision>(field)) precision = p->precision();
    if (t == kFieldTypeBool) {
        out.SetType(OFTInteger);
        out.SetSubType(OFSTBoolean);
    } else if (t == kFieldTypeInt64 || t == kFieldTypeUInt64 || t == kFieldTypeUInt32) {
        // Unsigned 32-bit values need the wider type: 4294967295 does not fit OGR's signed 32-bit
        // integer, which ends at 2147483647.
        out.SetType(OFTInteger64);
    } else if (isIntegerFieldType(t)) {
        out.SetType(OFTInteger);
        if (t == kFieldTypeInt16) out.SetSubType(OFSTInt16);
    } else if (isRealFieldType(t)) {
        out.SetType(OFTReal);
        if (t == kFieldTypeSingle) out.SetSubType(OFSTFloat32);
        out.SetPrecision(precision);
    } else if (t == kFieldTypeDate) {
        out.SetType(OFTDate);
    } else if (t == kFieldTypeBinary) {
        out.SetType(OFTBinary);
    } else {
        out.SetType(OFTString);
    }
    if (field->length() > 0) out.SetWidth(field->length());
    const std::string alias = field->alias();
    // FieldDefinition answers its name when no alias was set, so an alias equal to the name is not
    // written.
    if (!alias.empty() && alias != name) out.SetAlternativeName(alias.c_str());
    return true;
}

ComPtr<FieldsEdit> FieldsEdit::fromOgr(OGRFeatureDefn* defn, const std::string& keyName)
{
    auto fields = kv::com::make<FieldsEdit>();
    if (!keyName.empty()) fields->setKeyField(kv::com::make<FieldDefinition>(keyName, kObjectIdFieldType, 4));
    if (!defn) return fields;
    const int n = defn->GetFieldCount();
    fields->fields_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const OGRFieldDefn* fd = defn->GetFieldDefn(i);
        auto f = kv::com::make<FieldDefinition>(fd->GetNameRef(), fieldTypeFromOgr(*fd), fd->GetWidth(),
                                                fd->GetPrecision());
        if (fd->GetAlternativeNameRef() && *fd->GetAlternativeNameRef()) f->setAlias(fd->GetAlternativeNameRef());
        // Appended in OGR order without going through add, so index i here is also the OGR field
        // index i.
        fields->fields_.push_back(f);
    }
    return fields;
}

}  // namespace kv::engine
