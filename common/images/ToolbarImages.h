#pragma once
// Toolbar pictures: 32-bit images with premultiplied alpha made from icons
// and bitmaps of any size. Each toolbar button keeps its own picture (the
// icon of its action); there is no shared list of pictures by index.
#include <cstdint>

#include <QByteArray>
#include <QImage>

// A 32-bit image handed over by address: the top row's pixels (0xAARRGGBB
// words), the size, the row stride in bytes (negative when the rows lie
// bottom-up in memory, the next row then lying below `pixels`) and the bits
// per pixel.
struct ToolbarImageRecord {
    uchar* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bitsPerPixel = 32;
};

// Multiplies the colour channels of every pixel by its alpha in place,
// rounded, so that a channel never exceeds its alpha: alpha 0 gives black,
// alpha 255 keeps the colour. Images of other depths are left alone.
void PremultiplyAlpha(const ToolbarImageRecord& image);
// The record of a 32-bit QImage (top-down rows).
ToolbarImageRecord RecordOf(QImage& image);

// A new 32-bit premultiplied picture of width x height from an icon or
// bitmap. An image already as wide as asked is only premultiplied. Without
// the alpha flag the source counts as an icon with a mask: its transparent
// pixels get alpha 0 and all others 255, after copying it to the size. With
// the flag the source's alpha is kept and it is resized smoothly.
QImage MakeToolbarBitmap(const QImage& source, bool alpha, int width, int height);

// The picture encoded in the bytes (PNG, BMP, ICO, ...); null when they do not decode.
QImage IconFromStream(const QByteArray& bytes);
