#pragma once
// Interfaces of the layer model that the layer functions ask for and that the
// map and editing modules answer: legend groups and items (ordered insertion),
// edit support of feature layers.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"

struct ILegendItem : IUnknown {
    static constexpr IID iid = kv::com::guid("{BE8AA06A-1E9E-401F-BD0C-7537CA771C82}");
    using Base = IUnknown;

    virtual std::string label() = 0;
};

struct ILegendGroup : IUnknown {
    static constexpr IID iid = kv::com::guid("{944F254F-AC0C-44D8-B0A9-5135181F0759}");
    using Base = IUnknown;

    virtual int32_t itemCount() = 0;
    virtual kv::com::ComPtr<ILegendItem> item(int32_t index) = 0;
    virtual bool accepts(IUnknown* object, ILegendItem* after) = 0;
    // Inserts one past `after` (position 0 when after is none).
    virtual void insert(ILegendItem* item, ILegendItem* after) = 0;
    virtual bool mayLeave(ILegendItem* item) = 0;
    virtual void remove(ILegendItem* item) = 0;
};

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

// Marks a dataset that can be edited.
struct IEditableDataset : IUnknown {
    static constexpr IID iid = kv::com::guid("{C1E5A8D3-9B24-4F7E-A06D-3F2B8E1C5A94}");
    using Base = IUnknown;
};
