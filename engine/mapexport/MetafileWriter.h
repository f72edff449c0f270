#pragma once
// An enhanced metafile of bitmap strips: the header (with the description
// "Created by Kestrava Desktop"), one stretched device-independent bitmap
// record per strip, and the end record. Written little-endian to any device.
#include <QIODevice>
#include <QImage>

namespace kv::engine {

class MetafileWriter {
public:
    // A picture of width x height pixels at dpi.
    MetafileWriter(QIODevice& device, int width, int height, int dpi);

    bool begin();
    // The first rows of strip (32-bit RGB) as the picture's rows from top.
    bool addStrip(int top, const QImage& strip, int rows);
    // Writes the end record and the header's totals.
    bool finish();

private:
    bool put(const void* data, qint64 size);
    bool put32(uint32_t v);

    QIODevice& device_;
    int width_;
    int height_;
    int dpi_;
    uint32_t records_ = 0;
    uint32_t bytes_ = 0;
};

}  // namespace kv::engine
