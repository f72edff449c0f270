/*
 * Reads and writes KVG files: a 96-byte header, shape records, a table of record offsets and a
 * packed tree of bounding boxes. KvgReader maps the file and checks header, table position and
 * index levels once in its constructor; recordAt then checks each record when it is asked for, and
 * read, recordBounds and query work straight on the mapping. KvgWriter streams records into a
 * temporary file through append while it collects their offsets and boxes. Its commit builds table
 * and index from these, fills in the header and renames the file to its final path. Without a
 * successful commit the destructor removes the temporary file.
 */
#include "engine/formats/kvg/KvgFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <numeric>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::engine {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'G', 0x1A};
constexpr uint32_t kHeaderSize = 96;
constexpr uint32_t kNodeSize = 16;
// Flag in the top bit of a stored path start; the lower 31 bits are the index of the path's first
// vertex.
constexpr uint32_t kNewPolygon = 0x80000000u;
// An index entry is four doubles for the box and a uint64 child, 4 * 8 + 8 bytes.
constexpr size_t kEntrySize = 40;
// Record number, path count and point count take 12 bytes, the bounding box 32, so a record's path
// starts begin at byte 44.
constexpr size_t kRecordFixed = 12 + 32;

// Copies bytes instead of casting the pointer because values in a record are not aligned: the
// first double of its box lies at byte 12.
template <class T>
T rd(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// T fixes how many bytes go out, so callers name it wherever the argument's own type differs from
// the field's width, as for the 16-bit header size.
template <class T>
void put(std::vector<uint8_t>& b, T v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// The values one after another, as put() writes each: one copy for a shape's
// coordinates instead of a growing insert per number (that was most of the
// time a buffer run spent writing its output).
template <class T>
void putAll(std::vector<uint8_t>& b, const std::vector<T>& values)
{
    const size_t at = b.size();
    b.resize(at + values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(b.data() + at, values.data(), values.size() * sizeof(T));
}

// Codes above 10 are the same kinds with z. The rest of the code relies on that: code % 10 gives
// the kind (17 gives 7) and code > 10 tells whether z is stored.
bool validCode(int32_t c) { return c == 1 || c == 5 || c == 7 || c == 11 || c == 15 || c == 17; }

// Position of (x, y) on a Hilbert curve over a 65536 x 65536 grid.
uint32_t hilbert(uint32_t x, uint32_t y)
{
    // Each round takes one bit of x and y, from the highest down, and adds the quadrant's rank:
    // (0,0) is 0, (0,1) is 1, (1,1) is 2, (1,0) is 3, times the s * s cells of a quadrant. Thus
    // (0,0) gives 0 and (65535,0) gives 4294967295, the largest uint32_t.
    uint32_t d = 0;
    for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const uint32_t rx = (x & s) ? 1 : 0;
        const uint32_t ry = (y & s) ? 1 : 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                // May wrap below zero; harmless, since later rounds look only at bits lower than
                // s, and those come out mirrored as needed.
                x = s - 1 - x;
                y = s - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

bool meets(const WKSEnvelope& a, const WKSEnvelope& b)
{
    // Boxes that share just an edge or a corner meet too.
    return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy;
}

void grow(WKSEnvelope& a, const WKSEnvelope& b)
{
    // Empty boxes must not take part in min and max; the first box that is not empty replaces an
    // empty a as a whole.
    if (b.isEmpty()) return;
    if (a.isEmpty()) {
        a = b;
        return;
    }
    a.minx = std::min(a.minx, b.minx);
    a.miny = std::min(a.miny, b.miny);
    a.maxx = std::max(a.maxx, b.maxx);
    a.maxy = std::max(a.maxy, b.maxy);
}

}  // namespace

// ---------------------------------------------------------------- reader

KvgReader::KvgReader(const std::string& path) : path_(path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    // Not blocking on a pipe's open: anything but a regular file is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw KvgError(STG_E_READFAULT, "Cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        throw KvgError(STG_E_READFAULT, "Cannot read " + path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw KvgError(STG_E_READFAULT, path + " is not a regular file");
    }
    size_ = static_cast<size_t>(st.st_size);
    if (size_ < kHeaderSize) {
        ::close(fd);
        throw KvgError(STG_E_DOCFILECORRUPT, name + " is damaged: too short for a KVG header");
    }
    // The mapping stays valid after the descriptor is closed, so no file handle is held while the
    // reader lives.
    void* m = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) throw KvgError(STG_E_READFAULT, "Cannot map " + path);
    data_ = static_cast<const uint8_t*>(m);
    // Unmaps here because the destructor does not run for an object whose constructor throws.
    auto fail = [&](const std::string& why) {
        ::munmap(const_cast<uint8_t*>(data_), size_);
        data_ = nullptr;
        throw KvgError(STG_E_DOCFILECORRUPT, name + " is damaged: " + why);
    };
    if (std::memcmp(data_, kMagic, 4) != 0) fail("not a KVG file");
    if (rd<uint16_t>(data_ + 4) != 1) fail("unknown version " + std::to_string(rd<uint16_t>(data_ + 4)));
    if (rd<uint16_t>(data_ + 6) != kHeaderSize) fail("bad header size");
    code_ = rd<int32_t>(data_ + 8);
    if (!validCode(code_)) fail("unknown geometry code " + std::to_string(code_));
    count_ = rd<uint64_t>(data_ + 16);
    bounds_ = {rd<double>(data_ + 24), rd<double>(data_ + 32), rd<double>(data_ + 40), rd<double>(data_ + 48)};
    tableOffset_ = rd<uint64_t>(data_ + 56);
    const uint64_t indexOffset = rd<uint64_t>(data_ + 64);
    // The stored size catches files that were cut off or had something appended.
    if (rd<uint64_t>(data_ + 72) != size_) fail("file size " + std::to_string(size_) + " differs from the header's");
    // Dividing the remaining bytes by 8 instead of multiplying count_ keeps a huge count from
    // overflowing past the check.
    if (tableOffset_ < kHeaderSize || tableOffset_ > size_ || count_ > (size_ - tableOffset_) / 8)
        fail("record table outside the file");
    if (indexOffset < kHeaderSize || indexOffset > size_ || size_ - indexOffset < 8) fail("index outside the file");
    const uint32_t nodeSize = rd<uint32_t>(data_ + indexOffset);
    const uint32_t levelCount = rd<uint32_t>(data_ + indexOffset + 4);
    if (nodeSize != kNodeSize || levelCount > 64) fail("bad index header");
    uint64_t p = indexOffset + 8;
    for (uint32_t l = 0; l < levelCount; ++l) {
        if (size_ - p < 8) fail("index level outside the file");
        const uint64_t n = rd<uint64_t>(data_ + p);
        p += 8;
        // Keeps p within the file after the addition below, so that size_ - p cannot wrap in the
        // next round.
        if (n > (size_ - p) / kEntrySize) fail("index level outside the file");
        levels_.push_back({p, n});
        p += n * kEntrySize;
    }
    // Levels are stored root first, and each must have one entry per 16 entries, rounded up, of
    // the level after it. 40 shapes give counts 1, 3, 40: (40 + 15) / 16 = 3 and (3 + 15) / 16 =
    // 1.
    for (size_t l = 0; l + 1 < levels_.size(); ++l)
        if (levels_[l].count == 0 || (levels_[l + 1].count + kNodeSize - 1) / kNodeSize != levels_[l].count)
            fail("index levels do not fit together");
}

KvgReader::~KvgReader()
{
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

// Returns the start of record i once its whole length is known to lie in the file, so callers may
// read parts and points without further bounds checks. A null result, with both counts 0, means
// the record has no shape.
const uint8_t* KvgReader::recordAt(uint64_t i, uint32_t& parts, uint32_t& points) const
{
    if (i >= count_) throw KvgError(E_INVALIDARG, "Record " + std::to_string(i) + " does not exist in " + path_);
    // Offset 0 can mark a missing shape because the header occupies that place.
    const uint64_t off = rd<uint64_t>(data_ + tableOffset_ + i * 8);
    if (off == 0) {
        parts = points = 0;
        return nullptr;
    }
    const auto bad = [&] { return KvgError(STG_E_DOCFILECORRUPT, path_ + " is damaged: record " + std::to_string(i) + " is malformed"); };
    if (off < kHeaderSize || off > size_ || size_ - off < kRecordFixed) throw bad();
    const uint8_t* r = data_ + off;
    parts = rd<uint32_t>(r + 4);
    points = rd<uint32_t>(r + 8);
    const uint64_t remain = size_ - off - kRecordFixed;
    // 16 bytes of x and y per point, and 8 more when the code has z. The 64-bit product cannot
    // overflow from 32-bit counts.
    const uint64_t coordBytes = uint64_t(points) * (code_ > 10 ? 24 : 16);
    if (uint64_t(parts) * 4 > remain || coordBytes > remain - uint64_t(parts) * 4) throw bad();
    if ((parts == 0) != (points == 0)) throw bad();
    return r;
}

// Gives the box as stored, without going through the vertices; a record without a shape gives a
// default envelope.
WKSEnvelope KvgReader::recordBounds(uint64_t i) const
{
    uint32_t parts, points;
    const uint8_t* r = recordAt(i, parts, points);
    if (!r || parts == 0) return {};
    return {rd<double>(r + 12), rd<double>(r + 20), rd<double>(r + 28), rd<double>(r + 36)};
}

// Returns false with out cleared when the record has no shape, and throws when it is damaged.
bool KvgReader::read(uint64_t i, GeometryBuffer& out) const
{
    out.clear();
    uint32_t parts, points;
    const uint8_t* r = recordAt(i, parts, points);
    if (!r || parts == 0) return false;
    const uint8_t* partsAt = r + kRecordFixed;
    const uint8_t* xy = partsAt + size_t(parts) * 4;
    const uint8_t* z = xy + size_t(points) * 16;
    const int kind = code_ % 10;
    out.hasZ = code_ > 10;
    std::vector<uint32_t> starts(parts);
    std::vector<bool> newPoly(parts);
    for (uint32_t k = 0; k < parts; ++k) {
        const uint32_t s = rd<uint32_t>(partsAt + k * 4);
        starts[k] = s & ~kNewPolygon;
        newPoly[k] = (s & kNewPolygon) != 0;
        // Starts must begin at 0 and rise strictly, below the point count, so every path has at
        // least one vertex and every vertex belongs to one path. A polygon record must also flag
        // its first path, or the loop below would add vertices before any part was started.
        if (starts[k] >= points || (k > 0 && starts[k] <= starts[k - 1]) || (k == 0 && starts[k] != 0) ||
            (kind == 7 && k == 0 && !newPoly[k]))
            throw KvgError(STG_E_DOCFILECORRUPT, path_ + " is damaged: record " + std::to_string(i) + " has bad part starts");
    }
    out.xy.reserve(size_t(points) * 2);
    // All x, y pairs come first and the z values follow in a block of their own, hence the two
    // strides.
    auto vertex = [&](uint32_t v) {
        out.addVertex(rd<double>(xy + size_t(v) * 16), rd<double>(xy + size_t(v) * 16 + 8),
                      out.hasZ ? rd<double>(z + size_t(v) * 8) : 0.0);
    };
    // A path runs to the start of the next one, the last to the point count: starts 0 and 5 with 9
    // points give vertices 0 to 4 and 5 to 8.
    auto pathOf = [&](uint32_t k) {
        const uint32_t end = k + 1 < parts ? starts[k + 1] : points;
        for (uint32_t v = starts[k]; v < end; ++v) vertex(v);
        out.endPath();
    };
    if (kind == 1) {
        for (uint32_t k = 0; k < parts; ++k) {
            out.startPart(GeometryType::Point);
            pathOf(k);
        }
        out.type = parts == 1 ? GeometryType::Point : GeometryType::MultiPoint;
    } else if (kind == 5) {
        for (uint32_t k = 0; k < parts; ++k) {
            out.startPart(GeometryType::LineString);
            pathOf(k);
        }
        out.type = parts == 1 ? GeometryType::LineString : GeometryType::MultiLineString;
    } else {
        size_t polygons = 0;
        for (uint32_t k = 0; k < parts; ++k) {
            // A flagged path opens a new polygon; the paths after it without the flag are further
            // rings of the same polygon.
            if (newPoly[k]) {
                out.startPart(GeometryType::Polygon);
                ++polygons;
            }
            pathOf(k);
        }
        out.type = polygons == 1 ? GeometryType::Polygon : GeometryType::MultiPolygon;
    }
    out.finish();
    return true;
}

// Collects the records whose stored box meets the given one, in ascending order. Only boxes are
// compared, so a hit's shape itself may still lie outside.
void KvgReader::query(const WKSEnvelope& box, std::vector<int64_t>& out) const
{
    out.clear();
    if (levels_.empty() || box.isEmpty()) return;
    // Depth-first over the packed levels with an explicit stack of (level, entry).
    std::vector<std::pair<uint32_t, uint64_t>> stack;
    for (uint64_t e = 0; e < levels_[0].count; ++e) stack.emplace_back(0u, e);
    const uint32_t last = static_cast<uint32_t>(levels_.size() - 1);
    while (!stack.empty()) {
        auto [l, e] = stack.back();
        stack.pop_back();
        const uint8_t* p = data_ + levels_[l].offset + e * kEntrySize;
        const WKSEnvelope b{rd<double>(p), rd<double>(p + 8), rd<double>(p + 16), rd<double>(p + 24)};
        if (!meets(b, box)) continue;
        const uint64_t child = rd<uint64_t>(p + 32);
        if (l == last) {
            // In the last level child is a record number, above it the position of the first child
            // in the next level. Numbers beyond the record count are dropped, since nothing has
            // checked them before.
            if (child < count_) out.push_back(static_cast<int64_t>(child));
            continue;
        }
        // The last node of a level may be only partly filled: with 40 entries below, child 32 ends
        // at 40, not 48.
        const uint64_t end = std::min(child + kNodeSize, levels_[l + 1].count);
        for (uint64_t c = child; c < end; ++c) stack.emplace_back(l + 1, c);
    }
    std::sort(out.begin(), out.end());
}

// ---------------------------------------------------------------- writer

KvgWriter::KvgWriter(const std::string& path, int32_t geometryCode) : path_(path), code_(geometryCode)
{
    if (!validCode(geometryCode)) throw KvgError(E_INVALIDARG, "Unknown KVG geometry code " + std::to_string(geometryCode));
    const std::filesystem::path target(path);
    // The temporary file lies in the target's directory so that the rename in commit stays within
    // one file system.
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(tmpl.data());
    if (fd_ < 0) throw KvgError(STG_E_WRITEFAULT, "Cannot write beside " + path + ": " + std::strerror(errno));
    tempPath_ = tmpl;
    // Reserves the header's place with zeros. Until commit overwrites them the file has no valid
    // magic, and the first record lands at offset 96.
    std::vector<uint8_t> header(kHeaderSize, 0);
    if (::write(fd_, header.data(), header.size()) != static_cast<ssize_t>(header.size()))
        throw KvgError(STG_E_WRITEFAULT, "Cannot write " + tempPath_);
    pos_ = kHeaderSize;
}

KvgWriter::~KvgWriter()
{
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void KvgWriter::append(const GeometryBuffer& g)
{
    // The record number is the count of shapes so far; offsets_ and boxes_ get one entry each per
    // call, empty shapes included, to keep numbers in step.
    const uint64_t index = boxes_.size();
    if (g.isEmpty() || g.partCount() == 0) {
        offsets_.push_back(0);
        boxes_.push_back({});
        return;
    }
    const int kind = code_ % 10;
    const GeometryType want = kind == 1 ? GeometryType::Point : (kind == 5 ? GeometryType::LineString : GeometryType::Polygon);
    // Checked before anything is written, so a refused shape leaves the file and the record
    // numbering as they were.
    for (GeometryType t : g.partType)
        if (t != want) throw KvgError(E_INVALIDARG, "The shape does not fit the class's geometry code " + std::to_string(code_));
    buf_.clear();
    const uint32_t paths = static_cast<uint32_t>(g.pathCount());
    const uint32_t points = static_cast<uint32_t>(g.vertexCount());
    const WKSEnvelope box = g.extent();
    // The field order is what recordAt and read expect. Two paths with 5 points under code 15 take
    // 44 + 8 + 80 + 40 = 172 bytes.
    put<int32_t>(buf_, static_cast<int32_t>(index));
    put<uint32_t>(buf_, paths);
    put<uint32_t>(buf_, points);
    put(buf_, box.minx);
    put(buf_, box.miny);
    put(buf_, box.maxx);
    put(buf_, box.maxy);
    for (size_t part = 0; part < g.partCount(); ++part)
        for (uint32_t p = g.partBegin(part); p < g.partEnd(part); ++p) {
            uint32_t s = g.pathBegin(p);
            // Polygons flag just the first path of each part: parts of two and one paths, starting
            // at 0, 5 and 10, flag 0 and 10. For points and lines each path carries the flag.
            if (kind != 7 || p == g.partBegin(part)) s |= kNewPolygon;
            put<uint32_t>(buf_, s);
        }
    putAll(buf_, g.xy);
    // A shape without z gets zeros, because the reader derives the record's length from the class
    // code alone.
    if (code_ > 10)
        for (uint32_t v = 0; v < points; ++v) put<double>(buf_, g.hasZ && v < g.z.size() ? g.z[v] : 0.0);
    if (::write(fd_, buf_.data(), buf_.size()) != static_cast<ssize_t>(buf_.size()))
        throw KvgError(STG_E_WRITEFAULT, "Cannot write " + tempPath_ + ": " + std::strerror(errno));
    offsets_.push_back(pos_);
    boxes_.push_back(box);
    pos_ += buf_.size();
}

void KvgWriter::commit()
{
    if (committed_) return;
    std::vector<uint8_t> out;
    // The table goes right behind the last record, where the file position already stands.
    const uint64_t tableOffset = pos_;
    for (uint64_t o : offsets_) put<uint64_t>(out, o);
    const uint64_t indexOffset = tableOffset + out.size();

    WKSEnvelope all;
    std::vector<uint64_t> order;
    // Shapes without a box stay out of the index but keep their entry in the table and the count.
    for (uint64_t i = 0; i < boxes_.size(); ++i)
        if (!boxes_[i].isEmpty()) {
            grow(all, boxes_[i]);
            order.push_back(i);
        }
    std::vector<std::vector<std::pair<WKSEnvelope, uint64_t>>> levels;
    if (!order.empty()) {
        const double w = all.maxx - all.minx, h = all.maxy - all.miny;
        std::vector<uint32_t> key(boxes_.size());
        for (uint64_t i : order) {
            const auto& b = boxes_[i];
            // Scales the box centre to 0..1 of the full extent; with no width or height 0 avoids a
            // division by zero. In an extent of 0 to 100, a box from 40 to 60 gives 0.5 and grid
            // column 32767.
            const double cx = w > 0 ? ((b.minx + b.maxx) / 2 - all.minx) / w : 0;
            const double cy = h > 0 ? ((b.miny + b.maxy) / 2 - all.miny) / h : 0;
            key[i] = hilbert(static_cast<uint32_t>(cx * 65535), static_cast<uint32_t>(cy * 65535));
        }
        // Neighbours on the curve are mostly near each other on the map, so groups of 16 get small
        // boxes. Equal keys keep record order.
        std::stable_sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) { return key[a] < key[b]; });
        std::vector<std::pair<WKSEnvelope, uint64_t>> level;
        level.reserve(order.size());
        for (uint64_t i : order) level.emplace_back(boxes_[i], i);
        levels.push_back(std::move(level));
        // Adds levels until one entry is left; a single shape gets by with one level.
        while (levels.back().size() > 1) {
            const auto& below = levels.back();
            std::vector<std::pair<WKSEnvelope, uint64_t>> up;
            for (size_t s = 0; s < below.size(); s += kNodeSize) {
                WKSEnvelope b;
                for (size_t k = s; k < std::min(below.size(), s + kNodeSize); ++k) grow(b, below[k].first);
                // s is the position of the group's first entry in the level below, which query
                // uses as child.
                up.emplace_back(b, s);
            }
            // May move the vectors and so invalidate below, which is why it comes after the last
            // use.
            levels.push_back(std::move(up));
        }
        // Built from the shapes up, but stored root first as the reader walks it.
        std::reverse(levels.begin(), levels.end());
    }
    put<uint32_t>(out, kNodeSize);
    put<uint32_t>(out, static_cast<uint32_t>(levels.size()));
    for (const auto& level : levels) {
        put<uint64_t>(out, level.size());
        for (const auto& [b, child] : level) {
            put(out, b.minx);
            put(out, b.miny);
            put(out, b.maxx);
            put(out, b.maxy);
            put<uint64_t>(out, child);
        }
    }
    const uint64_t fileSize = tableOffset + out.size();
    std::vector<uint8_t> header;
    header.insert(header.end(), kMagic, kMagic + 4);
    put<uint16_t>(header, 1);
    put<uint16_t>(header, kHeaderSize);
    put<int32_t>(header, code_);
    // Fills bytes 12 to 15 so that the record count lands at byte 16, where the reader looks for
    // it.
    put<uint32_t>(header, 0);
    put<uint64_t>(header, boxes_.size());
    put(header, all.minx);
    put(header, all.miny);
    put(header, all.maxx);
    put(header, all.maxy);
    put<uint64_t>(header, tableOffset);
    put<uint64_t>(header, indexOffset);
    put<uint64_t>(header, fileSize);
    header.resize(kHeaderSize, 0);
    // The header goes in after table and index, and pwrite puts it at the start whatever the file
    // position. The sync comes before the rename, so the final name is not given to data still
    // waiting to be written.
    const bool ok = ::write(fd_, out.data(), out.size()) == static_cast<ssize_t>(out.size()) &&
                    ::pwrite(fd_, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
                    ::fsync(fd_) == 0;
    ::fchmod(fd_, 0644);
    ::close(fd_);
    // Keeps the destructor from closing the descriptor again; if the step below throws, it still
    // removes the temporary file because committed_ is false.
    fd_ = -1;
    if (!ok || ::rename(tempPath_.c_str(), path_.c_str()) != 0)
        throw KvgError(STG_E_WRITEFAULT, "Cannot write " + path_ + ": " + std::strerror(errno));
    committed_ = true;
}

}  // namespace kv::engine
