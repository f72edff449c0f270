#pragma once
// The keys of a feature class's rows read in a job, through a reading copy of
// the class (its own handle on the files, the edits of the moment), so that a
// table window draws its first rows while the rest are read. The window takes
// the keys read so far whenever it is told of more.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/display/Job.h"
#include "platform/com/ComPtr.h"

class QObject;

namespace kv::tables {

class RowKeyReading {
public:
    // copy: a reading copy of the class, used by the job alone; filter: the
    // rows wanted, reading the fewest fields. more() is called on the
    // interface thread, while owner lives, after batches of keys were read
    // and at the end (batches read while it waits are told once).
    RowKeyReading(kv::com::ComPtr<IFeatureClass> copy, kv::com::ComPtr<IFeatureFilter> filter, QObject* owner,
                  std::function<void()> more);
    // Stops the reading without waiting: the job ends on its own, holding
    // the copy and the keys read, and tells the owner nothing more.
    ~RowKeyReading() { keys_->dropped = true; }
    RowKeyReading(const RowKeyReading&) = delete;
    RowKeyReading& operator=(const RowKeyReading&) = delete;

    // Appends the keys from index `from` on that were read by now; true
    // when the reading has ended (every key is then in).
    bool take(size_t from, std::vector<int32_t>& into);
    // Waits until every key is read (blocks: for a caller that needs them all now).
    void wait() { job_.wait(); }
    // After the end: whether the reading failed (the keys are then incomplete).
    bool failed() const { return keys_->failed; }

private:
    // What the job and the window share; the job holds it as long as it runs.
    struct Keys {
        std::mutex mutex;
        std::vector<int32_t> keys;
        bool done = false;
        std::atomic<bool> failed{false};
        // Whether a telling of more keys waits on the interface thread.
        std::atomic<bool> told{false};
        // Set on the interface thread when the window let the reading go:
        // what it had told and not yet heard is dropped.
        bool dropped = false;
    };
    static void read(Keys& keys, kv::engine::JobControl& control, kv::com::ComPtr<IFeatureClass> copy,
                     kv::com::ComPtr<IFeatureFilter> filter, const std::function<void()>& handedOver);

    std::shared_ptr<Keys> keys_ = std::make_shared<Keys>();
    kv::engine::Job job_;
};

}  // namespace kv::tables
