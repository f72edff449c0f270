#pragma once
// How the rows of a drawn picture (32-bit RGB) become the rows a raster
// picture stores: true colour, grey, or palette indices of 8, 4 or 1 bits.
#include <cstdint>
#include <vector>

#include <QRgb>

namespace kv::engine {

// Grey of a colour with the ITU-R BT.601 luma weights in 1/1024ths.
inline int GreyOf(QRgb c) { return (306 * qRed(c) + 601 * qGreen(c) + 117 * qBlue(c)) >> 10; }

class PicturePixels {
public:
    // bitsPerPixel 24 (three bands; three equal greys with grayscale), or 8,
    // 4 or 1: one band of palette indices, or of greys when grey is set and
    // no palette is wanted (JPEG takes no palette).
    PicturePixels(int bitsPerPixel, bool grayscale, bool wantPalette);

    int bands() const { return bands_; }
    int bits() const { return bits_; }
    // The colours of the indices (r, g, b); empty without a palette.
    const std::vector<QRgb>& palette() const { return palette_; }
    // Converts width pixels into bands() bytes each, interleaved.
    void convert(const QRgb* in, int width, uint8_t* out) const;
    // True when rows go out as drawn (24-bit colour).
    bool direct() const { return bands_ == 3 && !grey_; }

private:
    uint8_t index(QRgb c) const;

    int bits_;
    bool grey_;
    int bands_;
    std::vector<QRgb> palette_;
};

}  // namespace kv::engine
