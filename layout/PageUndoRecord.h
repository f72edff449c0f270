#pragma once
// The undo and redo record of the page's graphics edits: each step holds the
// page before and after one edit (a drag, an arrange command, a properties
// change, a delete, an insert), so undo and redo each take one step. The
// record keeps the latest steps only, and the steps share the settings of
// elements they did not change.
#include <functional>
#include <vector>

#include "layout/PageSnapshot.h"

namespace kv::layout {

class PageUndoRecord {
public:
    // The steps kept; older ones are dropped.
    static constexpr int kMaxSteps = 100;

    // The page before an edit, sharing what did not change with the record.
    PageSnapshot Capture(IGraphicsLayer* layer) const;
    // Records an edit from the page before it; nothing when the edit changed
    // nothing. A new step drops the steps undone before it.
    bool Record(IGraphicsLayer* layer, PageSnapshot before);
    // What an edit changed beside the elements (the sheet of an applied
    // template): called with true on undo and false on redo.
    using OtherState = std::function<void(bool undo)>;
    // Records an edit that also changed other state: a step even when the
    // elements stayed the same.
    bool Record(IGraphicsLayer* layer, PageSnapshot before, OtherState other);
    bool Undo(IGraphicsLayer* layer);
    // Puts the page back as it was before an edit that is not kept (no step).
    void Discard(IGraphicsLayer* layer, const PageSnapshot& before) const;
    bool Redo(IGraphicsLayer* layer);
    void Reset();
    // Which map frames may come back on undo and redo: those of the
    // document's maps.
    void SetLiveFrame(LiveFrame live) { live_ = std::move(live); }

    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < stepCount(); }
    int stepCount() const { return static_cast<int>(steps_.size()); }
    int position() const { return position_; }

private:
    struct Step {
        PageSnapshot before;
        PageSnapshot after;
        OtherState other;
    };
    const PageSnapshot* latest() const;

    std::vector<Step> steps_;
    int position_ = 0;
    LiveFrame live_;
};

}  // namespace kv::layout
