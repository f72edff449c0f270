#include "engine/carto/ShapeReadAside.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/display/BackgroundDrawing.h"

namespace kv::engine {

namespace {
// How often the waiting thread asks the tracker.
constexpr std::chrono::milliseconds kAskEvery{2};

// One read, shared by the reader and the waiter; the last of them to let it
// go releases the cursor.
struct AsideRead {
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    IFeature* row = nullptr;
    std::exception_ptr error;
    GeometryBuffer shape;
    IFeatureStream* stream = nullptr;
    kv::com::ComPtr<IUnknown> keep;
};
}  // namespace

IFeature* nextShapeAside(IFeatureStream* stream, const kv::com::ComPtr<IUnknown>& keep, GeometryBuffer& shape,
                         ICancelTracker* tracker, bool& stopped)
{
    stopped = false;
    auto read = std::make_shared<AsideRead>();
    read->stream = stream;
    read->keep = keep;
    std::swap(read->shape, shape);  // the caller's memory, reused
    BackgroundDrawing::startAside([read] {
        IFeature* row = nullptr;
        std::exception_ptr error;
        try {
            row = read->stream->nextShape(read->shape);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(read->mutex);
            read->row = row;
            read->error = error;
            read->over = true;
        }
        read->ended.notify_all();
    });
    std::unique_lock lock(read->mutex);
    while (!read->over) {
        if (read->ended.wait_for(lock, kAskEvery, [&] { return read->over; })) break;
        lock.unlock();
        const bool go = !tracker || tracker->continueDrawing();
        lock.lock();
        if (!go && !read->over) {
            stopped = true;
            return nullptr;
        }
    }
    std::swap(read->shape, shape);
    if (read->error) std::rethrow_exception(read->error);
    return read->row;
}

}  // namespace kv::engine
