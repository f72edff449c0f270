#pragma once
// A thread hands work to another through Qt (a pool's queue, a queued call):
// Qt's own locks order the two, but Qt is not built for ThreadSanitizer, which
// then sees no order between what the sender wrote and what the receiver
// reads, and reports a race on every hand-over. The sender calls
// handOverRelease(key) once the work is made, just before handing it; the
// receiver calls handOverAcquire(key) first thing. HandedOver wraps a callable
// that Qt copies into a store of its own: each copy releases once made, so
// the last, Qt's, is ordered before the call. Nothing in other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_THREAD_SANITIZER 1
#endif
#endif

#ifdef KV_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

#include <QRunnable>
#include <functional>
#include <utility>

namespace kv::engine {

inline void handOverRelease([[maybe_unused]] const void* key)
{
#ifdef KV_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void handOverAcquire([[maybe_unused]] const void* key)
{
#ifdef KV_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// The key of the hand-overs of HandedOver: one for all (the receiver reads
// nothing of the callable before it has acquired), which orders any two
// hand-overs a little more than they are.
inline char handOverKey;

template <class F>
class HandedOver {
public:
    explicit HandedOver(F f) : f_(std::move(f)) { handOverRelease(&handOverKey); }
    HandedOver(const HandedOver& o) : f_(o.f_) { handOverRelease(&handOverKey); }
    HandedOver(HandedOver&& o) noexcept : f_(std::move(o.f_)) { handOverRelease(&handOverKey); }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    void operator()()
    {
        handOverAcquire(&handOverKey);
        f_();
    }

private:
    F f_;
};

// Work for a QThreadPool made whole before the pool sees it (QThreadPool's own
// wrapping of a callable allocates after any release of ours).
class HandedRunnable : public QRunnable {
public:
    explicit HandedRunnable(std::function<void()> work) : work_(std::move(work)) { handOverRelease(this); }
    void run() override
    {
        handOverAcquire(this);
        work_();
    }

private:
    std::function<void()> work_;
};

}  // namespace kv::engine
