/*
 * Converts a GeometryBuffer to and from well-known binary and text. Reading binary moves one
 * cursor through the bytes, recursing into collections, and appends parts and paths to the buffer
 * on the way; the outermost header fixes the buffer's type and dimensions for all members. Writing
 * goes from parts to paths to vertices, each part as a complete geometry of its own. Nested
 * collections come out of the reader as one flat list of simple parts, so the writers need no
 * recursion. Text is written here but parsed by OGR.
 */
#include "engine/geometry/WkbCodec.h"

#include <ogr_geometry.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/geometry/OgrGeometry.h"
#include "platform/com/NumberChars.h"

namespace kv::engine {

namespace {

// The outermost geometry is at depth 0 and members may go down to depth 32. The limit bounds the
// stack that nested input can use up.
constexpr int kMaxDepth = 32;

// The dimensions one header declares. They can differ from the buffer's, since a member may
// declare others than the outermost geometry. The stride is the size of a vertex in bytes: 16 for
// X and Y, 24 with Z or M, 32 with both.
struct Flavour {
    bool z = false;
    bool m = false;
    size_t stride() const { return 16 + (z ? 8 : 0) + (m ? 8 : 0); }
};

// Holds the cursor p_, which moves from begin_ towards end_. A failure returns false up through
// the whole recursion and may leave a half-read shape in out_, which readWkb then clears.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, GeometryBuffer& out) : p_(data), end_(data + size), begin_(data), out_(out) {}

    bool run(std::string* error)
    {
        // Unknown as the expected type lets the outermost geometry be of any type.
        bool ok = readGeometry(0, true, GeometryType::Unknown);
        if (!ok && error) *error = error_;
        return ok;
    }
    size_t consumed() const { return static_cast<size_t>(p_ - begin_); }

private:
    bool fail(const char* why)
    {
        // Only the first reason is kept, with the offset the cursor had at that moment.
        if (error_.empty()) error_ = std::string(why) + " at byte " + std::to_string(p_ - begin_);
        return false;
    }
    size_t remaining() const { return static_cast<size_t>(end_ - p_); }

    bool readU32(uint32_t& v)
    {
        if (remaining() < 4) return fail("well-known binary cut short");
        // Copied byte by byte because a number can start at any offset, for instance right after
        // the one-byte order mark, and need not be aligned.
        std::memcpy(&v, p_, 4);
        if (swap_) v = __builtin_bswap32(v);
        p_ += 4;
        return true;
    }
    // Makes no check of its own: readVertices has already compared the whole vertex count with the
    // bytes that remain.
    double readDoubleUnchecked()
    {
        uint64_t u;
        std::memcpy(&u, p_, 8);
        if (swap_) u = __builtin_bswap64(u);
        p_ += 8;
        return std::bit_cast<double>(u);
    }

    // Reads n vertices of flavour f into the buffer (the buffer keeps its own flavour).
    bool readVertices(uint32_t n, Flavour f)
    {
        const size_t stride = f.stride();
        // Dividing the remaining bytes, instead of multiplying the count, cannot overflow. With
        // 100 bytes left and a stride of 24, at most 4 vertices pass.
        if (n > remaining() / stride) return fail("vertex count larger than the data");
        if (n == 0) return true;  // an empty path: its buffer may have no storage yet
        const size_t base = out_.xy.size();
        out_.xy.resize(base + size_t(n) * 2);
        if (out_.hasZ) out_.z.reserve(out_.z.size() + n);
        if (out_.hasM) out_.m.reserve(out_.m.size() + n);
        // Taken after the resize, which may move the storage. The loop below grows only z and m,
        // so the pointer stays valid.
        double* xy = out_.xy.data() + base;
        // With the machine's byte order and plain X and Y on both sides, the bytes already have
        // the layout of the xy array and are copied in one go.
        if (!swap_ && !f.z && !f.m && !out_.hasZ && !out_.hasM) {
            std::memcpy(xy, p_, size_t(n) * 16);
            p_ += size_t(n) * 16;
            return true;
        }
        for (uint32_t i = 0; i < n; ++i) {
            xy[2 * i] = readDoubleUnchecked();
            xy[2 * i + 1] = readDoubleUnchecked();
            // A value the header declares is read even if the buffer has no place for it, because
            // the cursor has to pass over it. Where the buffer wants a value the member lacks, Z
            // becomes 0 and M becomes NaN.
            const double zv = f.z ? readDoubleUnchecked() : 0.0;
            const double mv = f.m ? readDoubleUnchecked() : std::numeric_limits<double>::quiet_NaN();
            if (out_.hasZ) out_.z.push_back(zv);
            if (out_.hasM) out_.m.push_back(mv);
        }
        return true;
    }

