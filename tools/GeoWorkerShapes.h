#pragma once
// Shapes that every worker of a run tests against (the overlay layer's, the
// clip polygon, a join's held side), each worker using copies of its own. A
// GEOS geometry is not for two threads at once: an operation makes its
// results and intermediates with its input's factory, whose reference count
// is not atomic, and a geometry may fill caches as it is used. A worker's copy
// of a shape is made the first time it needs it, in its own GEOS context and
// in the default factory (see defaultFactoryCopy), so each shape is copied at
// most once per worker, and only when some feature of that worker meets it.
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/geometry/EnvelopeTree.h"
#include "engine/geometry/GeosBridge.h"

namespace kv::tools {

class GeoWorkerShapes {
public:
    // originals: borrowed, unchanged and not used by the workers while this lives
    // (null entries: no shape). workers: the number of workers (slots) that ask.
    GeoWorkerShapes(std::vector<const GEOSGeometry*> originals, unsigned workers);
    GeoWorkerShapes(const GeoWorkerShapes&) = delete;
    GeoWorkerShapes& operator=(const GeoWorkerShapes&) = delete;

    size_t size() const { return originals_.size(); }
    // The worker's own copy of shape i; null when there is none. Only the
    // worker itself may ask for its copies, and only while it runs.
    const GEOSGeometry* of(size_t i, unsigned worker);

private:
    std::vector<const GEOSGeometry*> originals_;
    struct Copies {
        std::vector<kv::engine::geos::GeomPtr> shapes;
        std::vector<char> made;
    };
    std::vector<Copies> copies_;
    // The originals are read by one worker at a time, while it copies one.
    std::mutex reading_;
};

// The envelopes of shapes (empty for a null or empty shape), for an
// EnvelopeTree that threads may query at once: built of plain numbers on the
// calling thread, it holds no GEOS object.
std::vector<WKSEnvelope> GeoEnvelopes(const std::vector<const GEOSGeometry*>& shapes);
// The envelope of one shape, read in this thread's context.
WKSEnvelope GeoEnvelopeOf(const GEOSGeometry* g);

}  // namespace kv::tools
