#pragma once
// Changes of the sketch that the user made as one act (a drag, a command
// that removes several parts) are one step of the sketch's own undo: the
// step is open while this object lives.
#include "engine/editing/IGeometryEditTool.h"
#include "platform/com/ComPtr.h"

class SketchStep {
public:
    explicit SketchStep(IGeometryEditTool* editor) : steps_(kv::com::query<ISketchSteps>(editor))
    {
        if (steps_) steps_->openStep();
    }
    ~SketchStep()
    {
        if (steps_) steps_->closeStep();
    }
    SketchStep(const SketchStep&) = delete;
    SketchStep& operator=(const SketchStep&) = delete;

private:
    kv::com::ComPtr<ISketchSteps> steps_;
};
