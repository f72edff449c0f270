#pragma once
// Stopping a long GEOS operation of this thread from another thread: while a
// scope is open, GEOS polls the flag between its own steps and an operation
// under way gives up (it fails, and the caller sees the flag set). Other
// threads' operations are not affected by this thread's flag.
#include <atomic>

namespace kv::engine::geos {

class InterruptScope {
public:
    // flag none: nothing to watch.
    explicit InterruptScope(const std::atomic<bool>* flag);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

}  // namespace kv::engine::geos
