#pragma once
// Conversion between this module's geometries and OGR's, by direct copy of
// the coordinates.
#include <memory>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/IGeometry.h"

class OGRGeometry;
class OGRSpatialReference;

namespace kv::engine {

// Fills out from an OGR geometry (curves are linearised). False for a
// geometry kind that has no counterpart here.
bool ogrToBuffer(const OGRGeometry& g, GeometryBuffer& out);
std::unique_ptr<OGRGeometry> bufferToOgr(const GeometryBuffer& g);

// A new geometry object, with sr as its spatial reference; none for null input.
kv::com::ComPtr<IGeometry> fromOgr(const OGRGeometry* g, ISpatialReference* sr = nullptr);
// A new OGR geometry (the caller owns it); null for a null or foreign object.
std::unique_ptr<OGRGeometry> toOgr(IGeometry* g);

}  // namespace kv::engine
