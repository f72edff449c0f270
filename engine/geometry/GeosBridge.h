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

}  // namespace kv::engine::geos
