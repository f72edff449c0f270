#pragma once
// CAD drawings (DXF) read as four classes, one per kind of entity, so that
// each shows as a feature layer of its own: texts, points, lines, and closed
// outlines as polygons. The classes are named as the sub-layers of a drawing
// are ordered.
#include <array>
#include <string>

namespace kv::engine {

// The classes of a drawing, in sub-layer order.
inline constexpr std::array<const char*, 4> kCadDrawingClasses = {"Annotation", "Point", "Polyline", "Polygon"};

// What GDAL is given to read class `name` of the drawing at path: a virtual
// layer choosing the entities of that kind (closed polylines made polygons);
// empty for a name that is no class of a drawing.
std::string cadDrawingSource(const std::string& path, const std::string& name);

}  // namespace kv::engine
