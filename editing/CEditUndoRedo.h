#pragma once
// The undo and redo record of a map frame's edits. It knows no edit: it keeps
// the edited objects (layers answering IEditOperation) in the order they
// reported an operation, and steps, each a run of consecutive entries. Undo
// and Redo replay one step, asking each of its entries, in the order they
// were added, to take back or make again its own last operation.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/com/ComPtr.h"

struct tagLayUndoRedoInfo {
    int32_t first = 0;
    int32_t count = 0;
};

class CEditUndoRedo {
public:
    CEditUndoRedo() = default;
    virtual ~CEditUndoRedo() = default;
    CEditUndoRedo(const CEditUndoRedo&) = delete;
    CEditUndoRedo& operator=(const CEditUndoRedo&) = delete;

    // Records an entry: 0 for no object, else 1. Outside an open step every
    // entry is a step of its own. The first entry of a new step drops the
    // steps undone before (the redo tail).
    int AddOperation(IUnknown* object);
    // Opens a step: the entries added until EndStep form one step.
    void OpenStep();
    // Closes the open step; a step without entries leaves no trace.
    void EndStep();
    // Appends the step of the current first entry and count (internal to
    // AddOperation and EndStep; kept callable as the editing commands close
    // their steps the same way).
    void PushStep();
    // Undo and Redo first forget the steps that reach data whose edit
    // session ended (DropStepsOfEndedSessions), so that no step is ever
    // applied to data no longer under edit.
    void Undo();
    void Redo();
    // Forgets every step and entry; an open step is closed.
    void Reset();
    // Forgets every step that has an entry reaches() answers true for, with
    // its entries; the other steps keep their order and the position still
    // stands after the applied steps that remain. The entries of an open
    // step stay. The number of steps forgotten.
    int DropSteps(const std::function<bool(IUnknown*)>& reaches);
    // The steps reaching data kept in an edit session (feature layers,
    // their classes, tables), or only those whose session has ended. Steps
    // of self-contained objects (graphic elements) stay.
    int DropStepsOfSessionData();
    int DropStepsOfEndedSessions();

    // The number of steps applied; undo is possible while above 0, redo
    // while below stepCount().
    int32_t position() const { return position_; }
    int32_t stepCount() const { return static_cast<int32_t>(steps_.size()); }
    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < stepCount(); }
    bool stepOpen() const { return stepOpen_; }
    int32_t operationCount() const { return static_cast<int32_t>(operations_.size()); }
    const std::vector<tagLayUndoRedoInfo>& steps() const { return steps_; }
    IUnknown* operationAt(int32_t i) const { return operations_.at(static_cast<size_t>(i)).get(); }

private:
    void dropRedoTail();
    void replay(const tagLayUndoRedoInfo& step, bool undo);

    int32_t inOpenStep_ = 0;
    bool stepOpen_ = false;
    bool newStepPending_ = false;
    int32_t firstOperation_ = 0;
    int32_t countToPush_ = 1;
    std::vector<tagLayUndoRedoInfo> steps_;
    std::vector<kv::com::ComPtr<IUnknown>> operations_;
    int32_t position_ = 0;
};
