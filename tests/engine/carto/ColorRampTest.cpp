// Colour ramps hand out the colours of classes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/carto/ColorRamp.h"

using kv::engine::ColorRamp;
using kv::engine::colorRef;

// Ramps are checked through the two ways of asking them for colours: colorAt for a position from 0
// to 1, and colors for a number of classes. Smooth ramps blend between stops spread over that
// range, while palettes repeat their list. Asking for no colours, or asking an empty ramp, gives
// an empty list.
TEST(ColorRamp, ASmoothRampRunsFromItsStartToItsEnd)
{
    const ColorRamp r = ColorRamp::twoColor("t", colorRef(0, 0, 0), colorRef(200, 100, 50));
    struct Case {
        int n;
        std::vector<uint32_t> colours;
    };
    // Colours are spaced evenly with both ends included, so three sit at 0, 0.5 and 1. A single
    // one has no ends to span and takes the middle, (100, 50, 25).
    const Case cases[] = {
        {0, {}},
        {1, {colorRef(100, 50, 25)}},
        {2, {colorRef(0, 0, 0), colorRef(200, 100, 50)}},
        {3, {colorRef(0, 0, 0), colorRef(100, 50, 25), colorRef(200, 100, 50)}},
        {-4, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(r.colors(c.n), c.colours) << c.n;
    // Out of range and NaN positions clamp.
    EXPECT_EQ(r.colorAt(-1), colorRef(0, 0, 0));
    EXPECT_EQ(r.colorAt(7), colorRef(200, 100, 50));
    EXPECT_EQ(r.colorAt(std::nan("")), colorRef(0, 0, 0));
}

TEST(ColorRamp, AMultiStopRampPassesThroughEveryStop)
{
    const ColorRamp r = ColorRamp::multiColor("m", {colorRef(255, 0, 0), colorRef(0, 255, 0), colorRef(0, 0, 255)});
    // Five colours over three stops fall at quarters; the second is halfway from red to green,
    // where 127.5 rounds up to 128.
    EXPECT_EQ(r.colors(5), (std::vector<uint32_t>{colorRef(255, 0, 0), colorRef(128, 128, 0), colorRef(0, 255, 0),
                                                  colorRef(0, 128, 128), colorRef(0, 0, 255)}));
    // Stops given out of order are sorted.
    const ColorRamp unsorted("u", {{1.0, colorRef(9, 9, 9)}, {0.0, colorRef(1, 1, 1)}});
    EXPECT_EQ(unsorted.colorAt(0), colorRef(1, 1, 1));
    EXPECT_EQ(ColorRamp().colors(3), std::vector<uint32_t>{});
}

TEST(ColorRamp, APaletteHandsOutItsColoursInTurn)
{
    const ColorRamp p = ColorRamp::palette("p", {1, 2, 3});
    EXPECT_EQ(p.colors(5), (std::vector<uint32_t>{1, 2, 3, 1, 2}));
    for (const ColorRamp& preset : ColorRamp::presets()) {
        EXPECT_FALSE(preset.isEmpty()) << preset.name();
        EXPECT_EQ(ColorRamp::preset(preset.name()).colors(7), preset.colors(7)) << preset.name();
        // Neighbouring classes of any preset are told apart.
        const auto c = preset.colors(5);
        for (size_t i = 1; i < c.size(); ++i) EXPECT_NE(c[i], c[i - 1]) << preset.name();
    }
    // An unknown name gives an empty ramp and no exception, so callers can test isEmpty.
    EXPECT_TRUE(ColorRamp::preset("no such ramp").isEmpty());
}
