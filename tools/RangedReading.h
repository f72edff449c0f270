#pragma once
// A long class read in ranges of its order on several threads at once: each
// thread reads through a reading copy of its own (its own file handle) and
// does the work of the range it read there, so that reading, which one
// cursor does feature by feature, is spread over the cores with the rest.
// The ranges' results are taken on the calling thread in the ranges' order,
// so what comes out is what one thread reading in order makes. Threads wake
// per range, never per feature; a range waits to start until the one a
// window before it has been taken, which bounds the results held at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/data/IRangeReading.h"
#include "tools/ShapeReader.h"

namespace kv::tools {

class RangedReading {
public:
    // threads: how many threads read and work, the calling one included (< 1:
    // every usable core). rangeSize 0: chosen from the class's length.
    RangedReading(IFeatureClass* featureClass, int threads, size_t rangeSize = 0);

    // Whether the class can be read this way (ranges offered, a reading copy
    // for every thread); when not, run does nothing and the caller reads the
    // class otherwise.
    bool available() const { return !copies_.empty(); }
    size_t ranges() const { return ranges_; }
    int threads() const { return threads_; }
    // Ranges whose results may be held at once: a range's result can live in
    // slot range % window() of the caller's.
    size_t window() const { return window_; }

    // work(range, reader, slot) on any thread (slot numbering it, 0 the calling
    // one, up to threads() - 1) reads its range through reader, which hands
    // out its features as the class's own search does (filter: sub-fields
    // only); take(range) on the calling thread in the ranges' order, after the
    // range's work. False when cancel stopped the run (work should give up
    // early when it sees the flag). The first exception of either ends the
    // run and comes out here once every thread has stopped.
    bool run(IFeatureFilter* filter, const std::function<void(size_t, ShapeReader&, int)>& work,
             const std::function<void(size_t)>& take, const std::atomic<bool>* cancel);

private:
    struct Copy {
        kv::com::ComPtr<IRangeReading> ranges;
        kv::com::ComPtr<IUnknown> keep;
    };
    std::vector<Copy> copies_;
    std::string name_;  // the data's path, for messages
    int64_t positions_ = 0;
    size_t rangeSize_ = 0;
    size_t ranges_ = 0;
    size_t window_ = 1;
    int threads_ = 1;
};

}  // namespace kv::tools
