#pragma once
// Toolbar pictures: 32-bit images with premultiplied alpha made from icons
// and bitmaps of any size, kept in an image list per toolbar.
#include <cstdint>
#include <map>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QSize>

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

// The pictures of a toolbar, all of one size, and which picture a command shows.
struct ToolbarImageList {
    QSize imageSize{16, 16};
    std::vector<QImage> images;
    std::map<int, int> commandImages;  // command id -> index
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

// Adds an icon to the list (an empty list first gets an empty picture, so that
// index 0 is blank); the index of the new picture, -1 for a null icon.
int AddIconToToolBarImages(ToolbarImageList& list, const QImage& icon);
// Replaces the picture of index (or of the command when index is -1) with
// the record's pixels, premultiplied and resized smoothly to targetSize; false
// when there is no such picture or no 32-bit record.
bool UpdateCommandImage(int index, const ToolbarImageRecord& image, int targetSize, ToolbarImageList& list,
                        int commandId);
// Replaces a picture with the icon made into a toolbar picture; false for a
// bad index or a null icon.
bool UpdateImageFromIcon(ToolbarImageList& list, int index, const QImage& icon);

// The picture encoded in the bytes (PNG, BMP, ICO, ...); null when they do not decode.
QImage IconFromStream(const QByteArray& bytes);
