#pragma once
// A Windows bitmap of 4 or 1 bits per pixel written row by row into an
// existing file: the 14-byte file header, the 40-byte information header,
// the palette, then the rows bottom-up, packed from the high bit and padded
// to whole 32-bit words. Rows may come in any order; none is held in memory.
#include <QFile>
#include <QRgb>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::engine {

class PackedBitmapFile {
public:
    // The rows' bytes in the file: width pixels of bits, padded to 4 bytes.
    static int64_t stride(int width, int bits) { return ((int64_t(width) * bits + 31) / 32) * 4; }

    // Writes the headers and the palette (16 or 2 colours) to path and
    // reserves the rows; false with the reason in error().
    bool open(const std::string& path, int width, int height, int bits, const std::vector<QRgb>& palette, int dpi);
    // Row y from the top, one palette index a byte.
    bool writeRow(int y, const uint8_t* indices);
    bool close();
    const std::string& error() const { return error_; }

private:
    bool fail(const QString& why);

    QFile file_;
    int width_ = 0, height_ = 0, bits_ = 0;
    int64_t dataOffset_ = 0;
    std::vector<uint8_t> row_;
    std::string error_;
};

}  // namespace kv::engine
