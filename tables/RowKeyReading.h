#pragma once
// The keys of a feature class's rows read on a worker thread, through a
// reading copy of the class (its own handle on the files, the edits of the
// moment), so that a table window draws its first rows while the rest are
// read. The window takes the keys read so far whenever it is told of more.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

namespace kv::tables {

class RowKeyReading {
public:
    // copy: a reading copy of the class, used by the worker alone; filter:
    // the rows wanted, reading the fewest fields. more() is called on the
    // worker after each batch of keys and at the end.
    RowKeyReading(kv::com::ComPtr<IFeatureClass> copy, kv::com::ComPtr<IFeatureFilter> filter, std::function<void()> more);
    // Stops the reading and waits for the worker.
    ~RowKeyReading();
    RowKeyReading(const RowKeyReading&) = delete;
    RowKeyReading& operator=(const RowKeyReading&) = delete;

    // Appends the keys from index `from` on that were read by now; true
    // when the reading has ended (every key is then in).
    bool take(size_t from, std::vector<int32_t>& into);
    // Waits until every key is read.
    void wait();
    // After the end: whether the reading failed (the keys are then incomplete).
    bool failed() const { return failed_; }

private:
    void run(kv::com::ComPtr<IFeatureClass> copy, kv::com::ComPtr<IFeatureFilter> filter);

    std::function<void()> more_;
    std::mutex mutex_;
    std::vector<int32_t> keys_;
    bool done_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::thread worker_;
};

}  // namespace kv::tables
