#pragma once
// The thread's GEOS context and conversion of geometry buffers to and from
// GEOS geometries (coordinate runs copied in bulk).
#include <geos_c.h>

#include <memory>
#include <string>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine::geos {

// One context per thread, made on first use. The last error message of the
// thread's context is kept for error reports.
GEOSContextHandle_t context();
std::string lastError();

struct Deleter {
    void operator()(GEOSGeometry* g) const
    {
        if (g) GEOSGeom_destroy_r(context(), g);
    }
};
using GeomPtr = std::unique_ptr<GEOSGeometry, Deleter>;

// Null when GEOS rejects the coordinates (an unclosed ring, for one).
GeomPtr toGeos(const GeometryBuffer& b);
bool fromGeos(const GEOSGeometry* g, GeometryBuffer& out);

// A copy of g built anew in this thread's context, in GEOS's shared default
// factory. A clone keeps g's factory, and a geometry that GEOS made with a
// factory of its own (GEOSGeom_setPrecision_r does) shares that factory's
// reference count, which is not atomic, with every geometry made from it:
// two threads making geometries from such shapes free the factory under each
// other. The default factory is never freed, so its count races harmlessly.
// Keeps Z and M and the SRID; null when g is null or a part cannot be made.
GeomPtr defaultFactoryCopy(const GEOSGeometry* g);

}  // namespace kv::engine::geos
