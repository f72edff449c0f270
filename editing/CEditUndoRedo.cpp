/*
 * Keeps the edited objects in one list and the steps in another, where a step names a run of
 * entries by first index and count. position_ divides the steps into applied ones before it and
 * undone ones from it on. AddOperation appends entries, and PushStep turns a run of them into a
 * step, at once or when EndStep closes an open one. Undo and Redo move position_ by one and replay
 * the run it passes. The Drop methods take out steps with their entries and renumber what remains.
 */
#include "editing/CEditUndoRedo.h"

#include <algorithm>

#include "engine/data/IEditOperation.h"

int CEditUndoRedo::AddOperation(IUnknown* object)
{
    if (!object) return 0;
    // PushStep and OpenStep both set the flag, so the first entry after either cuts the undone
    // steps. With three one-entry steps and position_ 1, entries 1 and 2 go and the new entry gets
    // index 1.
    if (newStepPending_) dropRedoTail();
    operations_.emplace_back(object);
    const auto i = static_cast<int32_t>(operations_.size() - 1);
    if (newStepPending_) {
        newStepPending_ = false;
        // Taken again here because cutting the redo tail may have lowered the index that OpenStep
        // noted.
        firstOperation_ = i;
    }
    ++inOpenStep_;
    if (!stepOpen_) {
        firstOperation_ = i;
        countToPush_ = 1;
        PushStep();
    }
    return 1;
}

void CEditUndoRedo::OpenStep()
{
    inOpenStep_ = 0;
    stepOpen_ = true;
    firstOperation_ = operationCount();
    newStepPending_ = true;
}

void CEditUndoRedo::EndStep()
{
    if (stepOpen_ && inOpenStep_ > 0) {
        countToPush_ = inOpenStep_;
        PushStep();
    }
    inOpenStep_ = 0;
    stepOpen_ = false;
}

void CEditUndoRedo::PushStep()
{
    // Relies on AddOperation having cut the redo tail: only then does the new step stand at
    // position_, so that raising it marks this step as applied.
    steps_.push_back({firstOperation_, countToPush_});
    ++position_;
    newStepPending_ = true;
}

void CEditUndoRedo::dropRedoTail()
{
    if (position_ >= stepCount()) return;
    const auto first = static_cast<size_t>(steps_[static_cast<size_t>(position_)].first);
    if (first < operations_.size()) operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(first), operations_.end());
    steps_.erase(steps_.begin() + position_, steps_.end());
}

void CEditUndoRedo::replay(const tagLayUndoRedoInfo& step, bool undo)
{
    // In the order added: each entry takes back or redoes its own last
    // operation, so a layer met twice is asked twice.
    for (int32_t k = 0; k < step.count; ++k) {
        const auto i = static_cast<size_t>(step.first + k);
        if (i >= operations_.size()) break;
        auto operation = kv::com::query<IEditOperation>(operations_[i].get());
        if (!operation) continue;
        if (undo)
            operation->undo(1);
        else
            operation->redo(1);
    }
}

void CEditUndoRedo::Undo()
{
    // Comes before the range check, since dropping steps can lower position_.
    DropStepsOfEndedSessions();
    if (position_ <= 0) return;
    --position_;
    replay(steps_[static_cast<size_t>(position_)], true);
}

void CEditUndoRedo::Redo()
{
    DropStepsOfEndedSessions();
    if (position_ >= stepCount()) return;
    replay(steps_[static_cast<size_t>(position_)], false);
    ++position_;
}

void CEditUndoRedo::Reset()
{
    inOpenStep_ = 0;
    stepOpen_ = false;
    steps_.clear();
    operations_.clear();
    position_ = 0;
    firstOperation_ = 0;
    newStepPending_ = false;
    countToPush_ = 1;
}

int CEditUndoRedo::DropSteps(const std::function<bool(IUnknown*)>& reaches)
{
    const size_t n = operations_.size();
    std::vector<bool> dropped(n, false);
    std::vector<tagLayUndoRedoInfo> kept;
    int32_t position = 0;
    int count = 0;
    for (size_t s = 0; s < steps_.size(); ++s) {
        const tagLayUndoRedoInfo& step = steps_[s];
        bool drop = false;
        for (int32_t k = 0; k < step.count && !drop; ++k) {
            const auto i = static_cast<size_t>(step.first + k);
            drop = i < n && reaches(operations_[i].get());
        }
        if (!drop) {
            kept.push_back(step);
            // Only applied steps that stay count: with position_ 3 and step 1 dropped, the new
            // position is 2.
            if (static_cast<int32_t>(s) < position_) ++position;
            continue;
        }
        ++count;
        for (int32_t k = 0; k < step.count; ++k)
            if (const auto i = static_cast<size_t>(step.first + k); i < n) dropped[i] = true;
    }
    if (count == 0) return 0;
    // Entries move down by the number of dropped entries before them.
    std::vector<int32_t> moved(n + 1, 0);
    std::vector<kv::com::ComPtr<IUnknown>> operations;
    for (size_t i = 0; i < n; ++i) {
        moved[i] = static_cast<int32_t>(operations.size());
        if (!dropped[i]) operations.push_back(std::move(operations_[i]));
    }
    // The extra slot serves a firstOperation_ equal to n, as in an open step without entries. With
    // entry 1 of four dropped, moved is 0, 1, 1, 2, 3, so a step that began at 2 begins at 1.
    moved[n] = static_cast<int32_t>(operations.size());
    const auto renumber = [&](int32_t i) { return moved[static_cast<size_t>(std::clamp<int32_t>(i, 0, static_cast<int32_t>(n)))]; };
    for (tagLayUndoRedoInfo& step : kept) step.first = renumber(step.first);
    firstOperation_ = renumber(firstOperation_);
    operations_ = std::move(operations);
    steps_ = std::move(kept);
    position_ = position;
    return count;
}

int CEditUndoRedo::DropStepsOfSessionData()
{
    return DropSteps([](IUnknown* entry) { return static_cast<bool>(kv::com::query<IEditSession>(entry)); });
}

int CEditUndoRedo::DropStepsOfEndedSessions()
{
    return DropSteps([](IUnknown* entry) {
        auto session = kv::com::query<IEditSession>(entry);
        // An entry without IEditSession answers false, which keeps its step.
        return session && session->editState() != 1;
    });
}
