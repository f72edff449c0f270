#pragma once
// Adding and deleting the fields of a class or table. The change is made in
// the data at once, outside any edit session, and cannot be undone.
#include "engine/data/FieldValue.h"
#include "engine/data/IFields.h"
#include "platform/com/ComPtr.h"

struct IFieldsAlter : IUnknown {
    static constexpr IID iid = kv::com::guid("{6B1F4D82-39A7-4E5C-B0D6-2C8E7A9F1354}");
    using Base = IUnknown;
    // Adds a field with the definition's name, type code, length and
    // precision. S_OK, or a failure code with the reason kept (error info):
    // a name the format cannot hold (too long for a dBase file, a duplicate),
    // a type it cannot store, data that cannot be written, or pending edits.
    virtual HRESULT addField(IField* field) = 0;
    // Deletes the field given by its index (a whole number) or its name (a
    // text). S_OK, or a failure code with the reason kept.
    virtual HRESULT deleteField(const kv::engine::FieldValue& field) = 0;
};