    bool readHeader(GeometryType& type, Flavour& f)
    {
        // One byte for the order mark and four for the type code.
        if (remaining() < 5) return fail("well-known binary cut short");
        const uint8_t order = *p_++;
        if (order > 1) return fail("bad byte-order mark");
        // Mark 0 means big-endian and 1 little-endian. On a little-endian machine mark 0 gives
        // true == true, so numbers are swapped; on a big-endian one it gives true == false, so
        // they are not.
        swap_ = (order == 0) == (std::endian::native == std::endian::little);
        uint32_t code = 0;
        if (!readU32(code)) return false;
        f = {};
        if (code & 0x80000000u) f.z = true;
        if (code & 0x40000000u) f.m = true;
        if (code & 0x20000000u) {  // EWKB spatial reference id: skipped
            uint32_t srid = 0;
            if (!readU32(srid)) return false;
        }
        // Drops the four top bits, flags included, so that the thousands give the dimensions and
        // the rest the base type. Code 3006 splits into 3 and 6, a MultiPolygon with Z and M;
        // 0x80000001 has set z above and leaves 1, a Point.
        code &= 0x0FFFFFFFu;
        const uint32_t flavour = code / 1000;
        const uint32_t base = code % 1000;
        if (flavour > 3 || base < 1 || base > 7) return fail("unknown geometry type code");
        if (flavour == 1 || flavour == 3) f.z = true;
        if (flavour == 2 || flavour == 3) f.m = true;
        type = static_cast<GeometryType>(base);
        return true;
    }

    bool readGeometry(int depth, bool outermost, GeometryType expected)
    {
        if (depth > kMaxDepth) return fail("geometry nested too deeply");
        GeometryType type = GeometryType::Unknown;
        Flavour f;
        if (!readHeader(type, f)) return false;
        if (expected != GeometryType::Unknown && type != expected) return fail("member of the wrong type in a collection");
        // Members do not touch the buffer's type or dimensions; readVertices fits their vertices
        // to what was set here. The leading 0 has to be in pathStart before the first path is
        // ended.
        if (outermost) {
            out_.type = type;
            out_.hasZ = f.z;
            out_.hasM = f.m;
            out_.pathStart.push_back(0);
        }
        switch (type) {
        case GeometryType::Point: {
            if (remaining() < f.stride()) return fail("point cut short");
            const size_t before = out_.xy.size();
            out_.startPart(GeometryType::Point);
            if (!readVertices(1, f)) return false;
            // Both X and Y must be NaN for the point to count as empty. Its vertex is taken back
            // but the path is still ended, so the part remains in the list and the writers find a
            // path without vertices.
            if (std::isnan(out_.xy[before]) && std::isnan(out_.xy[before + 1])) {  // POINT EMPTY
                out_.xy.resize(before);
                if (out_.hasZ) out_.z.pop_back();
                if (out_.hasM) out_.m.pop_back();
            }
            out_.endPath();
            break;
        }
        case GeometryType::LineString: {
            uint32_t n = 0;
            if (!readU32(n)) return false;
            out_.startPart(GeometryType::LineString);
            if (!readVertices(n, f)) return false;
            out_.endPath();
            break;
        }
        case GeometryType::Polygon: {
            uint32_t rings = 0;
            if (!readU32(rings)) return false;
            // Each ring takes at least the four bytes of its vertex count, so with 40 bytes left
            // more than 10 rings cannot be real.
            if (rings > remaining() / 4) return fail("ring count larger than the data");
            out_.startPart(GeometryType::Polygon);
            for (uint32_t r = 0; r < rings; ++r) {
                uint32_t n = 0;
                if (!readU32(n)) return false;
                if (!readVertices(n, f)) return false;
                out_.endPath();
            }
            break;
        }
        // Types 4 to 7 arrive here, since readHeader lets only 1 to 7 through. No part is started
        // for the collection itself, which is why the members of a nested collection end up
        // directly in the buffer's flat list.
        default: {
            uint32_t count = 0;
            if (!readU32(count)) return false;
            // Each member needs at least a header and a count.
            if (count > remaining() / 9) return fail("member count larger than the data");
            // Stays Unknown for a GeometryCollection, whose members may be of any type, further
            // collections included.
            GeometryType memberType = GeometryType::Unknown;
            if (type == GeometryType::MultiPoint) memberType = GeometryType::Point;
            if (type == GeometryType::MultiLineString) memberType = GeometryType::LineString;
            if (type == GeometryType::MultiPolygon) memberType = GeometryType::Polygon;
            for (uint32_t i = 0; i < count; ++i) {
                // The header of each member sets swap_ to its own byte order, which may differ
                // from that of the collection around it. The collection's order is put back
                // afterwards.
                const bool keepSwap = swap_;
                if (!readGeometry(depth + 1, false, memberType)) return false;
                swap_ = keepSwap;
            }
            break;
        }
        }
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    const uint8_t* begin_;
    GeometryBuffer& out_;
    bool swap_ = false;
    std::string error_;
};

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), b, b + 4);
}

