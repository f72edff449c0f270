#pragma once
// Creation of geometry objects. Each kind is its own class, answering the
// interfaces of its kind plus IGeometryBuffer, IWks, ISpatialRelation2 and
// IGeometryOperator.
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/IGeometry.h"
#include "engine/geometry/IGeometryOperator.h"

namespace kv::engine {

kv::com::ComPtr<IPoint> makePoint(double x, double y, ISpatialReference* sr = nullptr);
// An empty envelope (NaN bounds).
kv::com::ComPtr<IEnvelope> makeEnvelope();
kv::com::ComPtr<IEnvelope> makeEnvelope(double xmin, double ymin, double xmax, double ymax,
                                        ISpatialReference* sr = nullptr);
// The object for the buffer's type (an empty point for an Unknown type).
kv::com::ComPtr<IGeometry> makeGeometry(const GeometryBuffer& buffer, ISpatialReference* sr = nullptr);
kv::com::ComPtr<IGeometry> makeGeometry(GeometryBuffer&& buffer, ISpatialReference* sr = nullptr);
kv::com::ComPtr<IGeometryFactory> makeGeometryFactory();
// A line through the points, or a polygon of one ring (closed here).
kv::com::ComPtr<IGeometry> makePath(const std::vector<WKSPoint>& points, bool closed, ISpatialReference* sr = nullptr);

// The coordinates of any geometry of this module (an envelope gives its
// rectangle as a polygon); false for a foreign object.
bool geometryToBuffer(IGeometry* g, GeometryBuffer& out);

}  // namespace kv::engine
