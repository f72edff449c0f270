/*
 * Translates single geometries between the shape buffers of a file geodatabase and WKB, working on
 * whole byte buffers in memory. Going out, layOut first checks that the counts and part starts fit
 * the buffer and leaves pointers into it, after which the writers read points without further
 * checks. Going in, gather walks the WKB recursively into one flat list of vertices, and the
 * encoders compute the final size, allocate the shape once and fill it by offsets. That list is a
 * per-thread scratch object which both encoders share, so its contents last only until the next
 * conversion on the same thread.
 */
#include "filegdb/api/ShapeBuffer.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace kv::filegdb {

namespace {

// Collections nest inside collections; a reader follows no deeper than this.
constexpr int kMaxWkbDepth = 16;

// Surfaces of triangles, as GDAL hands out the triangle strips, fans and
// lists of multipatches: read as polygons and lists of polygons.
constexpr uint32_t kWkbPolyhedralSurface = 15, kWkbTin = 16, kWkbTriangle = 17;

// Values may lie at any address in a buffer, so the bytes are copied out rather than read through
// a cast pointer. They keep the machine's own order, so this and the helpers below need a
// little-endian machine.
int32_t getI32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint32_t getU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
double getF64(const uint8_t* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}
void putI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void putF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

enum class Base { Null, Point, Multipoint, Polyline, Polygon, Multipatch };

struct ShapeKind {
    Base base = Base::Null;
    bool z = false;
    bool m = false;
};

// Understands two numberings: general types with the kind in the low byte and z and m in the two
// top bits, and plain types with one number per combination. 0x80000033 has low byte 51 and the
// top bit set, a polygon with z; plain 19 means the same. False for an unknown number.
bool decodeShapeType(int32_t type, ShapeKind& k)
{
    // The z flag is the sign bit of the stored integer, so the bits are tested on an unsigned
    // copy.
    const uint32_t t = static_cast<uint32_t>(type);
    switch (t & 0xFFu) {
    case 50: k.base = Base::Polyline; break;
    case 51: k.base = Base::Polygon; break;
    case 52: k.base = Base::Point; break;
    case 53: k.base = Base::Multipoint; break;
    case 54: k.base = Base::Multipatch; break;
    default: k.base = Base::Null; break;
    }
    if (k.base != Base::Null) {
        k.z = (t & 0x80000000u) != 0;
        k.m = (t & 0x40000000u) != 0;
        return true;
    }
    switch (type) {
    case 0: k = {Base::Null, false, false}; return true;
    case 1: k = {Base::Point, false, false}; return true;
    case 9: k = {Base::Point, true, false}; return true;
    case 11: k = {Base::Point, true, true}; return true;
    case 21: k = {Base::Point, false, true}; return true;
    case 8: k = {Base::Multipoint, false, false}; return true;
    case 20: k = {Base::Multipoint, true, false}; return true;
    case 18: k = {Base::Multipoint, true, true}; return true;
    case 28: k = {Base::Multipoint, false, true}; return true;
    case 3: k = {Base::Polyline, false, false}; return true;
    case 10: k = {Base::Polyline, true, false}; return true;
    case 13: k = {Base::Polyline, true, true}; return true;
    case 23: k = {Base::Polyline, false, true}; return true;
    case 5: k = {Base::Polygon, false, false}; return true;
    case 19: k = {Base::Polygon, true, false}; return true;
    case 15: k = {Base::Polygon, true, true}; return true;
    case 25: k = {Base::Polygon, false, true}; return true;
    case 32: k = {Base::Multipatch, true, false}; return true;
    case 31: k = {Base::Multipatch, true, true}; return true;
    default: return false;
    }
}

// Appends little-endian WKB.
struct WkbWriter {
    // The writer only refers to the caller's vector, which must outlive it.
    std::vector<uint8_t>& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u32(uint32_t v)
    {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, &v, 4);
    }
    void f64(double v)
    {
        const size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, &v, 8);
    }
    void header(uint32_t type)
    {
        u8(1);
        u32(type);
    }
    // Reserves a count that is known only later and returns its offset, not a pointer, because the
    // vector may move its storage as it grows.
    size_t placeholder()
    {
        const size_t at = out.size();
        u32(0);
        return at;
    }
    void patch(size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }
};

// The points of a multi-point shape: x and y pairs, and the z and m values
// after their range pairs (null when the shape has none).
struct ShapePoints {
    const uint8_t* xy = nullptr;
    const uint8_t* z = nullptr;
    const uint8_t* m = nullptr;
    // The index is widened before the multiplication so that a large point number cannot overflow
    // an int. The y of point 2 lies at 16 * 2 + 8 = byte 40.
    double x(int32_t i) const { return getF64(xy + 16 * size_t(i)); }
    double y(int32_t i) const { return getF64(xy + 16 * size_t(i) + 8); }
    void write(WkbWriter& w, int32_t i) const
    {
        w.f64(x(i));
        w.f64(y(i));
        if (z) w.f64(getF64(z + 8 * size_t(i)));
        if (m) w.f64(getF64(m + 8 * size_t(i)));
    }
};

// The ISO WKB way of marking dimensions: a polygon (3) with z and m becomes 3003.
uint32_t typeOffset(const ShapeKind& k) { return (k.z ? 1000u : 0u) + (k.m ? 2000u : 0u); }

