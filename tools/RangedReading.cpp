#include "tools/RangedReading.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "engine/data/IReadingCopy.h"
#include "engine/geometry/GeosInterrupt.h"
#include "platform/com/ComError.h"
#include "tools/OrderedPipeline.h"
#include "tools/RangeWindow.h"

namespace kv::tools {

RangedReading::RangedReading(IFeatureClass* featureClass, int threads, size_t rangeSize)
    : threads_(threads < 1 ? UsableCores() : threads)
{
    // One thread gains nothing from ranges: it reads the class in order.
    if (!featureClass || threads_ < 2) return;
    auto ranged = kv::com::query<IRangeReading>(featureClass);
    auto copying = kv::com::query<IReadingCopy>(featureClass);
    if (!ranged || !copying) return;
    positions_ = ranged->rangePositions();
    if (auto source = kv::com::query<ILayerDataSource>(featureClass)) name_ = source->path();
    if (positions_ <= 0) return;
    std::vector<Copy> copies;
    for (int i = 0; i < threads_; ++i) {
        kv::com::ComPtr<IUnknown> copy = copying->readingCopy();
        auto ranges = kv::com::query<IRangeReading>(copy.get());
        // A copy that sees the data otherwise (edits made meanwhile) would
        // read other ranges: the class is read in order then.
        if (!ranges || ranges->rangePositions() != positions_) return;
        copies.push_back({ranges, copy});
    }
    // Some sixteen ranges a thread, so that a slow one (features larger
    // than others) holds the rest up little, but not so small that the
    // positioning of each shows.
    const auto perRange = static_cast<size_t>(positions_ / (int64_t(threads_) * 16) + 1);
    rangeSize_ = rangeSize > 0 ? rangeSize : std::clamp<size_t>(perRange, 4096, 65536);
    ranges_ = static_cast<size_t>((positions_ + int64_t(rangeSize_) - 1) / int64_t(rangeSize_));
    window_ = size_t(threads_) * 4;
    copies_ = std::move(copies);
}

bool RangedReading::run(IFeatureFilter* filter, const std::function<void(size_t, ShapeReader&, int)>& work,
                        const std::function<void(size_t)>& take, const std::atomic<bool>* cancel)
{
    if (!available()) return false;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    std::mutex m;
    std::condition_variable cv;
    RangeWindow order(ranges_, window_);  // under m
    std::vector<char> ready(order.window(), 0);
    bool quit = false;
    std::exception_ptr error;

    // A range read and worked on by the thread of slot; false when the run ends.
    auto doRange = [&](size_t range, int slot) {
        try {
            const int64_t first = int64_t(range * rangeSize_);
            // The last range reads to the end, wherever the data ends now.
            const int64_t end = range + 1 == ranges_ ? -1 : first + int64_t(rangeSize_);
            kv::com::ComPtr<IFeatureCursor> cursor = copies_[size_t(slot)].ranges->searchRange(filter, first, end);
            // Never a range left out unsaid: the run fails instead.
            if (!cursor)
                throw kv::com::ComError(E_FAIL, IFeatureCursor::iid,
                                        "Reading " + name_ + " failed: its features " + std::to_string(first) +
                                            " onwards could not be reached");
            ShapeReader reader(cursor);
            work(range, reader, slot);
        } catch (...) {
            std::lock_guard lock(m);
            if (!error) error = std::current_exception();
            quit = true;
        }
        {
            std::lock_guard lock(m);
            ready[order.slotOf(range)] = 1;
        }
        cv.notify_all();
    };

    std::vector<std::thread> workers;
    struct Stop {
        std::mutex& m;
        std::condition_variable& cv;
        bool& quit;
        std::vector<std::thread>& w;
        ~Stop()
        {
            {
                std::lock_guard lock(m);
                quit = true;
            }
            cv.notify_all();
            for (std::thread& t : w) t.join();
        }
    } stop{m, cv, quit, workers};
    for (int slot = 1; slot < threads_; ++slot)
        workers.emplace_back([&, slot] {
            const kv::engine::geos::InterruptScope scope(cancel);
            for (;;) {
                size_t range = 0;
                {
                    std::unique_lock lock(m);
                    cv.wait(lock, [&] { return quit || order.allStarted() || order.mayStart(); });
                    if (quit || order.allStarted()) return;
                    range = order.start();
                }
                if (cancelled()) {
                    std::lock_guard lock(m);
                    ready[order.slotOf(range)] = 1;
                    continue;
                }
                doRange(range, slot);
            }
        });

    // The calling thread takes the ranges in order as they are done, and
    // works on one itself when none is done and one may start.
    const kv::engine::geos::InterruptScope scope(cancel);
    std::unique_lock lock(m);
    while (!order.allTaken()) {
        if (error) break;
        // Checked after every range taken or worked on here: once cancelled,
        // nothing more is taken or started on this thread.
        if (cancelled()) return false;
        const size_t oldest = order.oldest();
        if (ready[order.slotOf(oldest)]) {
            ready[order.slotOf(oldest)] = 0;
            lock.unlock();
            take(oldest);
            lock.lock();
            order.take();
            cv.notify_all();
            continue;
        }
        if (order.mayStart()) {
            const size_t range = order.start();
            lock.unlock();
            doRange(range, 0);
            lock.lock();
            continue;
        }
        // The workers tell when a range is done; the wait is short so that a
        // cancel is seen while they finish theirs.
        cv.wait_for(lock, std::chrono::milliseconds(50));
    }
    lock.unlock();
    if (error) {
        std::exception_ptr e = error;
        {
            std::lock_guard guard(m);
            quit = true;
        }
        cv.notify_all();
        for (std::thread& t : workers) t.join();
        workers.clear();
        if (!cancelled()) std::rethrow_exception(e);
        return false;
    }
    return !cancelled();
}

}  // namespace kv::tools
