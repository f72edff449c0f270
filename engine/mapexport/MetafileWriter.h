#pragma once
// An enhanced metafile: the header (with the description "Created by
// Kestrava Desktop"), the records (bitmap strips, pictures, or the drawing
// records of a vector picture), and the end record. Written little-endian to
// any device.
#include <cstdint>

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QRect>

namespace kv::engine {

class MetafileWriter {
public:
    // A picture of width x height pixels at dpi.
    MetafileWriter(QIODevice& device, int width, int height, int dpi);

    bool begin();
    // The first rows of strip (32-bit RGB) as the picture's rows from top.
    bool addStrip(int top, const QImage& strip, int rows);
    // The first rows of image stretched over dest (device pixels); an image
    // with alpha is blended, any other copied.
    bool addImage(const QRect& dest, const QImage& image, int rows);
    // A record of type whose body (a multiple of 4 bytes) follows type and size.
    bool addRecord(uint32_t type, const QByteArray& body);
    // The number of object slots the records use (slot 0 is reserved).
    void setHandles(uint32_t handles) { handles_ = handles; }
    // Writes the end record and the header's totals.
    bool finish();

private:
    bool put(const void* data, qint64 size);
    bool put32(uint32_t v);
    bool fits(uint64_t more) const { return uint64_t(bytes_) + more + 20 <= UINT32_MAX; }

    QIODevice& device_;
    int width_;
    int height_;
    int dpi_;
    uint32_t records_ = 0;
    uint32_t bytes_ = 0;
    uint32_t handles_ = 1;
};

}  // namespace kv::engine
