/*
 * Clips lines by a polygon in steps that hand FShape lists on to each other. ReadWkbIntoFShape
 * unpacks binary geometry into such a list. InsertBoundaryCrossings must run on the lines before
 * ExtractInsideParts, which changes between inside and outside only at points flagged 1 and takes
 * the state at each part's start from PointInFShape. FShapeToLineBuffer turns the pieces into an
 * engine geometry. All of them walk the parts with a running start index, so the part sizes must
 * add up to the number of points.
 */
#include "tools/LineClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv::tools {

namespace {

constexpr int kMaxWkbDepth = 32;
constexpr double kSameCrossing = 1e-8;

class WkbReader {
public:
    WkbReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Reads one geometry from pos into shape; false when the bytes do not hold it.
    bool read(size_t& pos, FShape& shape, int depth)
    {
        // A geometry opens with one byte for the byte order and four for the type. The depth limit
        // keeps nested collections from exhausting the stack.
        if (depth > kMaxWkbDepth || pos + 5 > size_) return false;
        const bool little = data_[pos] == 1;
        uint32_t type = 0;
        if (!u32(pos + 1, little, type)) return false;
        pos += 5;
        // ISO dimension classes (1000s) and the extended flags for Z and M.
        uint32_t dims = 2;
        if (type & 0x80000000u) ++dims;
        if (type & 0x40000000u) ++dims;
        type &= 0x0FFFFFFFu;
        const uint32_t cls = type / 1000;
        const uint32_t base = type % 1000;
        // The thousands settle the dimensions whatever the flags said: type 1002 is a line with 3
        // values a point, 3002 one with 4. Type 0x80000002 has no thousands and gets its 3 from
        // the flag.
        if (cls == 1 || cls == 2) dims = 3;
        else if (cls == 3)
            dims = 4;
        const size_t pointSize = 8 * dims;
        switch (base) {
        case 1:
            if (pos + pointSize > size_) return false;
            // A point adds nothing to the shape, but pos must still move past it, or the next
            // member of a collection would be read from the wrong place.
            pos += pointSize;
            return true;
        case 2: return readPath(pos, little, pointSize, shape);
        case 3: {
            uint32_t rings = 0;
            if (!u32(pos, little, rings)) return false;
            pos += 4;
            for (uint32_t r = 0; r < rings; ++r)
                if (!readPath(pos, little, pointSize, shape)) return false;
            return true;
        }
        default: {
            // Types 4 to 7 are the collections. Each member has its own header with its own byte
            // order, so it is read by a nested call.
            if (base < 4 || base > 7) return false;
            uint32_t count = 0;
            if (!u32(pos, little, count)) return false;
            pos += 4;
            for (uint32_t i = 0; i < count; ++i)
                if (!read(pos, shape, depth + 1)) return false;
            return true;
        }
        }
    }

private:
    bool u32(size_t pos, bool little, uint32_t& v) const
    {
        if (pos + 4 > size_) return false;
        uint8_t b[4];
        std::memcpy(b, data_ + pos, 4);
        if (!little) std::reverse(b, b + 4);
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    double f64(size_t pos, bool little) const
    {
        uint8_t b[8];
        std::memcpy(b, data_ + pos, 8);
        if (!little) std::reverse(b, b + 8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    bool readPath(size_t& pos, bool little, size_t pointSize, FShape& shape)
    {
        uint32_t n = 0;
        if (!u32(pos, little, n)) return false;
        pos += 4;
        // Checked before anything is stored, so a false count cannot make the lists grow past the
        // data. Dividing the bytes left avoids the overflow that n * pointSize could have.
        if (n > (size_ - pos) / pointSize) return false;
        shape.partSizes.push_back(static_cast<int32_t>(n));
        // The step is the full point size, which passes over Z and M after the x and y that are
        // read.
        for (uint32_t i = 0; i < n; ++i, pos += pointSize)
            shape.points.push_back({f64(pos, little), f64(pos + 8, little), 0});
        return true;
    }

    const uint8_t* data_;
    size_t size_;
};

}  // namespace

bool ReadWkbIntoFShape(const uint8_t* data, size_t size, FShape& shape)
{
    // A read can fail after some parts have been appended; these sizes let the shape be cut back
    // to what it held.
    const size_t points = shape.points.size(), parts = shape.partSizes.size();
    size_t pos = 0;
    if (data && WkbReader(data, size).read(pos, shape, 0)) return true;
    shape.points.resize(points);
    shape.partSizes.resize(parts);
    return false;
}

bool PointInFShape(double x, double y, const FShape& p)
{
    // One parity runs over all rings: a point in a hole meets the outer ring and the hole's ring
    // to its right and ends up outside.
    bool inside = false;
    size_t start = 0;
    for (const int32_t n : p.partSizes) {
        // No edge joins the last point to the first, so a ring has to repeat its first point to be
        // closed.
        for (size_t k = start; k + 1 < start + static_cast<size_t>(n); ++k) {
            const FPoint& a = p.points[k];
            const FPoint& b = p.points[k + 1];
            // Each edge holds its lower end but not its upper one, so a vertex at height y shared
            // by a rising pair of edges counts once. Level edges never match, which also keeps the
            // division below from having a zero divisor.
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                const double xc = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
                if (xc > x) inside = !inside;
            }
        }
        start += static_cast<size_t>(n);
    }
    return inside;
}

bool InsertBoundaryCrossings(const FShape& p, FShape& a)
{
    std::vector<FPoint> out;
    out.reserve(a.points.size());
    std::vector<FPoint> found;
    bool any = false;
    size_t start = 0;
    for (int32_t& size : a.partSizes) {
        const size_t n = static_cast<size_t>(size);
        for (size_t k = start; k < start + n; ++k) {
            out.push_back(a.points[k]);
            // The last point of a part starts no segment; going on would join it to the next part.
            if (k + 1 == start + n) break;
            const FPoint p1 = a.points[k];
            const FPoint p2 = a.points[k + 1];
            found.clear();
            size_t edgeStart = 0;
            for (const int32_t ring : p.partSizes) {
                for (size_t e = edgeStart; e + 1 < edgeStart + static_cast<size_t>(ring); ++e) {
                    const FPoint& q0 = p.points[e];
                    const FPoint& q1 = p.points[e + 1];
                    // Boxes that do not meet cannot cross, which spares the arithmetic for distant
                    // edges.
                    if (std::max(p1.x, p2.x) < std::min(q0.x, q1.x) || std::min(p1.x, p2.x) > std::max(q0.x, q1.x) ||
                        std::max(p1.y, p2.y) < std::min(q0.y, q1.y) || std::min(p1.y, p2.y) > std::max(q0.y, q1.y))
                        continue;
                    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
                    const double qx = q1.x - q0.x, qy = q1.y - q0.y;
                    const double ex = p1.x - q0.x, ey = p1.y - q0.y;
                    // Solves p1 + t * d = q0 + u * q. For the segment (0,0)-(4,0) and the edge
                    // (2,-1)-(2,1), den is 8, t is 4/8 and u is 4/8, so the crossing is (2,0). A
                    // den of 0 means parallel.
                    const double den = qy * dx - dy * qx;
                    if (den == 0) continue;
                    const double t = (qx * ey - qy * ex) / den;
                    const double u = (dx * ey - dy * ex) / den;
                    if (t < 0 || t > 1 || u < 0 || u > 1) continue;
                    const FPoint c{p1.x + t * dx, p1.y + t * dy, 1};
                    // A segment through a corner of the ring meets both edges there. Kept twice,
                    // the point would switch ExtractInsideParts in and out again at once.
                    const bool seen = std::any_of(found.begin(), found.end(), [&c](const FPoint& f) {
                        return std::abs(f.x - c.x) <= kSameCrossing && std::abs(f.y - c.y) <= kSameCrossing;
                    });
                    if (!seen) found.push_back(c);
                }
                edgeStart += static_cast<size_t>(ring);
            }
            // Crossings were found in the order of the polygon's edges; ExtractInsideParts needs
            // them in the order met from p1.
            if (found.size() > 1)
                std::stable_sort(found.begin(), found.end(), [&p1](const FPoint& l, const FPoint& r) {
                    const double dl = (l.x - p1.x) * (l.x - p1.x) + (l.y - p1.y) * (l.y - p1.y);
                    const double dr = (r.x - p1.x) * (r.x - p1.x) + (r.y - p1.y) * (r.y - p1.y);
                    return dl < dr;
                });
            out.insert(out.end(), found.begin(), found.end());
            // This updates the part's size in place, while n keeps the old count that indexes the
            // original points until the swap.
            size += static_cast<int32_t>(found.size());
            any = any || !found.empty();
        }
        start += n;
    }
    a.points.swap(out);
    return any;
}

void ExtractInsideParts(const FShape& a, const FShape& p, FShape& b)
{
    size_t start = 0;
    for (const int32_t size : a.partSizes) {
        const size_t n = static_cast<size_t>(size);
        // An empty part has no first point to test, and start need not move for it.
        if (n == 0) continue;
        bool inside = PointInFShape(a.points[start].x, a.points[start].y, p);
        int32_t count = 0;
        for (size_t k = start; k < start + n; ++k) {
            const FPoint& pt = a.points[k];
            const bool last = k + 1 == start + n;
            if (inside) {
                b.points.push_back(pt);
                ++count;
            }
            // With points (0,0), (1,0), (3,0), (4,0) and the middle two flagged, the first
            // crossing opens a piece, the second closes it with 2 points, and the last point adds
            // nothing. The end of a part also closes an open piece.
            if (pt.flag == 1 || last) {
                if (inside) {
                    b.partSizes.push_back(count);
                    count = 0;
                } else if (pt.flag == 1 && !last) {
                    // A crossing met from outside is the first point of the piece that begins
                    // there; at the part's end no piece could follow it.
                    b.points.push_back(pt);
                    ++count;
                }
                inside = !inside;
            }
        }
        start += n;
    }
}

bool FShapeToLineBuffer(const FShape& b, kv::engine::GeometryBuffer& out)
{
    using kv::engine::GeometryType;
    // Cleared before the test, so a false result leaves out empty and not with its former content.
    out.clear();
    if (b.partSizes.empty()) return false;
    out.type = b.partSizes.size() == 1 ? GeometryType::LineString : GeometryType::MultiLineString;
    size_t start = 0;
    for (const int32_t size : b.partSizes) {
        out.startPart(GeometryType::LineString);
        for (size_t k = start; k < start + static_cast<size_t>(size); ++k) out.addVertex(b.points[k].x, b.points[k].y);
        out.endPath();
        start += static_cast<size_t>(size);
    }
    out.finish();
    return true;
}

}  // namespace kv::tools
