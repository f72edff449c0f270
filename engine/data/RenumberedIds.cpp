/*
 * Maps session identifiers to stored ones through runs sorted by their first identifier. add
 * lengthens the last run or starts another, and find searches the runs by halves, then offsets
 * into the one it lands on.
 */
#include "engine/data/RenumberedIds.h"

#include <algorithm>

namespace kv::engine {

void RenumberedIds::add(int64_t from, int64_t to)
{
    ++size_;
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Both sides must continue: after 10..12 became 100..102, the pair 13, 103 lengthens the
        // run, but 13, 200 starts a new one.
        if (from == last.from + last.count && to == last.to + last.count) {
            ++last.count;
            return;
        }
        if (from < last.from) {
            // Out of order: a run of its own at its place.
            auto at = std::upper_bound(runs_.begin(), runs_.end(), from,
                                       [](int64_t id, const Run& r) { return id < r.from; });
            runs_.insert(at, Run{from, to, 1});
            return;
        }
    }
    runs_.push_back({from, to, 1});
}

std::optional<int64_t> RenumberedIds::find(int64_t from) const
{
    auto at = std::upper_bound(runs_.begin(), runs_.end(), from, [](int64_t id, const Run& r) { return id < r.from; });
    if (at == runs_.begin()) return std::nullopt;
    const Run& r = *std::prev(at);
    if (from >= r.from + r.count) return std::nullopt;
    return r.to + (from - r.from);
}

}  // namespace kv::engine
