#include "engine/mapexport/MetafileWriter.h"

#include <cstring>
#include <vector>

namespace kv::engine {

namespace {

constexpr uint32_t kHeader = 1;
constexpr uint32_t kEndOfFile = 14;
constexpr uint32_t kStretchDibits = 81;
constexpr uint32_t kSourceCopy = 0x00CC0020;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// The header with its two extensions (pixel format, micrometres).
constexpr uint32_t kHeaderBytes = 108;

std::vector<char16_t> description()
{
    // The text and the two zeros that end a metafile description.
    const char* text = "Created by Kestrava Desktop";
    std::vector<char16_t> out(text, text + std::strlen(text));
    out.push_back(0);
    out.push_back(0);
    return out;
}

void le32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

}  // namespace

MetafileWriter::MetafileWriter(QIODevice& device, int width, int height, int dpi)
    : device_(device), width_(width), height_(height), dpi_(dpi > 0 ? dpi : 96)
{
}

bool MetafileWriter::put(const void* data, qint64 size)
{
    if (device_.write(static_cast<const char*>(data), size) != size) return false;
    bytes_ += uint32_t(size);
    return true;
}

bool MetafileWriter::put32(uint32_t v)
{
    uint8_t b[4];
    le32(b, v);
    return put(b, 4);
}

bool MetafileWriter::begin()
{
    const std::vector<char16_t> text = description();
    const uint32_t textBytes = uint32_t(text.size() * 2);
    const uint32_t size = kHeaderBytes + ((textBytes + 3) & ~3u);
    // The reference device is the picture's own: its pixels at its resolution.
    const int64_t mmW = int64_t(width_) * 254 / (10 * dpi_), mmH = int64_t(height_) * 254 / (10 * dpi_);
    const int64_t umW = int64_t(width_) * 25400 / dpi_, umH = int64_t(height_) * 25400 / dpi_;
    const uint32_t fields[] = {
        kHeader, size,
        0, 0, uint32_t(width_ - 1), uint32_t(height_ - 1),  // bounds, device pixels
        0, 0, uint32_t(int64_t(width_) * 2540 / dpi_), uint32_t(int64_t(height_) * 2540 / dpi_),  // frame, 0.01 mm
        kSignature, 0x10000,
        0, 0,  // bytes and records, written at the end
        1,     // handles (and the reserved half word)
        uint32_t(text.size()), kHeaderBytes, 0,  // description length, offset; palette entries
        uint32_t(width_), uint32_t(height_), uint32_t(std::max<int64_t>(mmW, 1)), uint32_t(std::max<int64_t>(mmH, 1)),
        0, 0, 0,  // pixel format size and offset, OpenGL
        uint32_t(umW), uint32_t(umH)};
    for (uint32_t f : fields)
        if (!put32(f)) return false;
    for (char16_t c : text) {
        const uint8_t b[2] = {uint8_t(c), uint8_t(c >> 8)};
        if (!put(b, 2)) return false;
    }
    const uint8_t zeros[4] = {};
    if (!put(zeros, size - kHeaderBytes - textBytes)) return false;
    ++records_;
    return true;
}

bool MetafileWriter::addStrip(int top, const QImage& strip, int rows)
{
    const uint32_t stride = (uint32_t(width_) * 3 + 3) & ~3u;
    const uint32_t bits = stride * uint32_t(rows);
    const uint32_t size = 80 + 40 + bits;
    const uint32_t fields[] = {kStretchDibits, size,
                               0, uint32_t(top), uint32_t(width_ - 1), uint32_t(top + rows - 1),  // bounds
                               0, uint32_t(top), 0, 0, uint32_t(width_), uint32_t(rows),  // dest x, y; source x, y, w, h
                               80, 40, 120, bits,  // header offset and size, bits offset and size
                               0, kSourceCopy, uint32_t(width_), uint32_t(rows),
                               // The bitmap header: bottom-up rows of 24 bits, uncompressed.
                               40, uint32_t(width_), uint32_t(rows), 1 | (24u << 16), 0, bits, 0, 0, 0, 0};
    for (uint32_t f : fields)
        if (!put32(f)) return false;
    std::vector<uint8_t> row(stride, 0);
    for (int r = rows - 1; r >= 0; --r) {
        const QRgb* in = reinterpret_cast<const QRgb*>(strip.constScanLine(r));
        for (int x = 0; x < width_; ++x) {
            row[size_t(x) * 3] = uint8_t(qBlue(in[x]));
            row[size_t(x) * 3 + 1] = uint8_t(qGreen(in[x]));
            row[size_t(x) * 3 + 2] = uint8_t(qRed(in[x]));
        }
        if (!put(row.data(), stride)) return false;
    }
    ++records_;
    return true;
}

bool MetafileWriter::finish()
{
    const uint32_t end[] = {kEndOfFile, 20, 0, 16, 20};
    for (uint32_t f : end)
        if (!put32(f)) return false;
    ++records_;
    // The header's totals: bytes at offset 48, records at 52.
    uint8_t totals[8];
    le32(totals, bytes_);
    le32(totals + 4, records_);
    const qint64 at = device_.pos();
    if (!device_.seek(48) || device_.write(reinterpret_cast<const char*>(totals), 8) != 8) return false;
    return device_.seek(at);
}

}  // namespace kv::engine
