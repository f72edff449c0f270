/*
 * Runs a PROJ operation given as text over coordinate pairs. If the text is empty or PROJ rejects
 * it, pj_ stays null and transform reports failure for any positive count. Results replace the
 * caller's values only after the whole batch has succeeded.
 */
#include "engine/geometry/ProjPipeline.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv::engine {

ProjPipeline::ProjPipeline(const std::string& text)
{
    if (text.empty()) return;
    ctx_ = proj_context_create();
    if (!ctx_) return;
    // A stored pipeline never makes PROJ fetch grids from the network.
    proj_context_set_enable_network(ctx_, 0);
    proj_log_level(ctx_, PJ_LOG_NONE);
    pj_ = proj_create(ctx_, text.c_str());
}

ProjPipeline::~ProjPipeline()
{
    // The operation belongs to its context, so it goes first.
    if (pj_) proj_destroy(pj_);
    if (ctx_) proj_context_destroy(ctx_);
}

bool ProjPipeline::transform(bool forward, int32_t count, double* lonLat)
{
    if (count <= 0) return true;
    if (!pj_ || !lonLat) return false;
    thread_local std::vector<double> scratch;
    // Conversion runs on a copy, since PROJ overwrites its input even when a later point fails.
    scratch.assign(lonLat, lonLat + 2 * size_t(count));
    // Clears an error left by an earlier call, which would otherwise fail this one.
    proj_errno_reset(pj_);
    const size_t n = proj_trans_generic(pj_, forward ? PJ_FWD : PJ_INV, scratch.data(), 2 * sizeof(double),
                                        size_t(count), scratch.data() + 1, 2 * sizeof(double), size_t(count), nullptr,
                                        0, 0, nullptr, 0, 0);
    if (n != size_t(count) || proj_errno(pj_) != 0) return false;
    // PROJ marks a point it cannot convert with infinity.
    if (!std::all_of(scratch.begin(), scratch.end(), [](double v) { return std::isfinite(v); })) return false;
    std::copy(scratch.begin(), scratch.end(), lonLat);
    return true;
}

}  // namespace kv::engine
