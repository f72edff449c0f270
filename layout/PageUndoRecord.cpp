#include "layout/PageUndoRecord.h"

namespace kv::layout {

bool PageUndoRecord::Record(IGraphicsLayer* layer, PageSnapshot before)
{
    PageSnapshot after = CapturePage(layer);
    if (SamePage(before, after)) return false;
    steps_.resize(static_cast<size_t>(position_));
    steps_.push_back({std::move(before), std::move(after)});
    position_ = stepCount();
    return true;
}

bool PageUndoRecord::Undo(IGraphicsLayer* layer)
{
    if (!CanUndo() || !layer) return false;
    --position_;
    RestorePage(layer, steps_[static_cast<size_t>(position_)].before);
    return true;
}

bool PageUndoRecord::Redo(IGraphicsLayer* layer)
{
    if (!CanRedo() || !layer) return false;
    RestorePage(layer, steps_[static_cast<size_t>(position_)].after);
    ++position_;
    return true;
}

void PageUndoRecord::Reset()
{
    steps_.clear();
    position_ = 0;
}

}  // namespace kv::layout
