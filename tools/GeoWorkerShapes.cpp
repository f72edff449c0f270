/*
 * Hands each worker private copies of shared GEOS shapes, made on first request, and reads
 * envelopes as plain numbers. Workers share only the originals, and the mutex guards the copying
 * from them.
 */
#include "tools/GeoWorkerShapes.h"

#include <utility>


using kv::engine::geos::context;

namespace kv::tools {

GeoWorkerShapes::GeoWorkerShapes(std::vector<const GEOSGeometry*> originals, unsigned workers)
    : originals_(std::move(originals)), copies_(workers)
{
}

const GEOSGeometry* GeoWorkerShapes::of(size_t i, unsigned worker)
{
    if (i >= originals_.size() || worker >= copies_.size() || !originals_[i]) return nullptr;
    Copies& own = copies_[worker];
    // Each worker sizes only its own lists, the first time it asks.
    if (own.made.empty()) {
        own.made.assign(originals_.size(), 0);
        own.shapes.resize(originals_.size());
    }
    // The flag, not the pointer, records the attempt, so a copy that came out null is not tried
    // again.
    if (!own.made[i]) {
        const std::lock_guard<std::mutex> lock(reading_);
        own.shapes[i] = kv::engine::geos::defaultFactoryCopy(originals_[i]);
        own.made[i] = 1;
    }
    return own.shapes[i].get();
}

WKSEnvelope GeoEnvelopeOf(const GEOSGeometry* g)
{
    WKSEnvelope e;
    GEOSContextHandle_t h = context();
    // GEOSisEmpty_r gives 2 on an error, so a shape it cannot examine gets the empty envelope too.
    if (!g || GEOSisEmpty_r(h, g) != 0) return e;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (GEOSGeom_getXMin_r(h, g, &x0) && GEOSGeom_getYMin_r(h, g, &y0) && GEOSGeom_getXMax_r(h, g, &x1) &&
        GEOSGeom_getYMax_r(h, g, &y1))
        e = {x0, y0, x1, y1};
    return e;
}

std::vector<WKSEnvelope> GeoEnvelopes(const std::vector<const GEOSGeometry*>& shapes)
{
    std::vector<WKSEnvelope> out;
    out.reserve(shapes.size());
    for (const GEOSGeometry* g : shapes) out.push_back(GeoEnvelopeOf(g));
    return out;
}

}  // namespace kv::tools
