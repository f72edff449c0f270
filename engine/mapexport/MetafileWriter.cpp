/*
 * Writes an enhanced metafile to a device as one run of records, counting bytes and records along
 * the way. begin() comes first, with the device at position 0, then images or raw records in
 * drawing order, then finish(), which appends the end record and goes back to fill in the totals
 * that the header left at zero. The device must therefore allow seeking. A call returns false when
 * a write falls short or when a record would push the file past what a 32-bit size can hold.
 */
#include "engine/mapexport/MetafileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv::engine {

namespace {

constexpr uint32_t kHeader = 1;
constexpr uint32_t kEndOfFile = 14;
constexpr uint32_t kStretchDibits = 81;
constexpr uint32_t kAlphaBlend = 114;
// Source over, no constant alpha (255), the source's own alpha.
constexpr uint32_t kSourceOverWithAlpha = 0x01FF0000;
constexpr uint32_t kSourceCopy = 0x00CC0020;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
// The header with its two extensions (pixel format, micrometres).
constexpr uint32_t kHeaderBytes = 108;

// The text is plain ASCII, so widening each char to 16 bits gives valid UTF-16.
std::vector<char16_t> description()
{
    // The text and the two zeros that end a metafile description.
    const char* text = "Created by Kestrava Desktop";
    std::vector<char16_t> out(text, text + std::strlen(text));
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Shifts instead of a memory copy keep the file little-endian whatever the host's byte order.
void le32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

}  // namespace

// A dpi of 0 or less becomes 96, so begin() never divides by zero. The device is held by reference
// and must outlive the writer.
MetafileWriter::MetafileWriter(QIODevice& device, int width, int height, int dpi)
    : device_(device), width_(width), height_(height), dpi_(dpi > 0 ? dpi : 96)
{
}

// Only a complete write advances bytes_, which fits() and finish() take as the file's size so far.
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
    // A record's size must be a multiple of 4: the description's 29 units take 58 bytes, padded to
    // 60, so the header record is 168 bytes long.
    const uint32_t size = kHeaderBytes + ((textBytes + 3) & ~3u);
    // The reference device is the picture's own: its pixels at its resolution.
    const int64_t mmW = int64_t(width_) * 254 / (10 * dpi_), mmH = int64_t(height_) * 254 / (10 * dpi_);
    // Whole millimetres lose the fraction, which the micrometres keep: 96 pixels at 96 dpi give 25
    // mm but 25400 micrometres.
    const int64_t umW = int64_t(width_) * 25400 / dpi_, umH = int64_t(height_) * 25400 / dpi_;
    // These 27 values fill exactly kHeaderBytes, and finish() patches the totals by fixed offset,
    // so no field may be added or moved. Bounds are inclusive, hence the - 1, and a tiny picture
    // still gets a device size of 1 mm.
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

// The strip is placed at its own size only if it has at least the given number of rows; with
// fewer, addImage() stretches what there is over the full height.
bool MetafileWriter::addStrip(int top, const QImage& strip, int rows)
{
    return addImage(QRect(0, top, width_, rows), strip, rows);
}

// Writes one record: its fixed fields, a 40-byte bitmap header, then the pixels. Images with alpha
// need the longer blend record, others the plain stretch record.
bool MetafileWriter::addImage(const QRect& dest, const QImage& image, int rows)
{
    const int w = image.width();
    rows = std::min(rows, image.height());
    // Nothing to draw counts as success, and no record is written or counted.
    if (w < 1 || rows < 1 || dest.isEmpty()) return true;
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format want = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Both formats hold 32-bit pixels, which lets the row loop below read scan lines as QRgb.
    const QImage src = image.format() == want ? image : image.convertToFormat(want);
    const uint32_t bitCount = alpha ? 32 : 24;
    // Rows of 24-bit pixels are padded to 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint64_t stride = alpha ? uint64_t(w) * 4 : (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    const uint64_t bits64 = stride * uint64_t(rows);
    // The length of the fields before the bitmap header, 27 or 20 values of 4 bytes; it also
    // serves as that header's offset, so it must match the arrays below.
    const uint32_t head = alpha ? 108 : 80;
    // Tested before the first write, so a refused image leaves the device untouched. fits() also
    // keeps 20 bytes back for the end record.
    if (!fits(head + 40 + bits64)) return false;
    const uint32_t bits = uint32_t(bits64);
    const uint32_t bounds[] = {uint32_t(dest.left()), uint32_t(dest.top()), uint32_t(dest.right()), uint32_t(dest.bottom())};
    // The bitmap header: bottom-up rows, uncompressed.
    const uint32_t info[] = {40, uint32_t(w), uint32_t(rows), 1 | (bitCount << 16), 0, bits, 0, 0, 0, 0};
    if (alpha) {
        // Blended by the source's own (premultiplied) alpha over what is drawn.
        const float identity[] = {1, 0, 0, 1, 0, 0};
        // The record stores the floats by their bit pattern, which put32() can then write like the
        // other fields.
        uint32_t xform[6];
        std::memcpy(xform, identity, sizeof xform);
        const uint32_t fields[] = {kAlphaBlend, head + 40 + bits, bounds[0], bounds[1], bounds[2], bounds[3],
                                   uint32_t(dest.x()), uint32_t(dest.y()), uint32_t(dest.width()), uint32_t(dest.height()),
                                   kSourceOverWithAlpha, 0, 0,  // source x, y
                                   xform[0], xform[1], xform[2], xform[3], xform[4], xform[5],
                                   0, 0,  // background colour, colour usage
                                   head, 40, head + 40, bits, uint32_t(w), uint32_t(rows)};
        for (uint32_t f : fields)
            if (!put32(f)) return false;
    } else {
        const uint32_t fields[] = {kStretchDibits, head + 40 + bits, bounds[0], bounds[1], bounds[2], bounds[3],
                                   uint32_t(dest.x()), uint32_t(dest.y()), 0, 0, uint32_t(w), uint32_t(rows),  // dest; source
                                   head, 40, head + 40, bits,  // header offset and size, bits offset and size
                                   0, kSourceCopy, uint32_t(dest.width()), uint32_t(dest.height())};
        for (uint32_t f : fields)
            if (!put32(f)) return false;
    }
    for (uint32_t f : info)
        if (!put32(f)) return false;
    // Zeroed once is enough: the loops never write past the last pixel, so the padding stays zero.
    std::vector<uint8_t> row(stride, 0);
    // A positive height in the bitmap header means bottom-up, so the last row goes out first.
    for (int r = rows - 1; r >= 0; --r) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(r));
        if (alpha) {
            // A QRgb is 0xAARRGGBB, so its little-endian bytes come out as blue, green, red,
            // alpha.
            for (int x = 0; x < w; ++x) le32(&row[size_t(x) * 4], in[x]);
        } else {
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3] = uint8_t(qBlue(in[x]));
                row[size_t(x) * 3 + 1] = uint8_t(qGreen(in[x]));
                row[size_t(x) * 3 + 2] = uint8_t(qRed(in[x]));
            }
        }
        if (!put(row.data(), qint64(stride))) return false;
    }
    ++records_;
    return true;
}

// The 8 bytes are the type and the size itself. The size is not padded here, so the body must
// already be a multiple of 4 bytes.
bool MetafileWriter::addRecord(uint32_t type, const QByteArray& body)
{
    const uint64_t size = 8 + uint64_t(body.size());
    if (!fits(size) || !put32(type) || !put32(uint32_t(size)) || !put(body.constData(), body.size())) return false;
    ++records_;
    return true;
}

bool MetafileWriter::finish()
{
    // Type, size, no palette entries, their offset, and the size once more as the last word.
    const uint32_t end[] = {kEndOfFile, 20, 0, 16, 20};
    for (uint32_t f : end)
        if (!put32(f)) return false;
    ++records_;
    // The header's totals: bytes at offset 48, records at 52, object slots at 56.
    uint8_t totals[12];
    // bytes_ and records_ now include the end record. The totals bypass put() because they
    // overwrite header bytes that are already counted.
    le32(totals, bytes_);
    le32(totals + 4, records_);
    le32(totals + 8, handles_ & 0xFFFF);
    const qint64 at = device_.pos();
    if (!device_.seek(48) || device_.write(reinterpret_cast<const char*>(totals), 12) != 12) return false;
    return device_.seek(at);
}

}  // namespace kv::engine
