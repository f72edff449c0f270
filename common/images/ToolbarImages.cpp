#include "common/images/ToolbarImages.h"

#include <algorithm>

namespace {

inline uint32_t premultiplied(uint32_t px)
{
    const uint32_t a = px >> 24;
    auto channel = [a](uint32_t c) {
        // Rounded c * a / 255: exact at both ends, never above a.
        const uint32_t t = c * a + 128;
        return std::min((t + (t >> 8)) >> 8, a);
    };
    return (a << 24) | (channel((px >> 16) & 0xFF) << 16) | (channel((px >> 8) & 0xFF) << 8) | channel(px & 0xFF);
}

// Row y (from the top) of a record: rows follow each other by the stride,
// which is negative when they lie bottom-up in memory.
inline uchar* rowOf(const ToolbarImageRecord& image, int y)
{
    const ptrdiff_t stride = image.stride ? image.stride : static_cast<ptrdiff_t>(image.width) * 4;
    return image.pixels + static_cast<ptrdiff_t>(y) * stride;
}

}  // namespace

void PremultiplyAlpha(const ToolbarImageRecord& image)
{
    if (image.bitsPerPixel != 32 || !image.pixels || image.width <= 0 || image.height <= 0) return;
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rowOf(image, y));
        for (int x = 0; x < image.width; ++x) row[x] = premultiplied(row[x]);
    }
}

ToolbarImageRecord RecordOf(QImage& image)
{
    ToolbarImageRecord r;
    r.pixels = image.bits();
    r.width = image.width();
    r.height = image.height();
    r.stride = static_cast<int>(image.bytesPerLine());
    r.bitsPerPixel = image.depth();
    return r;
}

QImage MakeToolbarBitmap(const QImage& source, bool alpha, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0) return {};
    // Straight (not premultiplied) 32-bit pixels, then premultiplied here.
    QImage straight = source.convertToFormat(QImage::Format_ARGB32);
    QImage out;
    if (source.width() == width) {
        out = straight;
    } else if (!alpha) {
        // An icon with a mask: copied to the size, opaque where the mask is clear.
        out = straight.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                row[x] = (row[x] >> 24) ? (row[x] | 0xFF000000u) : (row[x] & 0x00FFFFFFu);
        }
    } else {
        const double ratio = static_cast<double>(width) / source.width();
        out = straight.scaled(width, qRound(source.height() * ratio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
        if (out.height() != height) out = out.copy(0, 0, width, height);
    }
    PremultiplyAlpha(RecordOf(out));
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

QImage IconFromStream(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes)) return {};
    return image;
}
