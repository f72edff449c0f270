#include "tables/RowKeyReading.h"

namespace kv::tables {

RowKeyReading::RowKeyReading(kv::com::ComPtr<IFeatureClass> copy, kv::com::ComPtr<IFeatureFilter> filter,
                             QObject* owner, std::function<void()> more)
{
    kv::engine::JobSetup setup;
    setup.owner = owner;
    setup.work = [keys = keys_, copy = std::move(copy), filter = std::move(filter),
                  more = std::move(more)](kv::engine::JobControl& control) mutable {
        // One telling at a time: batches handed over while the window is
        // busy are taken together, not in passes of its event loop one
        // after the other.
        auto handedOver = [&] {
            if (keys->told.exchange(true)) return;
            control.post([keys, more] {
                keys->told = false;
                if (more && !keys->dropped) more();
            });
        };
        read(*keys, control, std::move(copy), std::move(filter), handedOver);
    };
    job_ = kv::engine::Job::start(std::move(setup));
}

void RowKeyReading::read(Keys& keys, kv::engine::JobControl& control, kv::com::ComPtr<IFeatureClass> copy,
                         kv::com::ComPtr<IFeatureFilter> filter, const std::function<void()>& handedOver)
{
    // Handed over in batches: the window takes them between its events.
    constexpr size_t kBatch = 65536;
    std::vector<int32_t> batch;
    batch.reserve(kBatch);
    auto handOver = [&](bool end) {
        {
            std::lock_guard<std::mutex> lock(keys.mutex);
            keys.keys.insert(keys.keys.end(), batch.begin(), batch.end());
            keys.done = end;
        }
        batch.clear();
        handedOver();
    };
    try {
        kv::com::ComPtr<IFeatureCursor> cursor = copy ? copy->search(filter.get()) : kv::com::ComPtr<IFeatureCursor>();
        if (!cursor) keys.failed = true;
        int32_t running = 0;
        while (cursor && !control.cancelled()) {
            kv::com::ComPtr<IFeature> f = cursor->next();
            if (!f) break;
            ++running;
            const int32_t id = f->oid();
            batch.push_back(id < 0 ? running : id);
            if (batch.size() == kBatch) handOver(false);
        }
        if (control.cancelled()) keys.failed = true;
    } catch (...) {
        keys.failed = true;
    }
    // The copy goes back to its class from here, before the end is told.
    filter = nullptr;
    copy = nullptr;
    handOver(true);
}

bool RowKeyReading::take(size_t from, std::vector<int32_t>& into)
{
    std::lock_guard<std::mutex> lock(keys_->mutex);
    if (from < keys_->keys.size())
        into.insert(into.end(), keys_->keys.begin() + std::ptrdiff_t(from), keys_->keys.end());
    return keys_->done;
}

}  // namespace kv::tables
