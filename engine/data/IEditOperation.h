#pragma once
// Editing of layers: a layer that can be edited keeps its own edit session and
// its own history of operations. Changes made between startOperation and
// stopOperation form one operation, which undo and redo take back or make
// again as a whole. Nothing reaches the data until saveEdits succeeds;
// stopEditing drops what was not saved.
#include <cstdint>
#include <vector>

#include "engine/data/RenumberedIds.h"
#include "platform/com/ComPtr.h"

struct IEditOperation : IUnknown {
    static constexpr IID iid = kv::com::guid("{FEB4F3B3-654E-44C7-AA8C-ABA89D5D3D3A}");
    using Base = IUnknown;
    // Starts the layer's session; started is false when its data cannot be written.
    virtual HRESULT startEditing(bool& started) = 0;
    // Ends the session, dropping pending edits: S_OK, or S_FALSE when it
    // could not (the session and its edits stay).
    virtual HRESULT stopEditing() = 0;
    // Writes the pending edits: S_OK, or S_FALSE when writing failed (the
    // session and its edits stay, the data is left as it was).
    virtual HRESULT saveEdits() = 0;
    virtual void startOperation() = 0;
    virtual void stopOperation() = 0;
    // Takes back, or makes again, the last count operations of the layer.
    virtual void undo(int32_t count) = 0;
    virtual void redo(int32_t count) = 0;
    // The number of operations not yet saved.
    virtual int32_t pendingEdits() = 0;
};

// Whether a layer's data supports editing at all (a writable source of a
// format that can be updated).
struct ILayerEditSupport : IUnknown {
    static constexpr IID iid = kv::com::guid("{76B46C24-5E0B-4C1D-9A6F-3B2E8D7C4A15}");
    using Base = IUnknown;
    virtual bool supportsEditing() = 0;
};

// The edit session of a data source seen from outside: 1 while it is edited.
struct IEditSession : IUnknown {
    static constexpr IID iid = kv::com::guid("{70B9037B-26E0-4440-B157-07198BABDFA9}");
    using Base = IUnknown;
    virtual bool startEdit() = 0;
    virtual void endEdit() = 0;
    virtual int32_t editState() = 0;
};

// The features an edit, undo or redo touched, by what became of each.
struct FeatureChanges {
    // There now and not before: inserted, or their delete was taken back.
    std::vector<int32_t> appeared;
    // There before and gone now.
    std::vector<int32_t> removed;
    // There before and after, with other values or another shape.
    std::vector<int32_t> changed;
    // Any feature may have changed (the session was dropped): the lists say nothing.
    bool all = false;
};

// Told after the edits of a class changed what it holds: once per operation
// (and after undo, redo, save and stop).
struct IFeatureEditObserver {
    // removedIds: features that no longer exist (deleted, or inserted and
    // then taken back); selections drop them.
    virtual void featuresEdited(const std::vector<int32_t>& removedIds) = 0;
    // Just before featuresEdited: every feature the changes touched, so that
    // a follower can bring up to date what it shows of them alone.
    virtual void featuresChanged(const FeatureChanges&) {}
    // After a save: features inserted in the session got the identifiers
    // newIds gives (session id -> stored id, in runs); with all set, every
    // identifier may have moved (a format that packs its records).
    virtual void featuresRenumbered(const kv::engine::RenumberedIds& newIds, bool all) = 0;
    // Once for every operation the session recorded (a change made outside
    // an operation is one of its own); not for undo, redo, save or stop.
    virtual void editOperationMade() {}

protected:
    ~IFeatureEditObserver() = default;
};

// Offered by a class that keeps edit sessions: who is told of its edits.
struct IFeatureEditEvents : IUnknown {
    static constexpr IID iid = kv::com::guid("{5A0D7E31-C2B9-4F68-8E1A-94D3B6F20C57}");
    using Base = IUnknown;
    virtual void addEditObserver(IFeatureEditObserver* observer) = 0;
    virtual void removeEditObserver(IFeatureEditObserver* observer) = 0;
};