// A ring of points [from, to), closed with a copy of its first point when
// `close` and its ends differ in x or y.
void writeRing(WkbWriter& w, const ShapePoints& p, int32_t from, int32_t to, bool close)
{
    // The test for a non-empty range comes first, since an empty ring has no last point to read.
    // An open ring A B C is written with a count of 4, as A B C A.
    const bool add = close && to > from && (p.x(to - 1) != p.x(from) || p.y(to - 1) != p.y(from));
    w.u32(static_cast<uint32_t>(to - from + (add ? 1 : 0)));
    for (int32_t i = from; i < to; ++i) p.write(w, i);
    if (add) p.write(w, from);
}

void writeTriangle(WkbWriter& w, const ShapePoints& p, uint32_t polygonType, int32_t a, int32_t b, int32_t c)
{
    w.header(polygonType);
    w.u32(1);
    w.u32(4);
    p.write(w, a);
    p.write(w, b);
    p.write(w, c);
    p.write(w, a);
}

// Twice the signed area: negative for a clockwise ring.
double ringArea2(const ShapePoints& p, int32_t from, int32_t to)
{
    // The unit square (0,0) (0,1) (1,1) (1,0) runs clockwise and gives 0 - 1 - 1 + 0 = -2. The
    // closing edge is added after the loop; for a ring stored closed that term is zero, so both
    // forms give the same sum.
    double sum = 0;
    for (int32_t i = from; i + 1 < to; ++i) sum += p.x(i) * p.y(i + 1) - p.x(i + 1) * p.y(i);
    if (to - from > 1) sum += p.x(to - 1) * p.y(from) - p.x(from) * p.y(to - 1);
    return sum;
}

// Counts how many edges a ray from (x, y) towards larger x crosses; an odd number means inside.
// For the square from (0,0) to (4,4) and the point (1,1), two edges cross y = 1, at x = 0 and x =
// 4; only the second lies to the right, so the flag flips once.
bool ringHolds(const ShapePoints& p, int32_t from, int32_t to, double x, double y)
{
    bool inside = false;
    for (int32_t i = from, j = to - 1; i < to; j = i++) {
        const double yi = p.y(i), yj = p.y(j);
        // The comparison is strict on one side only, so a vertex exactly at height y is not
        // counted for both of its edges when the ring passes through it. Horizontal edges fail the
        // test, which keeps the divisor below from being zero.
        if ((yi > y) != (yj > y)) {
            const double xc = p.x(i) + (y - yi) * (p.x(j) - p.x(i)) / (yj - yi);
            if (x < xc) inside = !inside;
        }
    }
    return inside;
}

// Only part starts are stored; a part ends where the next begins, and the last at the point total.
// Starts 0 and 5 with 9 points give [0, 5) and [5, 9). The types pointer is set for multipatches
// alone, so type() must not be called for other shapes.
struct Parts {
    const uint8_t* starts = nullptr;
    const uint8_t* types = nullptr;
    int32_t count = 0;
    int32_t points = 0;
    int32_t start(int32_t i) const { return getI32(starts + 4 * size_t(i)); }
    int32_t end(int32_t i) const { return i + 1 < count ? start(i + 1) : points; }
    int32_t type(int32_t i) const { return getI32(types + 4 * size_t(i)) & 0xF; }
};

// Sorts the rings by their turn, assigns each hole to an outer ring, then writes one polygon per
// outer ring. Ring order in the buffer is kept among the holes of a polygon.
void writePolygon(WkbWriter& w, const ShapePoints& p, const Parts& parts, uint32_t offset)
{
    if (parts.count <= 1) {
        w.header(3 + offset);
        w.u32(1);
        writeRing(w, p, parts.count == 1 ? parts.start(0) : 0, parts.points, false);
        return;
    }
    // Outer rings run clockwise. With more than one, each becomes a polygon of
    // its own with the holes inside it: one polygon of several outer rings is
    // not a valid geometry for anything downstream.
    std::vector<int32_t> outers;
    for (int32_t i = 0; i < parts.count; ++i)
        if (ringArea2(p, parts.start(i), parts.end(i)) < 0) outers.push_back(i);
    // With one clockwise ring or none there is nothing to share out, so all rings go into one
    // polygon in stored order. WKB takes the first ring of a polygon as its exterior.
    if (outers.size() <= 1) {
        w.header(3 + offset);
        w.u32(static_cast<uint32_t>(parts.count));
        for (int32_t i = 0; i < parts.count; ++i) writeRing(w, p, parts.start(i), parts.end(i), true);
        return;
    }
    // For each ring, the index of the outer ring whose polygon it goes into; an outer ring owns
    // itself.
    std::vector<int32_t> owner(static_cast<size_t>(parts.count), -1);
    for (int32_t i = 0; i < parts.count; ++i) {
        if (ringArea2(p, parts.start(i), parts.end(i)) < 0) {
            owner[size_t(i)] = i;
            continue;
        }
        const int32_t s = parts.start(i);
        int32_t found = -1, preceding = outers.front();
        // A hole is judged by its first vertex alone and goes to the first outer ring holding it.
        // If none does, it falls to the nearest outer ring before it, or to the first one when it
        // precedes them all, so no ring is dropped. The list is ascending, so the last o below i
        // is the nearest.
        for (int32_t o : outers) {
            if (o < i) preceding = o;
            if (found < 0 && ringHolds(p, parts.start(o), parts.end(o), p.x(s), p.y(s))) found = o;
        }
        owner[size_t(i)] = found >= 0 ? found : preceding;
    }
    w.header(6 + offset);
    w.u32(static_cast<uint32_t>(outers.size()));
    for (int32_t o : outers) {
        w.header(3 + offset);
        const size_t rings = w.placeholder();
        uint32_t n = 1;
        writeRing(w, p, parts.start(o), parts.end(o), true);
        for (int32_t i = 0; i < parts.count; ++i) {
            if (i == o || owner[size_t(i)] != o) continue;
            writeRing(w, p, parts.start(i), parts.end(i), true);
            ++n;
        }
        w.patch(rings, n);
    }
}

