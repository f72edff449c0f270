// Work a drawing waits for on a thread aside (the read of a few huge
// features, the opening of its data): a cancel leaves it running alone, and
// what is left so never holds back the reads of the drawings that follow.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/carto/ShapeReadAside.h"
#include "engine/display/CancelTracker.h"

namespace {

using namespace kv::engine;

// Reads that block until let go, as a read of a file on a stalled disk does.
struct StalledReads {
    std::mutex lock;
    std::condition_variable changed;
    bool letGo = false;
    int waiting = 0;
    void read()
    {
        std::unique_lock hold(lock);
        ++waiting;
        changed.notify_all();
        changed.wait(hold, [&] { return letGo; });
        --waiting;
    }
    void release()
    {
        {
            std::lock_guard hold(lock);
            letGo = true;
        }
        changed.notify_all();
    }
};

TEST(ReadAside, ReadsLeftByCancelledDrawingsDoNotHoldBackTheNextDrawing)
{
    auto stalled = std::make_shared<StalledReads>();
    // More cancelled drawings than the pool aside has threads, each leaving
    // its read blocked.
    const int left = 2 * std::max(4, 2 * QThread::idealThreadCount()) + 2;
    std::vector<std::thread> drawings;
    std::atomic<int> stopped{0};
    for (int i = 0; i < left; ++i)
        drawings.emplace_back([&, stalled] {
            auto tracker = kv::com::make<CancelTracker>();
            tracker->cancel();
            if (!waitAside([stalled] { stalled->read(); }, tracker.get())) ++stopped;
        });
    for (auto& d : drawings) d.join();
    EXPECT_EQ(stopped.load(), left) << "a cancel ends the wait at once";

    // The next drawing, not cancelled: its read runs at once.
    std::promise<bool> read;
    auto answer = read.get_future();
    std::thread next([&] {
        auto tracker = kv::com::make<CancelTracker>();
        std::atomic<bool> ran{false};
        const bool done = waitAside([&ran] { ran = true; }, tracker.get());
        read.set_value(done && ran.load());
    });
    const bool inTime = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        std::lock_guard hold(stalled->lock);
        EXPECT_GT(stalled->waiting, 0) << "the reads left behind are still blocked";
    }
    // Everything goes before the test ends, whatever happened.
    stalled->release();
    next.join();
    ASSERT_TRUE(inTime) << "the next drawing's read waited behind the reads left by the cancelled ones";
    EXPECT_TRUE(answer.get());
}

}  // namespace
