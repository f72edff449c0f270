/*
 * Turns drawn 32-bit pixels into the bytes a raster file stores. The constructor settles depth,
 * band count and palette, and convert() then maps each row by those choices, so the order of the
 * palette and the arithmetic in index() must agree.
 */
#include "engine/mapexport/PicturePixels.h"

#include <limits>

namespace kv::engine {

namespace {

// The sixteen colours of a 4-bit palette: black, the dark and the light
// primaries and secondaries, two greys and white.
const QRgb kSixteen[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                           0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                           0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// Nearest of the six levels 0, 51 .. 255: 127 gives 2 (102), 128 gives 3 (153).
int level6(int v) { return (v * 5 + 127) / 255; }

}  // namespace

// Other depths drop to the next lower one offered, so 16 becomes 8 and 2 becomes 1.
PicturePixels::PicturePixels(int bitsPerPixel, bool grayscale, bool wantPalette)
    : bits_(bitsPerPixel >= 24 ? 24 : bitsPerPixel >= 8 ? 8 : bitsPerPixel >= 4 ? 4 : 1), grey_(grayscale)
{
    bands_ = bits_ == 24 ? 3 : 1;
    if (bits_ == 24) return;
    // One bit is black and white whatever the grey choice.
    if (bits_ == 1) grey_ = true;
    // The empty palette tells index() to return the grey itself.
    if (grey_ && bits_ == 8 && !wantPalette) return;
    if (grey_) {
        const int n = 1 << bits_;
        for (int i = 0; i < n; ++i) {
            // Evenly spaced from black to white: steps of 17 at 4 bits.
            const int g = i * 255 / (n - 1);
            palette_.push_back(qRgb(g, g, g));
        }
    } else if (bits_ == 8) {
        // A 6 x 6 x 6 colour cube.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) palette_.push_back(qRgb(r * 51, g * 51, b * 51));
    } else {
        palette_.assign(std::begin(kSixteen), std::end(kSixteen));
    }
}

uint8_t PicturePixels::index(QRgb c) const
{
    if (grey_) {
        const int g = GreyOf(c);
        if (palette_.empty()) return uint8_t(g);
        // At 4 bits, grey 128 gives (1920 + 127) / 255 = 8, whose palette grey is 136.
        return uint8_t(bits_ == 8 ? g : bits_ == 4 ? (g * 15 + 127) / 255 : (g >= 128 ? 1 : 0));
    }
    // Matches the cube's nesting, red outermost: (255, 128, 0) gives 5 * 36 + 3 * 6 + 0 = 198.
    if (bits_ == 8) return uint8_t(level6(qRed(c)) * 36 + level6(qGreen(c)) * 6 + level6(qBlue(c)));
    int best = 0, bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < int(palette_.size()); ++i) {
        const int dr = qRed(c) - qRed(palette_[i]), dg = qGreen(c) - qGreen(palette_[i]),
                  db = qBlue(c) - qBlue(palette_[i]);
        const int d = dr * dr + dg * dg + db * db;
        // Ties keep the lower index: (64, 64, 64) is as far from black as from grey 128 and
        // becomes black.
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return uint8_t(best);
}

// out must hold width * bands() bytes.
void PicturePixels::convert(const QRgb* in, int width, uint8_t* out) const
{
    if (bands_ == 3) {
        for (int x = 0; x < width; ++x, out += 3) {
            const QRgb c = in[x];
            if (grey_) {
                out[0] = out[1] = out[2] = uint8_t(GreyOf(c));
            } else {
                out[0] = uint8_t(qRed(c));
                out[1] = uint8_t(qGreen(c));
                out[2] = uint8_t(qBlue(c));
            }
        }
        return;
    }
    for (int x = 0; x < width; ++x) out[x] = index(in[x]);
}

}  // namespace kv::engine