// Writes a multipolygon in one pass over the parts. Rings gather in an open polygon whose ring
// count is patched in when it closes, while each triangle of a strip, fan or list becomes a
// polygon of its own. Both counts are unknown at the start, hence the placeholders.
void writeMultipatch(WkbWriter& w, const ShapePoints& p, const Parts& parts, uint32_t offset)
{
    const uint32_t polygonType = 3 + offset;
    w.header(6 + offset);
    const size_t countAt = w.placeholder();
    uint32_t polygons = 0;
    size_t ringsAt = 0;
    uint32_t rings = 0;
    bool open = false;  // a ring polygon that further rings may join
    // Must run before anything other than a ring of the same polygon is written; otherwise the
    // placeholder keeps its zero and the rings behind it are misread. It does nothing when no
    // polygon is open.
    auto closeRingPolygon = [&] {
        if (open) w.patch(ringsAt, rings);
        open = false;
    };
    for (int32_t i = 0; i < parts.count; ++i) {
        const int32_t from = parts.start(i), to = parts.end(i), m = to - from;
        const int32_t type = parts.type(i);
        // An outer or first ring begins a new polygon, while an inner or plain ring joins the open
        // one and begins its own only if there is none. The parts outer, inner, triangles, inner
        // thus give one polygon of two rings, the triangles, and another polygon of one ring.
        if (type == PatchOuterRing || type == PatchFirstRing || ((type == PatchInnerRing || type == PatchRing) && !open)) {
            closeRingPolygon();
            w.header(polygonType);
            ringsAt = w.placeholder();
            rings = 0;
            open = true;
            ++polygons;
        }
        if (type >= PatchOuterRing && type <= PatchRing) {
            writeRing(w, p, from, to, true);
            ++rings;
            continue;
        }
        closeRingPolygon();
        // Fewer than three points make no triangle, so the part adds nothing to the polygon count.
        if (m < 3) continue;
        // Each point after the second makes a triangle with the two before it: 5 points give 3
        // triangles.
        if (type == PatchTriangleStrip) {
            for (int32_t k = 0; k + 2 < m; ++k, ++polygons) writeTriangle(w, p, polygonType, from + k, from + k + 1, from + k + 2);
        } else if (type == PatchTriangleFan) {
            // Each triangle shares the first point of the part: points A B C D give A B C and A C
            // D.
            for (int32_t k = 0; k + 2 < m; ++k, ++polygons) writeTriangle(w, p, polygonType, from, from + k + 1, from + k + 2);
        } else if (type == PatchTriangles) {
            // Points are taken in threes and a remainder is left out: 7 points give 2 triangles.
            for (int32_t k = 0; k + 3 <= m; k += 3, ++polygons) writeTriangle(w, p, polygonType, from + k, from + k + 1, from + k + 2);
        }
    }
    closeRingPolygon();
    w.patch(countAt, polygons);
}

// Checks the layout of a shape and finds its blocks. False when it does not fit.
struct ShapeLayout {
    ShapeKind kind;
    ShapePoints points;
    Parts parts;
    int32_t count = 0;  // points
};

// Everything later reads through the pointers set here, so a shape must pass this check before its
// points or parts are touched. They point into the caller's buffer, which has to stay alive and
// unchanged while the layout is in use. Null shapes and unknown types are refused.
bool layOut(const uint8_t* s, size_t length, ShapeLayout& l)
{
    if (!s || length < 4 || !decodeShapeType(getI32(s), l.kind) || l.kind.base == Base::Null) return false;
    const ShapeKind& k = l.kind;
    const uint64_t zBlock = k.z ? 1 : 0, mBlock = k.m ? 1 : 0;
    if (k.base == Base::Point) {
        // A point has no box, counts or range pairs: type, x, y, then z and m if present. Its z
        // and m pointers stay null, so callers must take those values from the buffer directly.
        if (length < 4 + 16 + 8 * (zBlock + mBlock)) return false;
        l.count = 1;
        l.points.xy = s + 4;
        return true;
    }
    uint64_t at = 0;
    int64_t n = 0;
    if (k.base == Base::Multipoint) {
        if (length < 40) return false;
        n = getI32(s + 36);
        if (n < 0) return false;
        at = 40;
    } else {
        if (length < 44) return false;
        const int64_t p = getI32(s + 36);
        n = getI32(s + 40);
        if (p < 0 || n < 0) return false;
        l.parts.count = static_cast<int32_t>(p);
        l.parts.points = static_cast<int32_t>(n);
        l.parts.starts = s + 44;
        // The fixed part is the type (4 bytes), the box (32) and two counts (8). The start of each
        // part follows, and for multipatches the type of each part after that.
        at = 44 + 4 * uint64_t(p);
        if (k.base == Base::Multipatch) {
            l.parts.types = s + at;
            at += 4 * uint64_t(p);
        }
    }
    // Computed in 64 bits so that huge counts cannot wrap round and pass the test. A polygon with
    // z, one part and 5 points starts its points at byte 48 and needs 48 + 80 + 16 + 40 = 184
    // bytes. Bytes beyond that are tolerated.
    const uint64_t need = at + 16 * uint64_t(n) + (16 + 8 * uint64_t(n)) * (zBlock + mBlock);
    if (need > length) return false;
    // The starts are read only now, since the size test has shown they lie inside the buffer.
    // Strictly rising starts below the point total mean that no part is empty and every range from
    // Parts stays within the points.
    for (int32_t i = 0; i < l.parts.count; ++i) {
        const int32_t st = l.parts.start(i);
        if (st < 0 || st >= n || (i > 0 && st <= l.parts.start(i - 1))) return false;
    }
    l.count = static_cast<int32_t>(n);
    l.points.xy = s + at;
    at += 16 * uint64_t(n);
    if (k.z) {
        // Each block opens with its smallest and largest value, 16 bytes in all, which are stepped
        // over to reach the value of the first point.
        l.points.z = s + at + 16;
        at += 16 + 8 * uint64_t(n);
    }
    if (k.m) l.points.m = s + at + 16;
    return true;
}

}  // namespace

