#pragma once
// The reading copies an object keeps (see IReadingCopy): one no one else
// holds any longer is handed out again instead of opening the data anew.
#include <atomic>
#include <vector>

#include "platform/com/ComPtr.h"

namespace kv::engine {

template <class T>
class ReadingCopies {
public:
    // An idle kept copy, else a new one from make() (kept when there is room;
    // none when make gives none).
    template <class Make>
    kv::com::ComPtr<T> take(Make&& make)
    {
        for (auto& c : kept_) {
            // Only this list holds it when the count after one more is two.
            const uint32_t refs = c->AddRef();
            c->Release();
            if (refs == 2) {
                // Idle: what the thread that let it go last did to it is seen here.
                std::atomic_thread_fence(std::memory_order_acquire);
                return c;
            }
        }
        kv::com::ComPtr<T> fresh = make();
        if (fresh && kept_.size() < kKept) kept_.push_back(fresh);
        return fresh;
    }
    void clear() { kept_.clear(); }

private:
    static constexpr size_t kKept = 3;
    std::vector<kv::com::ComPtr<T>> kept_;
};

}  // namespace kv::engine
