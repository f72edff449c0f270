#include "tables/RowKeyReading.h"

namespace kv::tables {

RowKeyReading::RowKeyReading(kv::com::ComPtr<IFeatureClass> copy, kv::com::ComPtr<IFeatureFilter> filter,
                             std::function<void()> more)
    : more_(std::move(more))
{
    worker_ = std::thread([this, copy = std::move(copy), filter = std::move(filter)]() mutable {
        run(std::move(copy), std::move(filter));
    });
}

RowKeyReading::~RowKeyReading()
{
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void RowKeyReading::run(kv::com::ComPtr<IFeatureClass> copy, kv::com::ComPtr<IFeatureFilter> filter)
{
    // Handed over in batches: the window takes them between its events.
    constexpr size_t kBatch = 65536;
    std::vector<int32_t> batch;
    batch.reserve(kBatch);
    auto handOver = [&](bool end) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys_.insert(keys_.end(), batch.begin(), batch.end());
            done_ = end;
        }
        batch.clear();
        if (more_) more_();
    };
    try {
        kv::com::ComPtr<IFeatureCursor> cursor = copy ? copy->search(filter.get()) : kv::com::ComPtr<IFeatureCursor>();
        if (!cursor) failed_ = true;
        int32_t running = 0;
        while (cursor && !stop_) {
            kv::com::ComPtr<IFeature> f = cursor->next();
            if (!f) break;
            ++running;
            const int32_t id = f->oid();
            batch.push_back(id < 0 ? running : id);
            if (batch.size() == kBatch) handOver(false);
        }
        if (stop_) failed_ = true;
    } catch (...) {
        failed_ = true;
    }
    // The copy goes back to its class from here, before the end is told.
    filter = nullptr;
    copy = nullptr;
    handOver(true);
}

bool RowKeyReading::take(size_t from, std::vector<int32_t>& into)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (from < keys_.size()) into.insert(into.end(), keys_.begin() + std::ptrdiff_t(from), keys_.end());
    return done_;
}

void RowKeyReading::wait()
{
    if (worker_.joinable()) worker_.join();
}

}  // namespace kv::tables
