/*
 * Collects ids one at a time, gives them back by index, and drops them only all together.
 */
#pragma once
// Sets of feature identifiers (selections, highlighted rows).
#include <cstdint>

#include "platform/com/ComPtr.h"

struct ISelectionSet : IUnknown {
    static constexpr IID iid = kv::com::guid("{B4C5D6E7-F809-4B1A-9C2D-3E4F50617283}");
    using Base = IUnknown;
    // Takes 32-bit ids, whereas IIdFilter::ids returns 64-bit ones.
    virtual void add(int32_t id) = 0;
    virtual void clear() = 0;
    virtual int32_t idAt(int32_t index) = 0;
    virtual int32_t count() = 0;
    virtual bool highlightActive() = 0;
};