// Measures the points themselves and does not read the box stored in the shape. A shape without
// points gives false, and e is left as it was whenever false is returned.
bool shapeBufferExtent(const uint8_t* shape, size_t length, ShapeExtent& e)
{
    ShapeLayout l;
    if (!layOut(shape, length, l) || l.count == 0) return false;
    e.xmin = e.xmax = l.points.x(0);
    e.ymin = e.ymax = l.points.y(0);
    for (int32_t i = 1; i < l.count; ++i) {
        const double x = l.points.x(i), y = l.points.y(i);
        if (x < e.xmin) e.xmin = x;
        if (x > e.xmax) e.xmax = x;
        if (y < e.ymin) e.ymin = y;
        if (y > e.ymax) e.ymax = y;
    }
    return true;
}

// Always empties wkb first, so a failed call leaves no earlier geometry in it. Null shapes return
// false here too, because layOut refuses them.
bool shapeBufferToWkb(const uint8_t* shape, size_t length, std::vector<uint8_t>& wkb)
{
    wkb.clear();
    ShapeLayout l;
    if (!layOut(shape, length, l)) return false;
    const uint32_t offset = typeOffset(l.kind);
    WkbWriter w{wkb};
    switch (l.kind.base) {
    case Base::Point: {
        w.header(1 + offset);
        const size_t size = 16 + (l.kind.z ? 8 : 0) + (l.kind.m ? 8 : 0);
        // The values of a point lie in the same order in both formats (x, y, then z, then m), so
        // they are copied in one piece.
        wkb.insert(wkb.end(), shape + 4, shape + 4 + size);
        break;
    }
    case Base::Multipoint:
        w.header(4 + offset);
        w.u32(static_cast<uint32_t>(l.count));
        for (int32_t i = 0; i < l.count; ++i) {
            // In WKB every member of a multipoint is a complete point with a header of its own.
            w.header(1 + offset);
            l.points.write(w, i);
        }
        break;
    case Base::Polyline:
        // Several parts become a multilinestring; one part or none becomes a single linestring
        // over all points, which may have a count of zero.
        if (l.parts.count > 1) {
            w.header(5 + offset);
            w.u32(static_cast<uint32_t>(l.parts.count));
            for (int32_t i = 0; i < l.parts.count; ++i) {
                w.header(2 + offset);
                w.u32(static_cast<uint32_t>(l.parts.end(i) - l.parts.start(i)));
                for (int32_t j = l.parts.start(i); j < l.parts.end(i); ++j) l.points.write(w, j);
            }
        } else {
            w.header(2 + offset);
            w.u32(static_cast<uint32_t>(l.count));
            for (int32_t j = 0; j < l.count; ++j) l.points.write(w, j);
        }
        break;
    case Base::Polygon: writePolygon(w, l.points, l.parts, offset); break;
    case Base::Multipatch: writeMultipatch(w, l.points, l.parts, offset); break;
    case Base::Null: return false;
    }
    return true;
}

// ---------------------------------------------------------------- WKB reading

