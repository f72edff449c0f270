// Shape buffers and WKB of geodatabase rows: both directions of the codec on
// any bytes, and what is accepted converts back and forth without reading
// past its buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filegdb/api/ShapeBuffer.h"

using namespace kv::filegdb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> wkb, shape, again;
    ShapeExtent extent;
    const bool hasExtent = shapeBufferExtent(data, size, extent);
    if (shapeBufferToWkb(data, size, wkb)) {
        if (wkb.size() < 5) std::abort();
        if (skipWkbGeometry(wkb.data(), wkb.size(), 0) != wkb.size()) std::abort();
        // Multipatches come back as multipolygons; every other kind as its own.
        const int used = wkbToShapeBuffer(wkb.data(), wkb.size(), shape, true, true);
        if (used < 4 || size_t(used) != shape.size()) std::abort();
        if (!shapeBufferToWkb(shape.data(), shape.size(), again)) std::abort();
        wkbPolygonToShapeBuffer(wkb.data(), wkb.size(), shape);
    } else if (hasExtent) {
        std::abort();
    }
    // The same bytes read as WKB.
    const size_t end = skipWkbGeometry(data, size, 0);
    if (end > size) std::abort();
    for (bool z : {false, true})
        for (bool m : {false, true})
            if (wkbToShapeBuffer(data, size, shape, z, m) > 0 && !shape.empty() && shape.size() > 4 &&
                !shapeBufferToWkb(shape.data(), shape.size(), again))
                std::abort();
    wkbPolygonToShapeBuffer(data, size, shape);
    return 0;
}
