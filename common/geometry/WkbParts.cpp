/*
 * Decodes well-known binary into point lists, and measures encoded pieces without keeping their
 * points. The decoders and NextWkbGeometry parse into one buffer per thread; the Variant functions
 * find the bytes, pass them to a decoder and then clear the value. Results are appended, so what
 * the caller's lists already hold stays.
 */
#include "common/geometry/WkbParts.h"

#include <cstring>

#include "engine/geometry/WkbCodec.h"
#include "platform/com/SafeArray.h"

namespace {

using kv::engine::GeometryBuffer;
using kv::engine::GeometryType;

// The span only refers to the bytes and does not own them, so the Variant must stay unchanged
// while the span is in use. Any other element type gives an empty span.
std::span<const uint8_t> bytesOf(const kv::com::Variant& v)
{
    if (v.isArray() && (v.vt() & VT_TYPEMASK) == VT_UI1) return v.array().bytes();
    if (v.isByRef() && (v.vt() & VT_TYPEMASK) == VT_UI1) return v.refBytes();
    return {};
}

// The thread's decoding buffer, reused so that decoding does not allocate per call.
GeometryBuffer& scratch()
{
    // The next decode on the same thread overwrites the contents, so results are copied out before
    // another call.
    thread_local GeometryBuffer b;
    return b;
}

int flavourOf(const GeometryBuffer& b) { return b.hasZ && b.hasM ? 3 : b.hasZ ? 1
                                                                   : b.hasM   ? 2
                                                                              : 0; }

// The third ordinate the values carry: Z when present, else M.
double thirdOf(const GeometryBuffer& b, uint32_t i) { return b.hasZ ? b.z[i] : b.m[i]; }

}  // namespace

// Makes one list per path, so each ring of a polygon becomes a part of its own. The bytes are
// parsed in full before the first append, which leaves parts untouched on failure.
bool DecodeWkbParts(std::span<const uint8_t> bytes, WkbPointParts& parts)
{
    GeometryBuffer& b = scratch();
    if (!kv::engine::readWkb(bytes.data(), bytes.size(), b)) return false;
    for (size_t p = 0; p < b.pathCount(); ++p) {
        auto& part = parts.emplace_back();
        part.reserve(b.pathEnd(p) - b.pathBegin(p));
        for (uint32_t i = b.pathBegin(p); i < b.pathEnd(p); ++i) part.push_back({b.xy[2 * i], b.xy[2 * i + 1]});
    }
    return true;
}

int DecodeWkbPartsWithValues(std::span<const uint8_t> bytes, WkbPointParts& parts, WkbValueLists& values,
                             WkbRingSizes& ringSizes)
{
    GeometryBuffer& b = scratch();
    if (!kv::engine::readWkb(bytes.data(), bytes.size(), b)) return 0;
    const int flavour = flavourOf(b);
    for (size_t m = 0; m < b.partCount(); ++m) {
        auto& part = parts.emplace_back();
        const uint32_t v0 = b.pathBegin(b.partBegin(m));
        // The start of the path after the part's last one is the part's end, so all its rings go
        // into one list. Rings of 5 and 4 points give 9 points here and the sizes 5 and 4 below.
        const uint32_t v1 = b.pathStart[b.partEnd(m)];
        part.reserve(v1 - v0);
        for (uint32_t i = v0; i < v1; ++i) part.push_back({b.xy[2 * i], b.xy[2 * i + 1]});
        // Plain XY data adds no value list; otherwise values gains one list per part, in step with
        // the points.
        if (flavour != 0) {
            auto& vals = values.emplace_back();
            vals.reserve(v1 - v0);
            for (uint32_t i = v0; i < v1; ++i) vals.push_back(thirdOf(b, i));
        }
        // Only polygons add an entry, so in a mixed collection the index into ringSizes counts
        // polygons, not parts.
        if (b.partType[m] == GeometryType::Polygon) {
            auto& sizes = ringSizes.emplace_back();
            for (uint32_t r = b.partBegin(m); r < b.partEnd(m); ++r)
                sizes.push_back(static_cast<int32_t>(b.pathEnd(r) - b.pathBegin(r)));
        }
    }
    return 1 + flavour;
}

size_t NextWkbGeometry(std::span<const uint8_t> bytes)
{
    size_t used = 0;
    // The geometry is fully parsed just to learn its length, and the thread's buffer is
    // overwritten on the way.
    if (!kv::engine::readWkb(bytes.data(), bytes.size(), scratch(), nullptr, &used)) return 0;
    return used;
}

size_t SkipWkbPointRun(std::span<const uint8_t> bytes, size_t stride)
{
    if (bytes.size() < 4 || stride == 0) return 0;
    uint32_t n;
    // Copied with memcpy because the count may lie at an unaligned address; it is read in the
    // machine's byte order.
    std::memcpy(&n, bytes.data(), 4);
    // Dividing avoids an overflow in n * stride. With 36 bytes and a stride of 16, (36 - 4) / 16
    // is 2: a count of 2 gives offset 36, a count of 3 gives 0.
    if (n > (bytes.size() - 4) / stride) return 0;
    return 4 + size_t(n) * stride;
}

bool WkbToPointParts(WkbPointParts& parts, kv::com::Variant& wkb)
{
    const auto bytes = bytesOf(wkb);
    const bool ok = !bytes.empty() && DecodeWkbParts(bytes, parts);
    // Cleared only after decoding, since bytes refers to data held through this value, and cleared
    // on failure too.
    wkb = kv::com::Variant();
    return ok;
}

int WkbToPointPartsWithValues(WkbPointParts& parts, WkbValueLists& values, WkbRingSizes& ringSizes,
                              kv::com::Variant& wkb)
{
    const auto bytes = bytesOf(wkb);
    // An empty span skips the decoder and gives 0, the same result as data that does not decode.
    const int r = bytes.empty() ? 0 : DecodeWkbPartsWithValues(bytes, parts, values, ringSizes);
    wkb = kv::com::Variant();
    return r;
}