namespace {

enum class Kind { None, Point, Multipoint, Polyline, Polygon };

// Vertices of a WKB with their z and m as found, and where each part starts.
struct Gathered {
    // Vertices always take four slots, with 0 for a missing z or m, so vertex i begins at slot 4 *
    // i whatever the input's dimensions. The starts are vertex numbers, while polygonFirstPart
    // holds indexes into starts; an empty polygon has the same entry as the one after it.
    Kind kind = Kind::None;
    std::vector<double> xyzm;  // 4 per vertex
    bool z = false, m = false;
    std::vector<int32_t> starts;
    // Rings per polygon, for the multipatch writer.
    std::vector<int32_t> polygonFirstPart;
    // Clearing the vectors keeps their capacity, which is what makes reuse of the scratch object
    // worthwhile.
    void clear()
    {
        kind = Kind::None;
        xyzm.clear();
        starts.clear();
        polygonFirstPart.clear();
        z = m = false;
    }
    int32_t vertices() const { return static_cast<int32_t>(xyzm.size() / 4); }
};

struct WkbReader {
    const uint8_t* data;
    size_t length;
    size_t pos = 0;
    // Since pos never passes length, the subtraction cannot wrap; adding n to pos instead could.
    bool need(uint64_t n) const { return n <= length - pos; }
};

// Accepts dimensions as the two high flag bits or as ISO thousands, and combines them. 3003 gives
// 3003 / 1000 = 3, so z and m, and 3003 % 1000 = 3, a polygon. Advances past the 5 header bytes
// once they are found to be there, even if the type is then refused.
bool readHeader(WkbReader& r, uint32_t& base, bool& z, bool& m)
{
    if (!r.need(5) || r.data[r.pos] != 1) return false;  // little-endian only
    uint32_t t = getU32(r.data + r.pos + 1);
    r.pos += 5;
    z = (t & 0x80000000u) != 0;
    m = (t & 0x40000000u) != 0;
    t &= 0x0FFFFFFFu;
    const uint32_t dims = t / 1000;
    if (dims > 3) return false;
    z = z || dims == 1 || dims == 3;
    m = m || dims >= 2;
    base = t % 1000;
    return (base >= 1 && base <= 7) || (base >= kWkbPolyhedralSurface && base <= kWkbTriangle);
}

// The size is checked for all n points before the list grows, so a false count cannot cause a
// large allocation. Geometries of mixed dimensions may follow one another: g.z and g.m say whether
// any had the value, and the others hold 0.
bool readPoints(WkbReader& r, uint32_t n, bool z, bool m, Gathered& g)
{
    const size_t size = 16 + (z ? 8 : 0) + (m ? 8 : 0);
    if (!r.need(uint64_t(n) * size)) return false;
    const size_t at = g.xyzm.size();
    g.xyzm.resize(at + 4 * size_t(n));
    double* out = g.xyzm.data() + at;
    for (uint32_t i = 0; i < n; ++i, out += 4) {
        const uint8_t* p = r.data + r.pos;
        out[0] = getF64(p);
        out[1] = getF64(p + 8);
        out[2] = z ? getF64(p + 16) : 0.0;
        out[3] = m ? getF64(p + 16 + (z ? 8 : 0)) : 0.0;
        r.pos += size;
    }
    g.z = g.z || z;
    g.m = g.m || m;
    return true;
}

// Refuses a count whose items could not fit in the bytes left even at their smallest: 16 for a
// point, 4 for a ring (its own count), 5 for a member (its header). This bounds the loops of the
// callers.
bool readCount(WkbReader& r, uint32_t& n, size_t smallest)
{
    if (!r.need(4)) return false;
    n = getU32(r.data + r.pos);
    r.pos += 4;
    return r.need(uint64_t(n) * smallest);
}

Kind kindOf(uint32_t base)
{
    switch (base) {
    case 1: return Kind::Point;
    case 4: return Kind::Multipoint;
    case 2: case 5: return Kind::Polyline;
    case 3: case 6: case kWkbPolyhedralSurface: case kWkbTin: case kWkbTriangle: return Kind::Polygon;
    default: return Kind::None;
    }
}

// Appends one geometry with all its members to g, calling itself for each member. The outermost
// geometry fixes the kind, and members deeper down must agree with it. On false g may be partly
// filled and must not be used.
bool readGeometry(WkbReader& r, Gathered& g, int depth)
{
    if (depth > kMaxWkbDepth) return false;
    uint32_t base;
    bool z, m;
    if (!readHeader(r, base, z, m)) return false;
    // The shape kind is set by the outermost geometry (or a collection's first member).
    const Kind k = kindOf(base);
    if (g.kind == Kind::None && base != 7) g.kind = k;
    const bool collected = depth > 0 && g.kind != Kind::None;
    if (collected && base != 7) {
        // Members must fit the kind chosen.
        const bool fits = (g.kind == Kind::Multipoint && (base == 1 || base == 4)) ||
                          (g.kind == Kind::Polyline && (base == 2 || base == 5)) ||
                          (g.kind == Kind::Polygon && kindOf(base) == Kind::Polygon);
        if (!fits) return false;
    }
    uint32_t n;
    switch (base) {
    case 1: return readPoints(r, 1, z, m, g);
    case 2:
        if (!readCount(r, n, 16)) return false;
        // Taken before the points are read, so the vertex count is the number of this part's first
        // vertex.
        g.starts.push_back(g.vertices());
        return readPoints(r, n, z, m, g);
    case 3:
    case kWkbTriangle:
        if (!readCount(r, n, 4)) return false;
        g.polygonFirstPart.push_back(static_cast<int32_t>(g.starts.size()));
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t c;
            if (!readCount(r, c, 16)) return false;
            g.starts.push_back(g.vertices());
            if (!readPoints(r, c, z, m, g)) return false;
        }
        return true;
    case 7:
        if (depth == 0 && g.kind == Kind::None) {
            // A collection is taken as the multi kind of its first member.
            if (!readCount(r, n, 5)) return false;
            // An empty collection names no kind and is refused.
            if (n == 0) return false;
            // Looks at the first member's header only to choose the kind, then steps back so that
            // the loop reads that member in full. A first point makes a multipoint; a first member
            // that is itself a collection has no kind and fails.
            const size_t save = r.pos;
            uint32_t firstBase;
            bool fz, fm;
            if (!readHeader(r, firstBase, fz, fm)) return false;
            r.pos = save;
            g.kind = firstBase == 1 ? Kind::Multipoint : kindOf(firstBase);
            if (g.kind == Kind::None || g.kind == Kind::Point) return false;
        } else if (!readCount(r, n, 5)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i)
            if (!readGeometry(r, g, depth + 1)) return false;
        return true;
    default:  // 4, 5, 6 and the surfaces of polygons or triangles
        if (!readCount(r, n, 5)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            // The header of each member is read ahead to check its exact type, then read again by
            // the recursive call. The multi types are their members' types plus 3 (4 holds 1, 5
            // holds 2, 6 holds 3); a TIN holds triangles and a polyhedral surface polygons.
            uint32_t before = 0;
            bool mz, mm;
            const size_t save = r.pos;
            if (!readHeader(r, before, mz, mm)) return false;
            const bool member = base <= 6 ? before == base - 3
                                          : before == (base == kWkbTin ? kWkbTriangle : 3u);
            if (!member) return false;
            r.pos = save;
            if (!readGeometry(r, g, depth + 1)) return false;
        }
        return true;
    }
}

