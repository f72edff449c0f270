#pragma once
// A PROJ pipeline over longitude/latitude in degrees, made once and run on
// many points. Each object has its own PROJ context, so it is used by one
// thread at a time but may be made, run and destroyed on different threads.
#include <cstdint>
#include <string>

typedef struct pj_ctx PJ_CONTEXT;
typedef struct PJconsts PJ;

namespace kv::engine {

class ProjPipeline {
public:
    explicit ProjPipeline(const std::string& text);
    ~ProjPipeline();
    ProjPipeline(const ProjPipeline&) = delete;
    ProjPipeline& operator=(const ProjPipeline&) = delete;

    bool valid() const { return pj_ != nullptr; }
    // count longitude/latitude pairs in place, forward or back; false (values
    // unchanged) when any point cannot be converted.
    bool transform(bool forward, int32_t count, double* lonLat);

private:
    PJ_CONTEXT* ctx_ = nullptr;
    PJ* pj_ = nullptr;
};

}  // namespace kv::engine
