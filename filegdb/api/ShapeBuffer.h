#pragma once
// Geometry of geodatabase rows travels as shape buffers (a shape record
// without its header, with the extended shape types); callers of the library
// see ISO well-known binary, little-endian. These pure functions convert
// between the two. Every count and length read from either side is checked
// against the bytes that remain: malformed input is refused, never read past.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::filegdb {

struct ShapeExtent {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// Shape types of the shape buffer.
enum ShapeType : int32_t {
    ShapeNull = 0,
    ShapePoint = 1, ShapePolyline = 3, ShapePolygon = 5, ShapeMultipoint = 8,
    ShapePointZ = 9, ShapePolylineZ = 10, ShapePointZM = 11, ShapePolylineZM = 13, ShapePolygonZM = 15,
    ShapeMultipointZM = 18, ShapePolygonZ = 19, ShapeMultipointZ = 20, ShapePointM = 21,
    ShapePolylineM = 23, ShapePolygonM = 25, ShapeMultipointM = 28,
    ShapeMultipatchM = 31, ShapeMultipatch = 32,
    ShapeGeneralPolyline = 50, ShapeGeneralPolygon = 51, ShapeGeneralPoint = 52,
    ShapeGeneralMultipoint = 53, ShapeGeneralMultipatch = 54,
};

// Multipatch part types (low 4 bits of a part type).
enum PatchPart : int32_t {
    PatchTriangleStrip = 0, PatchTriangleFan = 1, PatchOuterRing = 2, PatchInnerRing = 3,
    PatchFirstRing = 4, PatchRing = 5, PatchTriangles = 6,
};

// Shape buffer -> WKB, appended to `wkb` after clearing it. False (and `wkb`
// empty) for the null shape and for a shape whose counts, part starts or
// blocks do not fit its length. Polygons whose rings hold several outer rings
// (clockwise, as the format orients them) become a multipolygon, each hole
// going to the outer ring that holds it.
bool shapeBufferToWkb(const uint8_t* shape, size_t length, std::vector<uint8_t>& wkb);

// The extent (x and y) of a shape without converting it; false as above.
bool shapeBufferExtent(const uint8_t* shape, size_t length, ShapeExtent& extent);

// WKB -> shape buffer laid out for a table with or without Z and M: z and m of
// the WKB are taken when the table has them and dropped otherwise; missing
// ones are 0. Polygon rings are turned to the format's orientation (outer
// rings clockwise, holes counter-clockwise), by which reading tells them
// apart. No WKB (4 bytes or fewer) gives the null shape. Returns the
// used length, or -1 for a malformed or truncated WKB or a kind a shape
// cannot hold (a geometry collection is taken as the multi kind of its first
// member; members of another kind refuse it). Surfaces of polygons and of
// triangles (as multipatches are read) are taken as multipolygons.
int wkbToShapeBuffer(const uint8_t* wkb, size_t length, std::vector<uint8_t>& shape, bool hasZ, bool hasM);

// WKB polygons and multipolygons -> multipatch (type 32): rings become outer
// and inner ring parts; single triangles (rings of 4 points) are gathered
// into triangle lists, fans and strips. Returns the used length or -1.
int wkbPolygonToShapeBuffer(const uint8_t* wkb, size_t length, std::vector<uint8_t>& shape);

// Position after the WKB geometry at `pos`, or 0 when it does not fit the
// `length` bytes or nests deeper than a reader should follow.
size_t skipWkbGeometry(const uint8_t* wkb, size_t length, size_t pos);

}  // namespace kv::filegdb