bool gather(const uint8_t* wkb, size_t length, Gathered& g)
{
    g.clear();
    WkbReader r{wkb, length};
    if (!readGeometry(r, g, 0)) return false;
    if (g.kind == Kind::Point && g.vertices() != 1) return false;
    return g.kind != Kind::None;
}

// The format tells outer rings from holes by their turn: outer rings run
// clockwise, holes counter-clockwise. Rings that run the other way (as OGC
// geometry usually does) are reversed, or a shape of several polygons would
// read back with its holes taken for outer rings.
void orientRings(Gathered& g)
{
    const int32_t n = g.vertices();
    const size_t parts = g.starts.size();
    size_t nextPolygon = 0;
    for (size_t i = 0; i < parts; ++i) {
        // An empty polygon has no ring: its entry is passed over with the next one's.
        bool outer = false;
        // Both lists rise, so one index walks polygonFirstPart once for all parts. A ring is outer
        // when some polygon names it as its first part.
        for (; nextPolygon < g.polygonFirstPart.size() && g.polygonFirstPart[nextPolygon] <= int32_t(i); ++nextPolygon)
            outer = outer || g.polygonFirstPart[nextPolygon] == int32_t(i);
        const int32_t from = g.starts[i], to = i + 1 < parts ? g.starts[i + 1] : n;
        if (to - from < 3) continue;
        double* v = g.xyzm.data();
        double sum = 0;
        for (int32_t a = from; a < to; ++a) {
            const int32_t b = a + 1 < to ? a + 1 : from;
            sum += v[4 * a] * v[4 * b + 1] - v[4 * b] * v[4 * a + 1];
        }
        // The sum is negative for a clockwise ring, so a ring already turning as its role asks is
        // left alone, as is one without area.
        if (sum == 0 || (sum < 0) == outer) continue;
        // Whole vertices are swapped, so z and m travel with their points. A closed ring stays
        // closed: A B C A becomes A C B A.
        for (int32_t a = from, b = to - 1; a < b; ++a, --b)
            for (int c = 0; c < 4; ++c) std::swap(v[4 * a + c], v[4 * b + c]);
    }
}

// The reference stays the same on a thread, so a second gather overwrites what an earlier caller
// read. Each thread has its own object, so no lock is needed.
Gathered& scratch()
{
    // Kept between calls so that a cursor converting row after row does not allocate.
    thread_local Gathered g;
    return g;
}

}  // namespace

