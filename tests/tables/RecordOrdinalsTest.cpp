// The position lists of a stand-alone table window.
#include <gtest/gtest.h>

#include "tables/RecordOrdinals.h"

using namespace kv::tables;
using Positions = std::vector<int32_t>;

TEST(RecordOrdinals, ComplementOfASortedList)
{
    EXPECT_EQ(ComplementPositions({}, 4), (Positions{0, 1, 2, 3}));
    EXPECT_EQ(ComplementPositions({0, 1, 2, 3}, 4), Positions{});
    EXPECT_EQ(ComplementPositions({1, 3}, 6), (Positions{0, 2, 4, 5}));
    EXPECT_EQ(ComplementPositions({0, 5}, 6), (Positions{1, 2, 3, 4}));
    // Positions past the count are ignored.
    EXPECT_EQ(ComplementPositions({2, 9}, 3), (Positions{0, 1}));
}

TEST(RecordOrdinals, DeletingFromTheTopKeepsTheSelectionOnItsRecords)
{
    // Highlighted 2 and 5 deleted (5 first) from the selection 1, 2, 5, 7.
    Positions selected{1, 2, 5, 7};
    ForgetDeletedPosition(selected, 5);
    EXPECT_EQ(selected, (Positions{1, 2, 6}));
    ForgetDeletedPosition(selected, 2);
    EXPECT_EQ(selected, (Positions{1, 5}));
    // A record deleted that was not in the list still moves the later ones.
    ForgetDeletedPosition(selected, 0);
    EXPECT_EQ(selected, (Positions{0, 4}));
}
