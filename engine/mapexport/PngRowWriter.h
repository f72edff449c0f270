#pragma once
// Writes a PNG row by row as the strips of a picture come in: the rows are
// deflated as they arrive, so no whole picture waits anywhere (in memory or
// in a staging file) before it is encoded. The resolution goes in the pHYs
// chunk from the start.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <QRgb>

namespace kv::engine {

class PngRowWriter {
public:
    PngRowWriter() = default;
    ~PngRowWriter();
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    // bands 3: rows of red, green, blue bytes, or of 32-bit pixels as
    // QImage::Format_RGB32 lays them out when rgb32; bands 1: rows of one
    // byte a pixel, palette indices when palette is not empty (stored in
    // bits bits), else greys (bits must be 8).
    bool open(const std::string& path, int width, int height, int bands, int bits, const std::vector<QRgb>& palette,
              int dpi, bool rgb32);
    bool writeRow(const uint8_t* row);
    // Ends the picture and closes the file; false when any of it failed.
    bool close();
    const std::string& error() const { return error_; }

    // Whether rows of this shape can be written here.
    static bool takes(int bands, int bits, bool hasPalette);

private:
    static void onError(void* png, const char* message);
    static void onWarning(void* png, const char* message);
    void release();

    std::FILE* file_ = nullptr;
    void* png_ = nullptr;
    void* info_ = nullptr;
    std::string error_;
};

}  // namespace kv::engine
