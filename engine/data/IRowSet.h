#pragma once
// The keys of a class's rows in table order, one per row: whole-number
// identifiers (kind 1) or texts (kind 16). A table window reads them first
// and fetches the records of the rows it shows by their keys.
#include <cstdint>

#include "engine/data/FieldValue.h"
#include "platform/com/ComPtr.h"

inline constexpr int32_t kRowKeyWhole = 1;
inline constexpr int32_t kRowKeyText = 16;

struct IRowSet : IUnknown {
    static constexpr IID iid = kv::com::guid("{4E7C2B19-8A53-4D06-B1F8-6D2A9C3E7F40}");
    using Base = IUnknown;
    // Back to the first row for next.
    virtual void restart() = 0;
    // The next row's key and identifier (the key itself for whole numbers,
    // the row's position for texts); false after the last row.
    virtual bool next(kv::engine::FieldValue& key, int32_t& id) = 0;
    // The key at position 0..count-1; empty out of range.
    virtual kv::engine::FieldValue keyAt(int32_t position) = 0;
    // The position of key; -1 when no row has it.
    virtual int32_t positionOf(const kv::engine::FieldValue& key) = 0;
    virtual int32_t keyKind() = 0;
    virtual int32_t count() = 0;
};

// Filling a new row set: its capacity, the kind of its keys, and the key of
// each position.
struct IRowBuffer : IUnknown {
    static constexpr IID iid = kv::com::guid("{8D3A6F24-C17E-4B95-A2D0-5E9B1C4F7A63}");
    using Base = IUnknown;
    virtual int32_t capacity() = 0;
    virtual void setCapacity(int32_t rows) = 0;
    // Puts key at position (the set grows to hold it). A whole number for
    // kind 1, a text for kind 16; E_INVALIDARG otherwise.
    virtual void add(int32_t position, const kv::engine::FieldValue& key) = 0;
    // Set before the first add.
    virtual void setKeyKind(int32_t kind) = 0;
};

// A class that hands out its rows' keys in table order.
struct IFeatureClass2 : IUnknown {
    static constexpr IID iid = kv::com::guid("{B7F05D3E-2A94-4C61-9E8B-0F1C6D2A5B38}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IRowSet> rowSet() = 0;
};
