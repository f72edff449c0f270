// The column layout of table windows: the order and frozen columns a layer
// keeps, and keeping the user's layout across reloads.
#include <gtest/gtest.h>

#include "tables/StoredColumnOrder.h"

TEST(ColumnLayout, StoredPlacesGiveTheFirstOrder)
{
    struct Case {
        const char* what;
        std::vector<StoredColumnPlace> columns;
        std::vector<int> order;
        int frozen;
    } cases[] = {
        {"nothing stored keeps the load order", {{}, {}, {}}, {1, 2, 3}, 0},
        {"positions as stored", {{true, 3}, {true, 1}, {true, 2}}, {2, 3, 1}, 0},
        {"a taken place gives the next free one", {{true, 2}, {true, 2}, {true, 1}}, {3, 1, 2}, 0},
        {"past the end: the last free places, closed up", {{true, 40}, {true, 40}, {true, 1}}, {3, 2, 1}, 0},
        {"gaps close up", {{true, 5}, {true, 9}, {true, 7}}, {1, 3, 2}, 0},
        {"unknown fields follow in load order", {{}, {true, 1}, {}}, {2, 1, 3}, 0},
        {"positions below 1 count as 1", {{true, 2}, {true, -4}}, {2, 1}, 0},
        {"frozen columns counted", {{true, 2, true}, {true, 1, true}, {true, 3}}, {2, 1, 3}, 2},
        {"never all frozen", {{true, 1, true}, {true, 2, true}}, {1, 2}, 1},
    };
    for (const auto& c : cases) {
        int frozen = -1;
        EXPECT_EQ(StoredColumnOrder(c.columns, frozen), c.order) << c.what;
        EXPECT_EQ(frozen, c.frozen) << c.what;
    }
}
