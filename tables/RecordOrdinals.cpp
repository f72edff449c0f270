/*
 * Works on ascending lists of record positions in single passes; NormalisePositions gives the
 * order the other two rely on.
 */
#include "tables/RecordOrdinals.h"

#include <algorithm>

namespace kv::tables {

std::vector<int32_t> ComplementPositions(const std::vector<int32_t>& sorted, int32_t count)
{
    std::vector<int32_t> out;
    out.reserve(size_t(std::max<int64_t>(0, int64_t(count) - int64_t(sorted.size()))));
    int32_t next = 0;
    for (int32_t p : sorted) {
        for (; next < p && next < count; ++next) out.push_back(next);
        // A negative entry leaves next at 0. Sorted {1, 3} with count 5 gives 0, 2, 4.
        next = std::max(next, p + 1);
    }
    for (; next < count; ++next) out.push_back(next);
    return out;
}

void ForgetDeletedPosition(std::vector<int32_t>& sorted, int32_t position)
{
    auto at = std::lower_bound(sorted.begin(), sorted.end(), position);
    if (at != sorted.end() && *at == position) at = sorted.erase(at);
    // Starts behind the erased entry, so deleting position 3 turns {1, 3, 5} into {1, 4}.
    for (; at != sorted.end(); ++at) --*at;
}

void NormalisePositions(std::vector<int32_t>& positions)
{
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

}  // namespace kv::tables
