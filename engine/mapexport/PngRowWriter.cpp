/*
 * Encodes a PNG through libpng, one row per call, straight into a stdio file. A picture goes
 * through open, then writeRow for its rows from the top down, then close, which finishes the
 * stream. Faults inside libpng arrive in onError, which keeps the first message in error_ and
 * jumps back into the method that was running, which then returns false. After a failure the
 * encoder and the file stay held until the destructor releases them.
 */
#include "engine/mapexport/PngRowWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <png.h>

namespace kv::engine {

namespace {

png_structp pngOf(void* p) { return static_cast<png_structp>(p); }
png_infop infoOf(void* p) { return static_cast<png_infop>(p); }

}  // namespace

PngRowWriter::~PngRowWriter() { release(); }

bool PngRowWriter::takes(int bands, int bits, bool hasPalette)
{
    // For three bands the bit count only admits the shape: 8, 24 and 32 are all stored as 8 bits a
    // channel.
    if (bands == 3) return bits == 24 || bits == 32 || bits == 8;
    if (bands != 1) return false;
    return hasPalette ? (bits == 1 || bits == 2 || bits == 4 || bits == 8) : bits == 8;
}

// libpng reports a fault by jumping back to the call that set up the jump;
// the message is kept first.
void PngRowWriter::onError(void* png, const char* message)
{
    auto* self = static_cast<PngRowWriter*>(png_get_error_ptr(pngOf(png)));
    if (self && self->error_.empty()) self->error_ = message ? message : "the PNG encoder failed";
    // libpng does not allow an error handler to return, so control must leave by the jump.
    png_longjmp(pngOf(png), 1);
}

// Installed so that libpng does not print its warnings to stderr, as it does by default.
void PngRowWriter::onWarning(void*, const char*) {}

void PngRowWriter::release()
{
    if (png_) {
        png_structp png = pngOf(png_);
        png_infop info = infoOf(info_);
        // The info struct is null when its creation failed in open; the encoder is then destroyed
        // alone.
        png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    png_ = info_ = nullptr;
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool PngRowWriter::open(const std::string& path, int width, int height, int bands, int bits,
                        const std::vector<QRgb>& palette, int dpi, bool rgb32)
{
    error_.clear();
    if (!takes(bands, bits, !palette.empty())) {
        error_ = "rows of this kind cannot be written as PNG";
        return false;
    }
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error_ = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this,
                                              reinterpret_cast<png_error_ptr>(&PngRowWriter::onError),
                                              reinterpret_cast<png_error_ptr>(&PngRowWriter::onWarning));
    png_ = png;
    if (!png) {
        error_ = "no memory for the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    info_ = info;
    if (!info) {
        error_ = "no memory for the PNG encoder";
        return false;
    }
    // Only plain values live across the jump.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file_);
    const bool indexed = bands == 1 && !palette.empty();
    const int depth = indexed ? bits : 8;
    const int type = bands == 3 ? PNG_COLOR_TYPE_RGB : indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        png_color colours[256];
        // A palette may not hold more colours than the depth can index: at 4 bits, entries past
        // the sixteenth are dropped.
        const int n = int(std::min<size_t>(palette.size(), size_t(1) << depth));
        for (int i = 0; i < n; ++i)
            colours[i] = png_color{png_byte(qRed(palette[i])), png_byte(qGreen(palette[i])), png_byte(qBlue(palette[i]))};
        png_set_PLTE(png, info, colours, n);
    }
    const auto perMetre = png_uint_32(std::lround(dpi / 0.0254));
    png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    // Rows of drawn maps are mostly runs of flat colour: trying the average
    // and Paeth filters on every row as well costs about a fifth of the
    // encoding time and, on a printed page, shrinks nothing.
    if (!indexed) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    // Writes out the header, palette and resolution set above, so they must all be set before this
    // call.
    png_write_info(png, info);
    if (bands == 3 && rgb32) {
        // 32-bit pixels lie as blue, green, red, unused in memory.
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else if (depth < 8) {
        // Rows come with one index a byte; libpng packs them, eight pixels to a byte at depth 1.
        png_set_packing(png);
    }
    return true;
}

bool PngRowWriter::writeRow(const uint8_t* row)
{
    png_structp png = pngOf(png_);
    if (!png) return false;
    // Set again in each method that calls libpng: the jump point from open is dead once open has
    // returned.
    if (setjmp(png_jmpbuf(png))) return false;
    // The cast does not expose the caller's pixels to change: libpng copies the row before it
    // reorders, packs or filters it.
    png_write_row(png, const_cast<png_bytep>(row));
    if (std::ferror(file_)) {
        error_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool PngRowWriter::close()
{
    png_structp png = pngOf(png_);
    if (!png || !file_) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, nullptr);
    // stdio may still hold the last bytes, so a full disk can show up only here or in the fclose
    // below.
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    if (!written) error_ = std::strerror(errno);
    const bool closed = std::fclose(file_) == 0;
    // Cleared before release, which would otherwise close the same file twice.
    file_ = nullptr;
    if (!closed && error_.empty()) error_ = std::strerror(errno);
    release();
    return written && closed;
}

}  // namespace kv::engine
