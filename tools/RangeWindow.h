#pragma once
// Which ranges of a ranged reading may be worked on at once (see
// RangedReading): ranges start in order, and a range may start only once the
// range a window before it has been taken, so that its result can live in
// slot range % window, which that range has left. The rule alone, apart from
// the threads that follow it, so that it answers the same way every time.
#include <cstddef>

namespace kv::tools {

class RangeWindow {
public:
    RangeWindow(size_t ranges, size_t window) : ranges_(ranges), window_(window < 1 ? 1 : window) {}

    // Whether the next range may start now.
    bool mayStart() const { return next_ < ranges_ && next_ < taken_ + window_; }
    // The next range, started; only when mayStart().
    size_t start() { return next_++; }
    bool allStarted() const { return next_ >= ranges_; }
    // The oldest range not yet taken, and its taking.
    size_t oldest() const { return taken_; }
    bool allTaken() const { return taken_ >= ranges_; }
    void take() { ++taken_; }
    // Where the result of a started, untaken range lives: no two such ranges share one.
    size_t slotOf(size_t range) const { return range % window_; }
    size_t window() const { return window_; }

private:
    size_t ranges_;
    size_t window_;
    size_t next_ = 0;
    size_t taken_ = 0;
};

}  // namespace kv::tools