void putDouble(std::vector<uint8_t>& out, double d)
{
    uint64_t u = std::bit_cast<uint64_t>(d);
    if constexpr (std::endian::native != std::endian::little) u = __builtin_bswap64(u);
    const auto* b = reinterpret_cast<const uint8_t*>(&u);
    out.insert(out.end(), b, b + 8);
}

// The thousands that are added to the base type, so a Polygon with Z is written as 1000 + 3 =
// 1003.
uint32_t flavourCode(const GeometryBuffer& g)
{
    return g.hasZ && g.hasM ? 3000 : g.hasZ ? 1000
                                 : g.hasM   ? 2000
                                            : 0;
}

void putHeader(std::vector<uint8_t>& out, const GeometryBuffer& g, GeometryType t)
{
    // The order mark for little-endian, which putU32 and putDouble keep to on every machine.
    out.push_back(1);
    putU32(out, flavourCode(g) + static_cast<uint32_t>(t));
}

// Writes the vertices from b up to but not including e. Without Z and M on a little-endian machine
// the xy array already has the bytes wanted and is appended whole.
void putVertices(std::vector<uint8_t>& out, const GeometryBuffer& g, uint32_t b, uint32_t e)
{
    if (!g.hasZ && !g.hasM && std::endian::native == std::endian::little) {
        const auto* src = reinterpret_cast<const uint8_t*>(g.xy.data() + 2 * size_t(b));
        out.insert(out.end(), src, src + size_t(e - b) * 16);
        return;
    }
    for (uint32_t i = b; i < e; ++i) {
        putDouble(out, g.xy[2 * i]);
        putDouble(out, g.xy[2 * i + 1]);
        if (g.hasZ) putDouble(out, g.z[i]);
        if (g.hasM) putDouble(out, g.m[i]);
    }
}

