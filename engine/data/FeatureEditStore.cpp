/*
 * Holds the feature edits of a session in memory, over a file that is left as it is, with undo and
 * redo. The keep methods pass through record(), which updates the current state and writes a
 * before/after pair either to the open operation or straight to the history as a step of its own.
 * Undo and redo replay those pairs. Each change also feeds the removed and touched lists, which
 * callers collect and empty with the take methods.
 */
#include "engine/data/FeatureEditStore.h"

#include <algorithm>
#include <ogrsf_frmts.h>

namespace kv::engine {

namespace {

std::shared_ptr<const OGRFeature> copyOf(const OGRFeature& feature, int64_t id)
{
    OGRFeatureUniquePtr copy(feature.Clone());
    copy->SetFID(id);
    // The shared pointer takes over the unique one's deleter, GDAL's own.
    return std::shared_ptr<const OGRFeature>(std::move(copy));
}

}  // namespace

FeatureEditSnapshot FeatureEditStore::snapshot() const
{
    if (empty()) return {};
    return state_;
}

// Call this anew for each change and do not hold on to the reference: once a snapshot shares the
// state, the next call moves the store to a fresh copy.
FeatureEditState& FeatureEditStore::writable()
{
    // Readers hold the old state: it is copied, never changed under them.
    if (!state_) state_ = std::make_shared<FeatureEditState>();
    else if (state_.use_count() > 1)
        state_ = std::make_shared<FeatureEditState>(*state_);
    return *state_;
}

bool FeatureEditStore::gone(int64_t id, const std::optional<FeatureEdit>& edit) const
{
    // Without an edit a feature of the file is there; one the session
    // inserted is not.
    if (!edit) return insertedIds_.count(id) > 0;
    return edit->kind == FeatureEdit::Deleted;
}

void FeatureEditStore::set(int64_t id, const std::optional<FeatureEdit>& edit)
{
    FeatureEditState& s = writable();
    auto count = [&s](const FeatureEdit& e, int64_t step) {
        if (e.kind == FeatureEdit::Deleted) s.deletedCount += step;
        else if (e.kind == FeatureEdit::Inserted)
            s.insertedCount += step;
    };
    if (auto it = s.edits.find(id); it != s.edits.end()) {
        // The old entry leaves the counters before the new one enters, so changing an inserted
        // feature gives -1 and +1 and the count stays right.
        count(it->second, -1);
        s.edits.erase(it);
    }
    if (edit) {
        count(*edit, 1);
        s.edits.emplace(id, *edit);
    }
}

void FeatureEditStore::record(int64_t id, std::optional<FeatureEdit> after)
{
    std::optional<FeatureEdit> before;
    // The old edit is copied because set() erases the entry this pointer refers to.
    if (const FeatureEdit* cur = state_ ? state_->find(id) : nullptr) before = *cur;
    if (gone(id, after) && !gone(id, before)) removed_.push_back(static_cast<int32_t>(id));
    noteTouched(id, before, after);
    set(id, after);
    if (depth_ > 0) {
        // An operation keeps one entry per feature, with its first before and its latest after: A
        // to B to C is stored as A to C. The index tried here is the one push_back() will fill.
        if (auto [it, added] = openIndex_.try_emplace(id, open_.size()); !added) {
            open_[it->second].after = std::move(after);
        } else {
            open_.push_back({id, std::move(before), std::move(after)});
        }
        return;
    }
    // A new edit discards the undone steps. With 5 steps of which 2 are undone, applied_ is 3; the
    // history is cut to 3 and then grows to 4.
    history_.resize(static_cast<size_t>(applied_));
    history_.push_back({{id, std::move(before), std::move(after)}});
    ++applied_;
}

void FeatureEditStore::keepChanged(int64_t id, const OGRFeature& feature)
{
    const FeatureEdit* cur = state_ ? state_->find(id) : nullptr;
    // A changed insert stays an insert, since the file has no such feature to change.
    const auto kind = cur && cur->kind == FeatureEdit::Inserted ? FeatureEdit::Inserted : FeatureEdit::Changed;
    record(id, FeatureEdit{kind, copyOf(feature, id)});
}

int64_t FeatureEditStore::keepInserted(const OGRFeature& feature, int64_t fileMaxId)
{
    if (nextId_ <= fileMaxId) nextId_ = fileMaxId + 1;
    // The new identifier lies above both the file's highest and the highest edited one: with 10 in
    // the file and 12 among the edits it is 13.
    if (state_ && !state_->edits.empty()) nextId_ = std::max(nextId_, state_->edits.rbegin()->first + 1);
    const int64_t id = nextId_++;
    // This must precede record(), where gone() would otherwise take the new identifier for a
    // feature of the file and the insert would be reported as a change.
    insertedIds_.insert(id);
    record(id, FeatureEdit{FeatureEdit::Inserted, copyOf(feature, id)});
    return id;
}

bool FeatureEditStore::isGone(int64_t id) const
{
    const FeatureEdit* cur = state_ ? state_->find(id) : nullptr;
    return gone(id, cur ? std::optional<FeatureEdit>(*cur) : std::nullopt);
}

void FeatureEditStore::keepDeleted(int64_t id)
{
    // Deleting what is gone changes nothing (and must not leave a delete of
    // an identifier the file never had).
    if (isGone(id)) return;
    const FeatureEdit* cur = state_ ? state_->find(id) : nullptr;
    // A feature inserted in the session simply goes again.
    if (cur && cur->kind == FeatureEdit::Inserted) record(id, std::nullopt);
    else
        record(id, FeatureEdit{FeatureEdit::Deleted, nullptr});
}

void FeatureEditStore::beginOperation()
{
    // Operations nest; the outermost one alone starts the list and, in endOperation(), becomes a
    // history step.
    if (depth_++ == 0) {
        open_.clear();
        openIndex_.clear();
    }
}

// True only when a step was added to the history: ending an inner level or an operation without
// edits gives false.
bool FeatureEditStore::endOperation()
{
    if (depth_ == 0 || --depth_ > 0) return false;
    if (open_.empty()) return false;
    history_.resize(static_cast<size_t>(applied_));
    history_.push_back(std::move(open_));
    open_.clear();
    openIndex_.clear();
    ++applied_;
    return true;
}

bool FeatureEditStore::abortOperation()
{
    if (depth_ == 0) return false;
    // Aborting ends all nested levels at once and reverts their edits without touching the
    // history.
    depth_ = 0;
    applyAll(open_, false);
    open_.clear();
    openIndex_.clear();
    return true;
}

void FeatureEditStore::applyAll(const Operation& op, bool forward)
{
    auto apply = [this](const Change& c, const std::optional<FeatureEdit>& from, const std::optional<FeatureEdit>& to) {
        // Undoing an insert or redoing a delete makes a feature vanish too, so it is listed just
        // as in record().
        if (gone(c.id, to) && !gone(c.id, from)) removed_.push_back(static_cast<int32_t>(c.id));
        noteTouched(c.id, from, to);
        set(c.id, to);
    };
    if (forward)
        for (const Change& c : op) apply(c, c.before, c.after);
    else
        for (auto it = op.rbegin(); it != op.rend(); ++it) apply(*it, it->after, it->before);
}

int32_t FeatureEditStore::undo(int32_t count)
{
    int32_t done = 0;
    while (done < count && applied_ > 0) {
        // applied_ counts the steps in effect, so it also indexes the first undone one. At 3, undo
        // reverts step 2 and leaves 2; redo then applies step 2 again.
        applyAll(history_[static_cast<size_t>(--applied_)], false);
        ++done;
    }
    return done;
}

int32_t FeatureEditStore::redo(int32_t count)
{
    int32_t done = 0;
    while (done < count && applied_ < int32_t(history_.size())) {
        applyAll(history_[static_cast<size_t>(applied_++)], true);
        ++done;
    }
    return done;
}

std::vector<int32_t> FeatureEditStore::takeRemoved()
{
    std::vector<int32_t> out;
    out.swap(removed_);
    return out;
}

void FeatureEditStore::noteTouched(int64_t id, const std::optional<FeatureEdit>& from, const std::optional<FeatureEdit>& to)
{
    const bool before = !gone(id, from), after = !gone(id, to);
    // The first entry keeps whether the feature was there at the last takeChanges(); later edits
    // replace only the second flag. A feature inserted and then deleted ends as false, false and
    // appears in no list.
    auto [it, added] = touched_.try_emplace(id, before, after);
    if (!added) it->second.second = after;
}

FeatureChanges FeatureEditStore::takeChanges()
{
    FeatureChanges out;
    for (const auto& [id, was] : touched_) {
        const auto key = static_cast<int32_t>(id);
        if (was.first && was.second) out.changed.push_back(key);
        else if (was.second)
            out.appeared.push_back(key);
        else if (was.first)
            out.removed.push_back(key);
    }
    touched_.clear();
    for (auto* list : {&out.appeared, &out.removed, &out.changed}) std::sort(list->begin(), list->end());
    return out;
}

void FeatureEditStore::clear()
{
    state_.reset();
    history_.clear();
    open_.clear();
    openIndex_.clear();
    applied_ = 0;
    // Restarting below any file's identifiers makes the next insert number from the file's highest
    // again.
    nextId_ = -1;
    removed_.clear();
    touched_.clear();
    insertedIds_.clear();
}

void FeatureEditStore::dropHistory()
{
    // The edits stay in effect, and so do the inserted identifiers; they can just no longer be
    // undone or redone.
    history_.clear();
    open_.clear();
    openIndex_.clear();
    applied_ = 0;
}

}  // namespace kv::engine
