#include "layout/PageUndoRecord.h"

namespace kv::layout {

bool PageUndoRecord::Record(IGraphicsLayer* layer, PageSnapshot before) { return Record(layer, std::move(before), {}); }

bool PageUndoRecord::Record(IGraphicsLayer* layer, PageSnapshot before, OtherState other)
{
    PageSnapshot after = CapturePage(layer);
    if (!other && SamePage(before, after)) return false;
    steps_.resize(static_cast<size_t>(position_));
    steps_.push_back({std::move(before), std::move(after), std::move(other)});
    position_ = stepCount();
    return true;
}

bool PageUndoRecord::Undo(IGraphicsLayer* layer)
{
    if (!CanUndo() || !layer) return false;
    --position_;
    const Step& step = steps_[static_cast<size_t>(position_)];
    RestorePage(layer, step.before);
    if (step.other) step.other(true);
    return true;
}

bool PageUndoRecord::Redo(IGraphicsLayer* layer)
{
    if (!CanRedo() || !layer) return false;
    const Step& step = steps_[static_cast<size_t>(position_)];
    RestorePage(layer, step.after);
    if (step.other) step.other(false);
    ++position_;
    return true;
}

void PageUndoRecord::Reset()
{
    steps_.clear();
    position_ = 0;
}

}  // namespace kv::layout
