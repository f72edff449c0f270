// The window of a ranged reading: which ranges may be worked on at once, so
// that a range's result never takes the place of one not yet taken, and no
// range waits while its place is free. Driven through every schedule of a
// fixed seed's choosing: the rule answers the same way every run.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <vector>

#include "tools/RangeWindow.h"

using kv::tools::RangeWindow;

TEST(RangeWindow, ARangeStartsOnlyIntoAPlaceItsOwnerHasLeft)
{
    struct Case {
        size_t ranges, window;
    } cases[] = {{1, 1}, {3, 1}, {5, 8}, {8, 8}, {9, 8}, {17, 16}, {68, 16}, {40, 4}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            RangeWindow w(c.ranges, c.window);
            std::mt19937 pick(seed);
            std::vector<long> holder(c.window, -1);  // the untaken range whose result a place holds
            std::deque<size_t> running;               // started, not yet done
            std::set<size_t> done;
            size_t started = 0, taken = 0;
            while (!w.allTaken()) {
                const size_t held = started - taken;
                // Never a range refused while a place is free, never one let in without one.
                ASSERT_EQ(w.mayStart(), started < c.ranges && held < c.window)
                    << c.ranges << "/" << c.window << " seed " << seed << " at " << started;
                const int action = int(pick() % 3);
                if (action == 0 && w.mayStart()) {
                    const size_t r = w.start();
                    ASSERT_EQ(r, started++) << "ranges start in order";
                    ASSERT_LT(w.slotOf(r), c.window);
                    ASSERT_EQ(holder[w.slotOf(r)], -1) << "range " << r << " would take the place of range "
                                                       << holder[w.slotOf(r)] << " (window " << c.window << ")";
                    holder[w.slotOf(r)] = long(r);
                    running.push_back(r);
                } else if (action == 1 && !running.empty()) {
                    const size_t at = pick() % running.size();
                    done.insert(running[at]);
                    running.erase(running.begin() + long(at));
                } else if (done.count(w.oldest())) {
                    const size_t r = w.oldest();
                    ASSERT_EQ(holder[w.slotOf(r)], long(r)) << "the oldest range's result is where it was put";
                    holder[w.slotOf(r)] = -1;
                    w.take();
                    ++taken;
                }
            }
            EXPECT_EQ(started, c.ranges);
            EXPECT_TRUE(w.allStarted());
        }
    }
}
