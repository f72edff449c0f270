/*
 * Writes a FeatureCollection through stdio, one polygon after another on a grid, until the file
 * position reaches the wanted size. The estimate of bytes per feature only shapes the grid; the
 * loop measures the real output. Write errors are not looked at call by call but once at the end,
 * through the stream's error flag.
 */
#include "tests/support/LandGeoJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kv::test {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class TextOut {
public:
    explicit TextOut(std::FILE* f) : f_(f) {}
    void text(const char* s) { std::fputs(s, f_); }
    void number(double v)
    {
        char buf[40];
        // to_chars ignores the locale, so the decimal sign stays a point, as JSON requires, even
        // under a comma locale.
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
        std::fwrite(buf, 1, size_t(r.ptr - buf), f_);
    }
    void integer(int64_t v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        std::fwrite(buf, 1, size_t(r.ptr - buf), f_);
    }
    void point(double x, double y)
    {
        text("[");
        number(x);
        text(",");
        number(y);
        text("]");
    }

private:
    std::FILE* f_;
};

constexpr double kPi = 3.14159265358979323846;

}  // namespace

LandGeoJson writeLandGeoJson(const std::string& path, int64_t bytes, int verticesPerFeature)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path);
    TextOut out(file.get());
    verticesPerFeature = std::max(verticesPerFeature, 16);
    // About 25 bytes a vertex: the features needed for the size, on a grid.
    const int64_t perFeature = int64_t(verticesPerFeature) * 25 + 400;
    const int64_t wanted = std::max<int64_t>(1, bytes / perFeature + 1);
    // Roughly twice as many columns as rows. For 1000000 bytes and 1000 vertices, perFeature is
    // 25400, wanted 40, cols 9 and rows 5, which gives cells of 40 by 32 degrees.
    const int cols = std::max(1, int(std::ceil(std::sqrt(double(wanted) * 2.0))));
    const int rows = int((wanted + cols - 1) / cols);
    const double cellW = 360.0 / cols, cellH = 160.0 / std::max(rows, 1);
    LandGeoJson made;
    out.text("{\"type\":\"FeatureCollection\",\"name\":\"land\",\"features\":[\n");
    for (int64_t i = 0; made.features == 0 || std::ftell(file.get()) < bytes; ++i) {
        // The row wraps to the first when there are more features than grid cells, so latitudes
        // stay in range.
        const int col = int(i % cols), row = int((i / cols) % rows);
        const double cx = -180.0 + (col + 0.5) * cellW, cy = -80.0 + (row + 0.5) * cellH;
        // The waves add at most 0.16, so the coast reaches 0.42 * 1.16 = 0.487 of the cell's
        // smaller side and stays inside its cell.
        const double r = 0.42 * std::min(cellW, cellH);
        if (i > 0) out.text(",\n");
        out.text("{\"type\":\"Feature\",\"properties\":{\"name\":\"Land ");
        out.integer(i);
        out.text("\",\"pop\":");
        out.integer((i * 7919) % 100000000);
        out.text(",\"area\":");
        out.number(r * r * kPi);
        out.text("},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[");
        // The coast: a circle made wavy at two scales; counter-clockwise.
        for (int k = 0; k <= verticesPerFeature; ++k) {
            // The modulo gives the last point the angle of the first, so the ring closes on
            // exactly equal coordinates; the sine of a floating-point 2 pi is not quite 0.
            const double a = 2.0 * kPi * (k % verticesPerFeature) / verticesPerFeature;
            const double wave = 1.0 + 0.12 * std::sin(7.0 * a + double(i)) + 0.04 * std::sin(53.0 * a);
            if (k) out.text(",");
            out.point(cx + r * wave * std::cos(a), cy + r * wave * std::sin(a));
        }
        out.text("],[");
        // A lake, clockwise.
        for (int k = 0; k <= 16; ++k) {
            const double a = -2.0 * kPi * (k % 16) / 16.0;
            if (k) out.text(",");
            out.point(cx + 0.2 * r * std::cos(a), cy + 0.2 * r * std::sin(a));
        }
        out.text("]]}}");
        ++made.features;
        made.vertices += verticesPerFeature + 1 + 17;
    }
    out.text("\n]}\n");
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) throw std::runtime_error("cannot write " + path);
    made.bytes = std::ftell(file.get());
    return made;
}

}  // namespace kv::test
