#pragma once
// A feature class that can be read on one thread only, as an edit session's
// data: it offers no reading copy, so the tools read it on the interface
// thread. The real class read through, noting the threads that read it. Given
// a pace, its reading pauses a millisecond every so many features, as a large
// session's reading takes its time, so that a run over it lasts long enough
// for the dialog to be served on any machine.
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "engine/data/IFeature.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace kv::test {

class PacedCursor : public kv::com::ComObject<IFeatureCursor> {
public:
    PacedCursor(kv::com::ComPtr<IFeatureCursor> real, int pauseEvery) : real_(std::move(real)), pauseEvery_(pauseEvery) {}
    kv::com::ComPtr<IFeature> next() override
    {
        if (++read_ % pauseEvery_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return real_->next();
    }

private:
    kv::com::ComPtr<IFeatureCursor> real_;
    int pauseEvery_;
    int read_ = 0;
};

class OneThreadClass : public kv::com::ComObject<IFeatureClass> {
public:
    explicit OneThreadClass(IFeatureClass* real, int pauseEvery = 0) : real_(real), pauseEvery_(pauseEvery) {}
    kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override
    {
        note();
        kv::com::ComPtr<IFeatureCursor> cursor = real_->search(filter);
        if (!cursor || pauseEvery_ <= 0) return cursor;
        return kv::com::make<PacedCursor>(cursor, pauseEvery_);
    }
    int32_t featureCount(IFeatureFilter* filter) override
    {
        note();
        return real_->featureCount(filter);
    }
    int32_t geometryKind() override { return real_->geometryKind(); }
    kv::com::ComPtr<IFields> fields() override { return real_->fields(); }
    kv::com::ComPtr<IFeature> newFeature() override { return real_->newFeature(); }
    bool isMultiPoint() override { return real_->isMultiPoint(); }
    bool hasZ() override { return real_->hasZ(); }
    std::set<std::thread::id> readers()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return readers_;
    }

private:
    void note()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        readers_.insert(std::this_thread::get_id());
    }
    kv::com::ComPtr<IFeatureClass> real_;
    int pauseEvery_;
    std::mutex mutex_;
    std::set<std::thread::id> readers_;
};

}  // namespace kv::test
