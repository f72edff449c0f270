/*
 * Keeps page edits as pairs of snapshots, with position_ counting the steps now in force: those
 * below it can be undone, those from it on redone. A caller takes Capture before changing the page
 * and hands the result to Record afterwards.
 */
#include "layout/PageUndoRecord.h"

namespace kv::layout {

bool PageUndoRecord::Record(IGraphicsLayer* layer, PageSnapshot before) { return Record(layer, std::move(before), {}); }

bool PageUndoRecord::Record(IGraphicsLayer* layer, PageSnapshot before, OtherState other)
{
    PageSnapshot after = CapturePage(layer, &before);
    if (!other && SamePage(before, after)) return false;
    // With five steps and two undone, position_ is 3, so steps 3 and 4 go and the new one lands at
    // index 3.
    steps_.resize(static_cast<size_t>(position_));
    steps_.push_back({std::move(before), std::move(after), std::move(other)});
    if (stepCount() > kMaxSteps) steps_.erase(steps_.begin(), steps_.end() - kMaxSteps);
    position_ = stepCount();
    return true;
}

const PageSnapshot* PageUndoRecord::latest() const
{
    if (position_ > 0) return &steps_[static_cast<size_t>(position_ - 1)].after;
    // With every step undone, the page matches the first step's before.
    if (!steps_.empty()) return &steps_.front().before;
    return nullptr;
}

PageSnapshot PageUndoRecord::Capture(IGraphicsLayer* layer) const { return CapturePage(layer, latest()); }

void PageUndoRecord::Discard(IGraphicsLayer* layer, const PageSnapshot& before) const
{
    if (layer) RestorePage(layer, before, live_);
}

bool PageUndoRecord::Undo(IGraphicsLayer* layer)
{
    if (!CanUndo() || !layer) return false;
    // The step in force sits one below position_, so Undo moves first and reads after; Redo reads
    // first and moves last.
    --position_;
    const Step& step = steps_[static_cast<size_t>(position_)];
    RestorePage(layer, step.before, live_);
    if (step.other) step.other(true);
    return true;
}

bool PageUndoRecord::Redo(IGraphicsLayer* layer)
{
    if (!CanRedo() || !layer) return false;
    const Step& step = steps_[static_cast<size_t>(position_)];
    RestorePage(layer, step.after, live_);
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