// Returns the byte size of the shape, or -1 with shape unchanged. The flags, not the WKB, decide
// the layout: a z or m the caller did not ask for is dropped, and one that the WKB lacks is
// written as 0.
int wkbToShapeBuffer(const uint8_t* wkb, size_t length, std::vector<uint8_t>& shape, bool hasZ, bool hasM)
{
    // No geometry becomes a null shape, which is four zero bytes: the type number 0.
    if (!wkb || length <= 4) {
        shape.assign(4, 0);
        return 4;
    }
    Gathered& g = scratch();
    if (!gather(wkb, length, g)) return -1;
    const int32_t n = g.vertices();
    const uint64_t zm = (hasZ ? 1 : 0) + (hasM ? 1 : 0);
    int32_t type = 0;
    uint64_t size = 0, at = 0;
    const bool multi = g.kind == Kind::Polyline || g.kind == Kind::Polygon;
    // This has to come before the empty parts are removed below, because polygonFirstPart refers
    // to the starts by their original index.
    if (g.kind == Kind::Polygon) orientRings(g);
    if (multi) {
        // Empty line strings and rings leave no part: part starts must rise.
        size_t kept = 0;
        // With 9 vertices, the starts 0, 5, 5, 9 become 0, 5: the repeated 5 belongs to an empty
        // part, and 9 is an empty part at the end. Only starts are removed; the vertices stay in
        // place.
        for (int32_t st : g.starts)
            if (st < n && (kept == 0 || st > g.starts[kept - 1])) g.starts[kept++] = st;
        g.starts.resize(kept);
    }
    const int32_t parts = multi ? static_cast<int32_t>(g.starts.size()) : 0;
    switch (g.kind) {
    case Kind::Point: type = hasZ ? (hasM ? 11 : 9) : (hasM ? 21 : 1); size = 4 + 16 + 8 * zm; break;
    case Kind::Multipoint: type = hasZ ? (hasM ? 18 : 20) : (hasM ? 28 : 8); at = 40; break;
    case Kind::Polyline: type = hasZ ? (hasM ? 13 : 10) : (hasM ? 23 : 3); at = 44 + 4 * uint64_t(parts); break;
    case Kind::Polygon: type = hasZ ? (hasM ? 15 : 19) : (hasM ? 25 : 5); at = 44 + 4 * uint64_t(parts); break;
    case Kind::None: return -1;
    }
    // The same sum as in layOut: a polyline with z, one part and 3 points takes 48 + 48 + 16 + 24
    // = 136 bytes.
    if (g.kind != Kind::Point) size = at + 16 * uint64_t(n) + (16 + 8 * uint64_t(n)) * zm;
    // The size is returned as an int, so a larger shape cannot be reported and is refused before
    // it is allocated.
    if (size > uint64_t(INT_MAX)) return -1;
    shape.assign(size_t(size), 0);
    uint8_t* s = shape.data();
    putI32(s, type);
    const double* v = g.xyzm.data();
    if (g.kind == Kind::Point) {
        putF64(s + 4, v[0]);
        putF64(s + 12, v[1]);
        size_t o = 20;
        if (hasZ) putF64(s + o, g.z ? v[2] : 0.0), o += 8;
        if (hasM) putF64(s + o, g.m ? v[3] : 0.0);
        return static_cast<int>(size);
    }
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    if (n > 0) {
        xmin = xmax = v[0];
        ymin = ymax = v[1];
    }
    if (multi) {
        putI32(s + 36, parts);
        putI32(s + 40, n);
        for (int32_t i = 0; i < parts; ++i) putI32(s + 44 + 4 * size_t(i), g.starts[size_t(i)]);
    } else {
        putI32(s + 36, n);
    }
    uint8_t* xy = s + at;
    uint8_t* zs = hasZ ? xy + 16 * size_t(n) : nullptr;
    // The m block follows the z block when there is one, so its offset includes z's range pair and
    // values.
    uint8_t* ms = hasM ? xy + 16 * size_t(n) + (hasZ ? 16 + 8 * size_t(n) : 0) : nullptr;
    double zmin = 0, zmax = 0, mmin = 0, mmax = 0;
    for (int32_t i = 0; i < n; ++i, v += 4) {
        putF64(xy + 16 * size_t(i), v[0]);
        putF64(xy + 16 * size_t(i) + 8, v[1]);
        // std::fmin and std::fmax return the other operand when one is NaN, so a stray NaN
        // coordinate does not spoil the box.
        xmin = std::fmin(xmin, v[0]), xmax = std::fmax(xmax, v[0]);
        ymin = std::fmin(ymin, v[1]), ymax = std::fmax(ymax, v[1]);
        // Without z in the WKB the block keeps the zeros from the allocation, its range included.
        if (zs && g.z) {
            putF64(zs + 16 + 8 * size_t(i), v[2]);
            zmin = i ? std::fmin(zmin, v[2]) : v[2];
            zmax = i ? std::fmax(zmax, v[2]) : v[2];
        }
        if (ms && g.m) {
            putF64(ms + 16 + 8 * size_t(i), v[3]);
            mmin = i ? std::fmin(mmin, v[3]) : v[3];
            mmax = i ? std::fmax(mmax, v[3]) : v[3];
        }
    }
    putF64(s + 4, xmin);
    putF64(s + 12, ymin);
    putF64(s + 20, xmax);
    putF64(s + 28, ymax);
    if (zs) putF64(zs, zmin), putF64(zs + 8, zmax);
    if (ms) putF64(ms, mmin), putF64(ms + 8, mmax);
    return static_cast<int>(size);
}

