#pragma once
// The geometry entries of the field calculator (AREA(), GETX(), ...): they
// are no functions of the expression language, so each is replaced by the
// feature's measured number, written the C way whatever the locale, before
// the expression is evaluated for that feature.
#include <cstdint>
#include <string>
#include <string_view>

struct IGeometry;

namespace kv::tables {

// What a geometry measures; all 0 where it has no such value. Length and
// area add up over the parts of a collection.
struct GeometryMeasures {
    double x = 0, y = 0, z = 0;  // representative point
    double area = 0;
    double length = 0;
    double startX = 0, startY = 0;
    double endX = 0, endY = 0;
};

// Measures a geometry: a collection part by part (the start point of its
// first part, the representative and end point of its last; a point part ends
// the walk), a polygon by its area, rings and centroid, a line by its length,
// middle vertex (the mean of the two middle ones for an even count) and ends,
// a point by its coordinates. None gives all 0.
GeometryMeasures CollectGeometryMeasures(IGeometry* geometry);

// Whether the text holds any of the geometry entries (exact, case-sensitive).
bool HasGeometryFunctions(std::string_view expression);

// The expression with every geometry entry replaced by its value for a
// geometry of the layer's kind (1 point, 2 line, 3 polygon): AREA() and
// PERIMETER() only for polygons, LENGTH() and the end points for lines and
// polygons, else 0. Numbers in fixed notation with six decimals, negative
// ones in parentheses so that they stand as one operand.
std::string ReplaceGeometryFunctions(std::string_view expression, int32_t geometryKind,
                                     const GeometryMeasures& measures);

}  // namespace kv::tables
