// How a raster value read under the pointer is written for the identify pane,
// the map tip and the pixel viewer.
#include <gtest/gtest.h>

#include "common/layers/RasterValueLabels.h"
#include "engine/carto/IRasterLayer.h"

TEST(RasterValueText, AColourIsItsRedGreenAndBlueBelowTheTopByteElseNoColor)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0x000000, "0, 0, 0"},
        {0x332211, "17, 34, 51"},
        {0xFFFFFF, "255, 255, 255"},
        // Anything that is not a colour of three bytes is no colour.
        {0x1000000, "No Color"},
        {0x1FFFFFF, "No Color"},
        {double(kRasterNoColor), "No Color"},
        {-1, "No Color"},
        {1e12, "No Color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RasterValueText(kRasterValueColor, c.value), QString::fromLatin1(c.text));
    }
    // Other kinds are numbers, whatever their size.
    EXPECT_EQ(RasterValueText(kRasterValuePixel, 16777216), QStringLiteral("16777216"));
}