// Writes polygons as a multipatch that always has z, with 0 where the WKB has none. Single
// triangles are joined into fans, strips or lists where neighbours allow it; other polygons become
// an outer ring followed by inner rings. Rings keep their direction, since the part type tells
// holes apart. Returns the size, or -1 with shape unchanged.
int wkbPolygonToShapeBuffer(const uint8_t* wkb, size_t length, std::vector<uint8_t>& shape)
{
    Gathered& g = scratch();
    if (!wkb || !gather(wkb, length, g) || g.kind != Kind::Polygon) return -1;
    // Parts of the patch: start vertex (in `pts`) and type.
    std::vector<int32_t> starts, types;
    std::vector<double> pts;  // x, y, z per vertex
    auto vertex = [&](int32_t i) { return g.xyzm.data() + 4 * size_t(i); };
    auto append = [&](const double* p) { pts.insert(pts.end(), {p[0], p[1], g.z ? p[2] : 0.0}); };
    auto same = [](const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; };
    const size_t polygons = g.polygonFirstPart.size();
    const int32_t allParts = static_cast<int32_t>(g.starts.size());
    auto partEnd = [&](int32_t i) { return i + 1 < allParts ? g.starts[size_t(i) + 1] : g.vertices(); };
    for (size_t k = 0; k < polygons; ++k) {
        const int32_t first = g.polygonFirstPart[k];
        const int32_t last = k + 1 < polygons ? g.polygonFirstPart[k + 1] : allParts;
        // A polygon of one ring with four points counts as a triangle; the fourth point is the
        // closing one and is not stored.
        if (last - first == 1 && partEnd(first) - g.starts[size_t(first)] == 4) {
            double tri[3][3];
            for (int c = 0; c < 3; ++c) {
                const double* p = vertex(g.starts[size_t(first)] + c);
                tri[c][0] = p[0], tri[c][1] = p[1], tri[c][2] = g.z ? p[2] : 0.0;
            }
            const size_t have = pts.size() / 3;
            // A patch before this one that got no vertices (an empty ring)
            // has no last point to join on.
            if (!types.empty() && have > size_t(starts.back())) {
                const int32_t prevType = types.back();
                const size_t prevCount = have - size_t(starts.back());
                // A list of exactly one triangle can still turn into a fan or strip, as its three
                // points read the same in each form. With more triangles, a change of type would
                // alter the earlier ones.
                const bool single = prevType == PatchTriangles && prevCount == 3;
                const double* lastPt = pts.data() + 3 * (have - 1);
                const double* firstPt = pts.data() + 3 * size_t(starts.back());
                // A fan goes on when the new triangle starts at the fan's first point and then its
                // last. After A B C, the triangle A C D adds only D, and A B C D reads back as A B
                // C and A C D.
                if ((prevType == PatchTriangleFan || single) && same(tri[0], firstPt) && same(tri[1], lastPt)) {
                    types.back() = PatchTriangleFan;
                    append(tri[2]);
                    continue;
                }
                // A strip goes on when the new triangle starts with the last two points stored.
                // After A B C, the triangle B C D adds only D.
                if ((prevType == PatchTriangleStrip || single) && have >= 2 && same(tri[0], lastPt - 3) &&
                    same(tri[1], lastPt)) {
                    types.back() = PatchTriangleStrip;
                    append(tri[2]);
                    continue;
                }
            }
            // Triangles that join nothing share one list part, and a new part begins only after a
            // ring, fan or strip.
            if (types.empty() || types.back() != PatchTriangles) {
                starts.push_back(static_cast<int32_t>(have));
                types.push_back(PatchTriangles);
            }
            for (auto& t : tri) append(t);
            continue;
        }
        for (int32_t r = first; r < last; ++r) {
            starts.push_back(static_cast<int32_t>(pts.size() / 3));
            types.push_back(r == first ? PatchOuterRing : PatchInnerRing);
            for (int32_t i = g.starts[size_t(r)]; i < partEnd(r); ++i) append(vertex(i));
        }
    }
    const uint64_t parts = starts.size(), n = pts.size() / 3;
    // 44 fixed bytes and the 16 of the z range make 60; each part takes 8 (start and type) and
    // each point 24 (x, y, z). One triangle needs 60 + 8 + 72 = 140.
    const uint64_t size = 60 + 8 * parts + 24 * n;
    if (size > uint64_t(INT_MAX)) return -1;
    shape.assign(size_t(size), 0);
    uint8_t* s = shape.data();
    putI32(s, ShapeMultipatch);
    putI32(s + 36, static_cast<int32_t>(parts));
    putI32(s + 40, static_cast<int32_t>(n));
    for (size_t i = 0; i < parts; ++i) {
        putI32(s + 44 + 4 * i, starts[i]);
        putI32(s + 44 + 4 * parts + 4 * i, types[i]);
    }
    uint8_t* xy = s + 44 + 8 * parts;
    // Steps over the z range pair, which is filled in at the end once every point has been seen.
    uint8_t* zs = xy + 16 * n + 16;
    double box[4] = {0, 0, 0, 0}, zr[2] = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        const double* p = pts.data() + 3 * i;
        putF64(xy + 16 * i, p[0]);
        putF64(xy + 16 * i + 8, p[1]);
        putF64(zs + 8 * i, p[2]);
        if (i == 0) {
            box[0] = box[2] = p[0], box[1] = box[3] = p[1], zr[0] = zr[1] = p[2];
        } else {
            box[0] = std::fmin(box[0], p[0]), box[2] = std::fmax(box[2], p[0]);
            box[1] = std::fmin(box[1], p[1]), box[3] = std::fmax(box[3], p[1]);
            zr[0] = std::fmin(zr[0], p[2]), zr[1] = std::fmax(zr[1], p[2]);
        }
    }
    for (int i = 0; i < 4; ++i) putF64(s + 4 + 8 * i, box[i]);
    putF64(xy + 16 * n, zr[0]);
    putF64(xy + 16 * n + 8, zr[1]);
    return static_cast<int>(size);
}

// Returns the position just after the geometry at pos, or 0 when it cannot be read. A geometry
// takes at least its header, so 0 is never a valid end. A point without z or m at position 0 gives
// 21. Nothing is stored, and members of any kind may be mixed.
size_t skipWkbGeometry(const uint8_t* wkb, size_t length, size_t pos)
{
    // A position beyond the end would make the subtraction in WkbReader::need wrap round.
    if (!wkb || pos > length) return 0;
    WkbReader r{wkb, length, pos};
    // Skipping reads the same structure; the kind rules do not apply.
    struct Skip {
        static bool geometry(WkbReader& r, int depth)
        {
            if (depth > kMaxWkbDepth) return false;
            uint32_t base;
            bool z, m;
            if (!readHeader(r, base, z, m)) return false;
            const uint64_t size = 16 + (z ? 8 : 0) + (m ? 8 : 0);
            uint32_t n;
            switch (base) {
            case 1:
                if (!r.need(size)) return false;
                r.pos += size;
                return true;
            case 2:
                // The count is checked against the full point size, so the advance below cannot
                // leave the buffer.
                if (!readCount(r, n, size)) return false;
                r.pos += n * size;
                return true;
            case 3:
            case kWkbTriangle:
                if (!readCount(r, n, 4)) return false;
                for (uint32_t i = 0; i < n; ++i) {
                    uint32_t c;
                    if (!readCount(r, c, size)) return false;
                    r.pos += c * size;
                }
                return true;
            default:
                if (!readCount(r, n, 5)) return false;
                for (uint32_t i = 0; i < n; ++i)
                    if (!geometry(r, depth + 1)) return false;
                return true;
            }
        }
    };
    return Skip::geometry(r, 0) ? r.pos : 0;
}

}  // namespace kv::filegdb
