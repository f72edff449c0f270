// The pipeline that spreads a tool's work over threads: a run that ends early
// (a write that fails, as on a full disk, or a cancel) must not free the items
// the workers are still working on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "tools/OrderedPipeline.h"

namespace {

// Items that know whether they still exist: every live item's address is kept.
std::mutex liveLock;
std::set<const void*> live;

struct Item {
    int n = 0;
    Item() { std::lock_guard l(liveLock); live.insert(this); }
    Item(const Item& o) : n(o.n) { std::lock_guard l(liveLock); live.insert(this); }
    Item(Item&& o) noexcept : n(o.n) { std::lock_guard l(liveLock); live.insert(this); }
    Item& operator=(const Item&) = default;
    ~Item() { std::lock_guard l(liveLock); live.erase(this); }
};

bool alive(const Item& item)
{
    std::lock_guard l(liveLock);
    return live.count(&item) > 0;
}

}  // namespace

TEST(OrderedPipeline, ARunEndedEarlyKeepsItsItemsUntilTheWorkersHaveStopped)
{
    for (const bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "cancelled" : "a write failed");
        std::atomic<bool> cancel{false};
        std::atomic<int> goneWhileWorked{0};
        int read = 0;
        kv::tools::OrderedPipeline<Item> pipeline(4, 8, &cancel);
        bool ended = false;
        try {
            pipeline.run(
                [&](Item& i) {
                    i.n = read;
                    return ++read <= 200;
                },
                [&](Item& i, int) {
                    // Slow enough that the next chunk is still being worked on
                    // when the first write ends the run.
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                    if (!alive(i)) ++goneWhileWorked;
                },
                [&](Item&) {
                    if (byCancel) cancel = true;
                    else
                        throw std::runtime_error("No space left on device");
                });
            ended = true;
        } catch (const std::runtime_error&) {
            ended = true;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(goneWhileWorked.load(), 0);
    }
}
