// Toolbar pictures: premultiplied alpha, icons made into 32-bit pictures of
// the toolbar's size, and pictures read from their bytes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>

#include "common/images/ToolbarImages.h"

namespace {

uint32_t premultiplyOne(uint32_t argb)
{
    uint32_t px = argb;
    ToolbarImageRecord r;
    r.pixels = reinterpret_cast<uchar*>(&px);
    r.width = r.height = 1;
    r.stride = 4;
    PremultiplyAlpha(r);
    return px;
}

// A 16 x 16 icon: a red square on a transparent border of 4 pixels.
QImage maskedIcon()
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) icon.setPixel(x, y, qRgb(255, 0, 0));
    return icon;
}

}  // namespace

TEST(ToolbarImages, PremultiplyAlphaTable)
{
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {0x00FFFFFFu, 0x00000000u},  // alpha 0: black
        {0xFF123456u, 0xFF123456u},  // alpha 255: kept
        {0xFF000000u, 0xFF000000u},
        {0x80FF8000u, 0x80804000u},  // half: rounded c * 128 / 255
        {0x01FFFFFFu, 0x01010101u},  // never above alpha
        {0x40102030u, 0x4004080Cu},
    };
    for (const Case& c : cases) EXPECT_EQ(premultiplyOne(c.in), c.out) << std::hex << c.in;

    // Rows bottom-up in memory (negative stride) and other depths.
    uint32_t two[2] = {0x80FFFFFFu, 0x00FFFFFFu};
    ToolbarImageRecord r;
    r.pixels = reinterpret_cast<uchar*>(&two[1]);
    r.width = 1;
    r.height = 2;
    r.stride = -4;
    PremultiplyAlpha(r);
    EXPECT_EQ(two[0], 0x80808080u);
    EXPECT_EQ(two[1], 0x00000000u);
    uint32_t deep = 0x80FFFFFFu;
    r.pixels = reinterpret_cast<uchar*>(&deep);
    r.height = 1;
    r.stride = 4;
    r.bitsPerPixel = 24;
    PremultiplyAlpha(r);
    EXPECT_EQ(deep, 0x80FFFFFFu) << "only 32-bit images are premultiplied";
}

TEST(ToolbarImages, MaskedIconBecomesA32BitPictureOfTheToolbarSize)
{
    QImage picture = MakeToolbarBitmap(maskedIcon(), false, 24, 24);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(24, 24));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(picture.pixel(12, 12), qRgba(255, 0, 0, 255));

    // Already the right width: premultiplied only.
    QImage half(16, 16, QImage::Format_ARGB32);
    half.fill(qRgba(255, 255, 255, 128));
    QImage same = MakeToolbarBitmap(half, true, 16, 16);
    EXPECT_EQ(same.constScanLine(0)[0], 0x80) << "blue channel premultiplied";
    EXPECT_TRUE(MakeToolbarBitmap(QImage(), false, 16, 16).isNull());
}

TEST(ToolbarImages, IconFromStream)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    maskedIcon().save(&buffer, "PNG");
    EXPECT_EQ(IconFromStream(png).size(), QSize(16, 16));
    EXPECT_TRUE(IconFromStream(QByteArray("not a picture")).isNull());
}
