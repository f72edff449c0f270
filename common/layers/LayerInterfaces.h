#pragma once
// Interfaces of the layer model that the layer functions ask for and that the
// editing modules answer: edit support of feature layers.
#include <cstdint>
#include <string>

#include "engine/data/IWorkspaceEdit.h"
#include "platform/com/ComPtr.h"

// Edit support of a feature layer's source.
struct IFeatureSourceEdit : IUnknown {
    static constexpr IID iid = kv::com::guid("{4A7D2E91-6C3B-4F58-9E1A-0B5D8C2F7A36}");
    using Base = IUnknown;

    virtual bool editingSupported() = 0;
    // The class edits go to (a layer over a view of another class names it).
    virtual kv::com::ComPtr<IUnknown> sourceClass() = 0;
};

struct IEditState : IUnknown {
    static constexpr IID iid = kv::com::guid("{70B9037B-5D1E-4C2A-8F63-1E9A4B7C0D25}");
    using Base = IUnknown;

    // 0 not editing, 1 editing.
    virtual int32_t editState() = 0;
    // Whether edits may be made now (a lock may forbid them).
    virtual bool canEditNow() = 0;
};