// Writes one part with a header of its own, so the same bytes serve as a geometry standing alone
// and as a member of a collection.
void putPart(std::vector<uint8_t>& out, const GeometryBuffer& g, size_t part)
{
    const GeometryType t = g.partType[part];
    putHeader(out, g, t);
    const uint32_t p0 = g.partBegin(part), p1 = g.partEnd(part);
    switch (t) {
    case GeometryType::Point:
        // A point has no count in the format, so exactly one vertex is written. An empty one is
        // written as NaN in every coordinate, which the reader turns back into an empty point.
        if (p1 > p0 && g.pathEnd(p0) > g.pathBegin(p0)) {
            putVertices(out, g, g.pathBegin(p0), g.pathBegin(p0) + 1);
        } else {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const int n = 2 + (g.hasZ ? 1 : 0) + (g.hasM ? 1 : 0);
            for (int i = 0; i < n; ++i) putDouble(out, nan);
        }
        break;
    case GeometryType::LineString:
        if (p1 > p0) {
            putU32(out, g.pathEnd(p0) - g.pathBegin(p0));
            putVertices(out, g, g.pathBegin(p0), g.pathEnd(p0));
        } else {
            putU32(out, 0);
        }
        break;
    // Polygons: the number of rings, then each ring with its own vertex count. A part without
    // paths becomes a polygon of 0 rings.
    default:
        putU32(out, p1 - p0);
        for (uint32_t r = p0; r < p1; ++r) {
            putU32(out, g.pathEnd(r) - g.pathBegin(r));
            putVertices(out, g, g.pathBegin(r), g.pathEnd(r));
        }
        break;
    }
}

const char* typeName(GeometryType t)
{
    switch (t) {
    case GeometryType::Point: return "POINT";
    case GeometryType::LineString: return "LINESTRING";
    case GeometryType::Polygon: return "POLYGON";
    case GeometryType::MultiPoint: return "MULTIPOINT";
    case GeometryType::MultiLineString: return "MULTILINESTRING";
    case GeometryType::MultiPolygon: return "MULTIPOLYGON";
    case GeometryType::GeometryCollection: return "GEOMETRYCOLLECTION";
    default: return "POINT";
    }
}

void putNumber(std::string& s, double v)
{
    s += kv::com::doubleToChars(v, std::chars_format::general, 15);
}

void putWktPath(std::string& s, const GeometryBuffer& g, uint32_t path)
{
    s += '(';
    for (uint32_t i = g.pathBegin(path); i < g.pathEnd(path); ++i) {
        if (i > g.pathBegin(path)) s += ", ";
        putNumber(s, g.xy[2 * i]);
        s += ' ';
        putNumber(s, g.xy[2 * i + 1]);
        if (g.hasZ) {
            s += ' ';
            putNumber(s, g.z[i]);
        }
        if (g.hasM) {
            s += ' ';
            putNumber(s, g.m[i]);
        }
    }
    s += ')';
}

bool pathEmpty(const GeometryBuffer& g, uint32_t path) { return g.pathEnd(path) == g.pathBegin(path); }

// The body of one simple part, without its type name.
void putWktPartBody(std::string& s, const GeometryBuffer& g, size_t part)
{
    const uint32_t p0 = g.partBegin(part), p1 = g.partEnd(part);
    // A point or line counts as empty also when its path has no vertices, which is how the reader
    // stores an empty point. For a polygon only the absence of rings counts.
    if (p1 == p0 || (g.partType[part] != GeometryType::Polygon && pathEmpty(g, p0))) {
        s += "EMPTY";
        return;
    }
    if (g.partType[part] == GeometryType::Polygon) {
        s += '(';
        for (uint32_t r = p0; r < p1; ++r) {
            if (r > p0) s += ", ";
            putWktPath(s, g, r);
        }
        s += ')';
    } else {
        putWktPath(s, g, p0);
    }
}

// The spaces around the letters belong to the suffix, so type name, suffix and body can be joined
// as they are: "POINT", " Z " and "(1 2 3)".
const char* flavourSuffix(const GeometryBuffer& g)
{
    return g.hasZ && g.hasM ? " ZM " : g.hasZ ? " Z "
                                   : g.hasM   ? " M "
                                              : " ";
}

}  // namespace

