// Well-known binary as read from feature classes and stored geometries: our
// decoder, its writer and text form on what it accepts, and the copy to and
// from OGR geometries.
#include <cpl_error.h>
#include <ogr_geometry.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/OgrGeometry.h"
#include "engine/geometry/WkbCodec.h"

using namespace kv::engine;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // OGR reports each refused input on stderr; the result code is what counts.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GeometryBuffer g;
    std::string error;
    size_t consumed = 0;
    if (readWkb(data, size, g, &error, &consumed)) {
        if (consumed > size) std::abort();
        // What we accept we write, and read back the same shape.
        std::vector<uint8_t> again;
        appendWkb(g, again);
        GeometryBuffer back;
        if (!readWkb(again.data(), again.size(), back, &error)) std::abort();
        if (back.vertexCount() != g.vertexCount() || back.partCount() != g.partCount()) std::abort();
        GeometryBuffer fromText;
        readWkt(toWkt(g), fromText, &error);
        if (auto ogr = bufferToOgr(g)) {
            GeometryBuffer copy;
            ogrToBuffer(*ogr, copy);
        }
    }
    // OGR's own reading of the same bytes, copied into a buffer.
    OGRGeometry* raw = nullptr;
    if (OGRGeometryFactory::createFromWkb(data, nullptr, &raw, size, wkbVariantIso) == OGRERR_NONE && raw) {
        std::unique_ptr<OGRGeometry> owned(raw);
        GeometryBuffer copy;
        ogrToBuffer(*owned, copy);
    }
    return 0;
}
