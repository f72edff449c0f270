#pragma once
// Field descriptions and field collections. Index -2 of a collection names the
// object-identifier (key) field; it is not counted.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"

struct IField : IUnknown {
    static constexpr IID iid = kv::com::guid("{DDD14EA9-8959-47C1-AA7B-BB24068724F8}");
    using Base = IUnknown;
    virtual std::string name() = 0;
    virtual void setName(const std::string& name) = 0;
    // An OLE DB type code (FieldTypes.h), possibly with the 0x10000 flag.
    virtual int32_t type() = 0;
    virtual void setType(int32_t type) = 0;
    virtual int32_t length() = 0;
    virtual void setLength(int32_t length) = 0;
    virtual std::string alias() = 0;
    virtual void setAlias(const std::string& alias) = 0;
};

struct IFieldPrecision : IUnknown {
    static constexpr IID iid = kv::com::guid("{A1F44E8F-E83B-4D81-B56C-88D95395F9E3}");
    using Base = IUnknown;
    virtual int32_t precision() = 0;
    virtual void setPrecision(int32_t decimals) = 0;
};

struct IFields : IUnknown {
    static constexpr IID iid = kv::com::guid("{F4582A7B-4B7F-420D-84B4-2C7289021C29}");
    using Base = IUnknown;
    // The field at index (0..count-1), the key field for -2, empty out of range.
    virtual kv::com::ComPtr<IField> field(int32_t index) = 0;
    // The number of fields, the key field not counted.
    virtual int32_t count() = 0;
    // Case-insensitive; -2 for the key field, -1 when there is none.
    virtual int32_t find(const std::string& name) = 0;
};

struct IFieldsEdit : IUnknown {
    static constexpr IID iid = kv::com::guid("{916A15D2-B2F9-46FD-AA92-B885C8572B0A}");
    using Base = IUnknown;
    // Appends (keeps order). A field of the key type becomes the key field.
    virtual void add(const kv::com::ComPtr<IField>& field) = 0;
};
