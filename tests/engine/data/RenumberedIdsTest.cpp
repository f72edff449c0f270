// The new identifiers a save tells: consecutive features that moved alike
// are one run, and every feature is found again whatever order it was told in.
#include <gtest/gtest.h>

#include "engine/data/RenumberedIds.h"

using kv::engine::RenumberedIds;

TEST(RenumberedIds, ConsecutiveFeaturesJoinOneRunAndEachIsFoundInAnyOrderOfTelling)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int64_t, int64_t>> told;
        size_t runs;
    } const cases[] = {
        {"a run of inserts kept its numbers", {{4, 4}, {5, 5}, {6, 6}, {7, 7}}, 1},
        {"a run shifted alike", {{10, 3}, {11, 4}, {12, 5}}, 1},
        {"a gap in the session's numbers", {{4, 4}, {5, 5}, {7, 6}, {8, 7}}, 2},
        {"the stored numbers jump", {{4, 4}, {5, 9}, {6, 10}}, 2},
        {"told out of order", {{8, 20}, {4, 4}, {6, 6}, {5, 5}}, 4},
        {"one feature", {{1, 1}}, 1},
    };
    for (const Case& c : cases) {
        RenumberedIds ids;
        for (auto [from, to] : c.told) ids.add(from, to);
        EXPECT_EQ(ids.runs().size(), c.runs) << c.what;
        EXPECT_EQ(ids.size(), int64_t(c.told.size())) << c.what;
        for (auto [from, to] : c.told) EXPECT_EQ(ids.find(from), to) << c.what << ": " << from;
        // Sorted and apart, so a lookup can halve its way to a run.
        for (size_t i = 1; i < ids.runs().size(); ++i)
            EXPECT_GE(ids.runs()[i].from, ids.runs()[i - 1].from + ids.runs()[i - 1].count) << c.what;
        // Features the save did not make are not found.
        EXPECT_EQ(ids.find(0), std::nullopt) << c.what;
        EXPECT_EQ(ids.find(1000), std::nullopt) << c.what;
    }
    RenumberedIds gap;
    gap.add(4, 4);
    gap.add(6, 6);
    EXPECT_EQ(gap.find(5), std::nullopt);
    EXPECT_TRUE(RenumberedIds().empty());
}
