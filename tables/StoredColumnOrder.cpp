/*
 * Puts each known column into a table of slots at or near its stored position, then reads the
 * slots from left to right and appends the unknown columns.
 */
#include "tables/StoredColumnOrder.h"

#include <algorithm>

std::vector<int> StoredColumnOrder(const std::vector<StoredColumnPlace>& columns, int& frozenCount)
{
    const int n = int(columns.size());
    // Slots 1 .. n + 8 (room for positions kept for fields now hidden or gone).
    constexpr int kFree = -999;
    const int slots = n + 9;
    std::vector<int> slot(size_t(slots), kFree);
    std::vector<bool> placed(size_t(n), false);
    for (int c = 0; c < n; ++c) {
        if (!columns[size_t(c)].known) continue;
        // Earlier columns win a contested slot: stored positions 2, 2, 1 fill slots 2, 3, 1 and
        // give the order 3, 1, 2.
        const int wanted = std::clamp(columns[size_t(c)].position, 1, slots - 1);
        int at = -1;
        for (int s = wanted; s < slots && at < 0; ++s)
            if (slot[size_t(s)] == kFree) at = s;
        for (int s = wanted - 1; s >= 1 && at < 0; --s)
            if (slot[size_t(s)] == kFree) at = s;
        if (at < 0) continue;
        slot[size_t(at)] = c + 1;
        placed[size_t(c)] = true;
    }
    std::vector<int> order;
    order.reserve(size_t(n));
    for (int s = 1; s < slots; ++s)
        if (slot[size_t(s)] != kFree) order.push_back(slot[size_t(s)]);
    for (int c = 0; c < n; ++c)
        if (!placed[size_t(c)]) order.push_back(c + 1);

    frozenCount = 0;
    for (const auto& c : columns)
        if (c.known && c.frozen) ++frozenCount;
    // Leaves at least one column to scroll: a single frozen column gives 0.
    if (n > 0 && frozenCount >= n) frozenCount = n - 1;
    return order;
}