bool readWkb(const uint8_t* data, size_t size, GeometryBuffer& out, std::string* error, size_t* consumed)
{
    out.clear();
    if (!data || size == 0) {
        if (error) *error = "no well-known binary";
        return false;
    }
    // Room for every vertex the bytes can hold, made at once: a shape of
    // millions of vertices grown path by path was copied over and over, into
    // memory new each time.
    if (size > 4096 && out.xy.capacity() < size / 8) out.xy.reserve(size / 8);
    Reader r(data, size, out);
    if (!r.run(error)) {
        out.clear();
        return false;
    }
    // Reached only after a complete read. Bytes left over behind the geometry are no error; the
    // caller can tell them from *consumed, which is set on success only.
    out.finish();
    if (consumed) *consumed = r.consumed();
    return true;
}

void appendWkb(const GeometryBuffer& g, std::vector<uint8_t>& out)
{
    // A buffer without a type is written as a Point, so with no parts either it still gives a
    // well-formed empty point.
    const GeometryType t = g.type == GeometryType::Unknown ? GeometryType::Point : g.type;
    const size_t parts = g.partCount();
    if (t == GeometryType::Point || t == GeometryType::LineString || t == GeometryType::Polygon) {
        if (parts == 0) {  // empty simple geometry
            putHeader(out, g, t);
            if (t == GeometryType::Point) {
                const int n = 2 + (g.hasZ ? 1 : 0) + (g.hasM ? 1 : 0);
                for (int i = 0; i < n; ++i) putDouble(out, std::numeric_limits<double>::quiet_NaN());
            } else {
                putU32(out, 0);
            }
            return;
        }
        // A simple type is written from its first part alone.
        putPart(out, g, 0);
        return;
    }
    // An estimate that spares repeated growth: 9 bytes for the outer header and count, up to 9 for
    // those of each part, 8 for each coordinate and 4 for each path's count. Two plain points in a
    // MultiPoint reserve 9 + 18 + 32 + 8 = 67 bytes and use 51. Empty points can need more for
    // their NaNs, and the vector then grows by itself.
    out.reserve(out.size() + 9 + parts * 9 + g.xy.size() * 8 + (g.z.size() + g.m.size()) * 8 + g.pathCount() * 4);
    putHeader(out, g, t);
    putU32(out, static_cast<uint32_t>(parts));
    for (size_t i = 0; i < parts; ++i) putPart(out, g, i);
}

std::string toWkt(const GeometryBuffer& g)
{
    std::string s;
    const GeometryType t = g.type == GeometryType::Unknown ? GeometryType::Point : g.type;
    s += typeName(t);
    s += flavourSuffix(g);
    const size_t parts = g.partCount();
    if (t == GeometryType::Point || t == GeometryType::LineString || t == GeometryType::Polygon) {
        if (parts == 0) {
            s += "EMPTY";
        } else {
            putWktPartBody(s, g, 0);
        }
        return s;
    }
    if (parts == 0) {
        s += "EMPTY";
        return s;
    }
    s += '(';
    for (size_t i = 0; i < parts; ++i) {
        if (i) s += ", ";
        // Only a GeometryCollection names the type of each member, as in "GEOMETRYCOLLECTION
        // (POINT (1 2))". In the Multi types the outer name implies it, as in "MULTIPOINT ((1 2),
        // (3 4))".
        if (t == GeometryType::GeometryCollection) {
            s += typeName(g.partType[i]);
            s += flavourSuffix(g);
        }
        putWktPartBody(s, g, i);
    }
    s += ')';
    return s;
}

bool readWkt(const std::string& text, GeometryBuffer& out, std::string* error)
{
    out.clear();
    OGRGeometry* raw = nullptr;
    const char* p = text.c_str();
    if (OGRGeometryFactory::createFromWkt(&p, nullptr, &raw) != OGRERR_NONE || !raw) {
        if (error) *error = "not a well-known text geometry";
        return false;
    }
    // The geometry made by the factory belongs to the caller; from here on it is freed on either
    // return.
    std::unique_ptr<OGRGeometry> g(raw);
    if (!ogrToBuffer(*g, out)) {
        if (error) *error = "geometry kind not supported";
        out.clear();
        return false;
    }
    return true;
}

}  // namespace kv::engine
