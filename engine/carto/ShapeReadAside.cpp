#include "engine/carto/ShapeReadAside.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QThread>

#include "engine/display/BackgroundDrawing.h"

namespace kv::engine {

namespace {
// How often the waiting thread asks the tracker.
constexpr std::chrono::milliseconds kAskEvery{2};

struct AsideEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    // The waiter stopped waiting: the pool took another thread in its place.
    bool left = false;
};

// One read, shared by the reader and the waiter; the last of them to let it
// go releases the cursor.
struct AsideRead {
    IFeature* row = nullptr;
    std::exception_ptr error;
    GeometryBuffer shape;
    IFeatureStream* stream = nullptr;
    kv::com::ComPtr<IUnknown> keep;
};
}  // namespace

bool waitAside(std::function<void()> job, ICancelTracker* tracker)
{
    // On the window's thread, which handles events while it waits, the job
    // could meet an event's own use of the data on another thread: done here.
    auto* app = QCoreApplication::instance();
    if (!tracker || !app || QThread::currentThread() == app->thread()) {
        job();
        return true;
    }
    auto end = std::make_shared<AsideEnd>();
    BackgroundDrawing::startAside([end, job = std::move(job)]() mutable {
        job();
        job = nullptr;  // what it holds goes here, before the waiter hears of the end
        bool left = false;
        {
            std::lock_guard lock(end->mutex);
            end->over = true;
            left = end->left;
        }
        end->ended.notify_all();
        if (left) BackgroundDrawing::leftAsideEnded();
    });
    std::unique_lock lock(end->mutex);
    while (!end->ended.wait_for(lock, kAskEvery, [&] { return end->over; })) {
        lock.unlock();
        const bool go = !tracker || tracker->continueDrawing();
        lock.lock();
        if (!go && !end->over) {
            // The job runs on alone, beside the pool's count.
            end->left = true;
            BackgroundDrawing::asideLeft();
            return false;
        }
    }
    return true;
}

IFeature* nextShapeAside(IFeatureStream* stream, const kv::com::ComPtr<IUnknown>& keep, GeometryBuffer& shape,
                         ICancelTracker* tracker, bool& stopped)
{
    auto read = std::make_shared<AsideRead>();
    read->stream = stream;
    read->keep = keep;
    std::swap(read->shape, shape);  // the caller's memory, reused
    stopped = !waitAside(
        [read] {
            try {
                read->row = read->stream->nextShape(read->shape);
            } catch (...) {
                read->error = std::current_exception();
            }
        },
        tracker);
    if (stopped) return nullptr;
    std::swap(read->shape, shape);
    if (read->error) std::rethrow_exception(read->error);
    return read->row;
}

}  // namespace kv::engine
