#pragma once
// The identifiers a save gave to the features an edit session made: session
// identifier -> stored identifier. Kept as runs of consecutive identifiers
// that moved alike, so the many inserts of a load or a paste are one entry
// rather than one per feature.
#include <cstdint>
#include <optional>
#include <vector>

namespace kv::engine {

class RenumberedIds {
public:
    // `count` features from..from+count-1 became to..to+count-1.
    struct Run {
        int64_t from = 0, to = 0, count = 0;
    };

    // One feature, each told once; given in rising order of `from` it joins
    // the run before when it continues it (any order is taken, kept sorted).
    void add(int64_t from, int64_t to);
    // The stored identifier of session feature `from`, none when the save
    // did not make it.
    std::optional<int64_t> find(int64_t from) const;
    bool empty() const { return runs_.empty(); }
    // The number of features, not of runs.
    int64_t size() const { return size_; }
    // Sorted by `from`, not overlapping.
    const std::vector<Run>& runs() const { return runs_; }

private:
    std::vector<Run> runs_;
    int64_t size_ = 0;
};

}  // namespace kv::engine
