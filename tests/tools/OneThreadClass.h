#pragma once
// A feature class that can be read on one thread only, as an edit session's
// data: it offers no reading copy, so the tools read it on the interface
// thread. The real class read through, noting the threads that read it.
#include <mutex>
#include <set>
#include <thread>

#include "engine/data/IFeature.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace kv::test {

class OneThreadClass : public kv::com::ComObject<IFeatureClass> {
public:
    explicit OneThreadClass(IFeatureClass* real) : real_(real) {}
    kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override
    {
        note();
        return real_->search(filter);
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
    std::mutex mutex_;
    std::set<std::thread::id> readers_;
};

}  // namespace kv::test
