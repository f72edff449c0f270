#pragma once
// The edits of a feature class's edit session, kept apart from the file until
// they are saved: changed, inserted and deleted features by identifier, and
// the history of operations that undo and redo walk. Readers take a snapshot
// of the edits (an immutable state shared with the store until the next
// change), so cursors and drawing copies see one consistent set of edits.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/data/IEditOperation.h"

class OGRFeature;

namespace kv::engine {

struct FeatureEdit {
    enum Kind : uint8_t { Changed,
                          Inserted,
                          Deleted };
    Kind kind = Changed;
    // The feature as the session holds it; none for a deleted one. Never
    // changed once kept: a new edit keeps a new copy.
    std::shared_ptr<const OGRFeature> feature;
};

struct FeatureEditState {
    // By identifier; inserted features take identifiers above the file's.
    std::map<int64_t, FeatureEdit> edits;
    // Features of the file deleted, and features inserted, in this state.
    int64_t deletedCount = 0;
    int64_t insertedCount = 0;
    const FeatureEdit* find(int64_t id) const
    {
        auto it = edits.find(id);
        return it == edits.end() ? nullptr : &it->second;
    }
};

using FeatureEditSnapshot = std::shared_ptr<const FeatureEditState>;

class FeatureEditStore {
public:
    // The current edits; none while nothing is edited (readers then take
    // their fast path).
    FeatureEditSnapshot snapshot() const;
    bool empty() const { return !state_ || state_->edits.empty(); }
    const FeatureEditState* state() const { return state_.get(); }

    // Keeps a copy of feature (its identifier set) as the feature with that
    // identifier; inserted when the identifier is not the file's.
    void keepChanged(int64_t id, const OGRFeature& feature);
    // Keeps a new feature under a fresh identifier (set on the copy); returns it.
    int64_t keepInserted(const OGRFeature& feature, int64_t fileMaxId);
    void keepDeleted(int64_t id);
    // Whether the session took the feature away: deleted, or inserted and
    // then undone. Such a feature takes no further changes.
    bool isGone(int64_t id) const;

    // Operations: changes between begin and end are one; a change outside
    // is an operation of its own. Returns true when end closed an operation
    // that changed something.
    void beginOperation();
    bool endOperation();
    bool inOperation() const { return depth_ > 0; }
    // Takes back every change of the open operation (however deeply it was
    // begun) and closes it without a trace in the history. Returns true when
    // there was an open operation.
    bool abortOperation();
    // Takes back / makes again up to count operations; the number done.
    int32_t undo(int32_t count);
    int32_t redo(int32_t count);
    // Operations applied and not yet saved.
    int32_t pending() const { return applied_; }
    bool canUndo() const { return applied_ > 0; }
    bool canRedo() const { return applied_ < int32_t(history_.size()); }

    // The identifiers removed by the changes since the last call.
    std::vector<int32_t> takeRemoved();
    // The features the changes since the last call touched, each listed once
    // by what became of it over them all.
    FeatureChanges takeChanges();
    // After a successful save: nothing kept, no history.
    void clear();
    // When the fields changed while nothing was kept: the features of the
    // history have the old fields and cannot come back.
    void dropHistory();

private:
    struct Change {
        int64_t id;
        std::optional<FeatureEdit> before;
        std::optional<FeatureEdit> after;
    };
    using Operation = std::vector<Change>;
    FeatureEditState& writable();
    void set(int64_t id, const std::optional<FeatureEdit>& edit);
    void record(int64_t id, std::optional<FeatureEdit> after);
    void applyAll(const Operation& op, bool forward);
    bool gone(int64_t id, const std::optional<FeatureEdit>& edit) const;
    // Notes what a change from `from` to `to` did to the feature.
    void noteTouched(int64_t id, const std::optional<FeatureEdit>& from, const std::optional<FeatureEdit>& to);

    std::shared_ptr<FeatureEditState> state_;
    std::vector<Operation> history_;
    int32_t applied_ = 0;
    int32_t depth_ = 0;
    Operation open_;
    // Where each feature of the open operation stands in it: a change of a
    // feature met before is found without walking the operation.
    std::unordered_map<int64_t, size_t> openIndex_;
    int64_t nextId_ = -1;
    std::vector<int32_t> removed_;
    // Touched since the last takeChanges: whether each was there before the
    // first change and is there after the last.
    std::unordered_map<int64_t, std::pair<bool, bool>> touched_;
    std::set<int64_t> insertedIds_;
};

}  // namespace kv::engine
