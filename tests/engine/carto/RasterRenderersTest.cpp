// Stretches narrowed to standard deviations (one band and three), ramps of
// several colours, background cells, and all kept through XML.
#include <gtest/gtest.h>

#include <limits>

#include "CartoTestSupport.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/RasterRenderers.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
// A band from 0 to 255 with mean 100 and standard deviation 10.
RasterBandInfo band()
{
    RasterBandInfo b;
    b.minimum = 0;
    b.maximum = 255;
    b.mean = 100;
    b.stdDev = 10;
    return b;
}

std::vector<uint32_t> colorize(IRasterRenderer* r, int channels, const std::vector<double>& cells)
{
    std::vector<const double*> ptrs(size_t(channels), cells.data());
    std::vector<uint32_t> out(cells.size());
    r->colorize(ptrs.data(), nullptr, int32_t(cells.size()), out.data());
    return out;
}
}  // namespace

TEST(RasterRenderers, StandardDeviationsNarrowTheStretchOfEveryChannel)
{
    kv::test::registerClassesOnce();
    auto rgb = kv::com::make<RasterRGBRenderer>();
    rgb->setStandardDeviations(1);
    auto copy = cartoxml::copyAs<IRasterRGBRenderer>(static_cast<IRasterRGBRenderer*>(rgb.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->standardDeviations(), 1);
    auto r = copy.query<IRasterRenderer>();
    r->prepare({band(), band(), band()});
    // mean - 1 sd is black, mean + 1 sd and beyond white; the band's range no longer counts.
    EXPECT_EQ(colorize(r.get(), 3, {90, 110, 200}), (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    EXPECT_THROW(rgb->setStandardDeviations(-1), kv::com::ComError);
    // Minimum-maximum by default.
    auto plain = kv::com::make<RasterRGBRenderer>();
    plain->prepare({band(), band(), band()});
    EXPECT_EQ(colorize(plain.get(), 3, {255})[0], 0xFFFFFFFFu);
    EXPECT_EQ(colorize(plain.get(), 3, {110})[0] & 0xFF, 110u);
}

TEST(RasterRenderers, AStretchRampPassesThroughEachOfItsColours)
{
    kv::test::registerClassesOnce();
    auto s = kv::com::make<RasterStretchRenderer>();
    // Black, red, white (COLORREF).
    s->setRampColors({0x000000, 0x0000FF, 0xFFFFFF});
    EXPECT_EQ(s->fromColor(), 0x000000u);
    EXPECT_EQ(s->toColor(), 0xFFFFFFu);
    auto copy = cartoxml::copyAs<IRasterStretchRenderer>(static_cast<IRasterStretchRenderer*>(s.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->rampColors(), (std::vector<uint32_t>{0x000000, 0x0000FF, 0xFFFFFF}));
    auto r = copy.query<IRasterRenderer>();
    r->prepare({band()});
    const auto out = colorize(r.get(), 1, {0, 127.5, 255});
    EXPECT_EQ(out[0], 0xFF000000u);
    // The middle: red, but for the rounding of 256 steps over two spans.
    EXPECT_GE((out[1] >> 16) & 0xFF, 250u) << std::hex << out[1];
    EXPECT_LE(out[1] & 0xFFFF, 0x0303u) << std::hex << out[1];
    EXPECT_EQ(out[2], 0xFFFFFFFFu);
    // Setting an end colour makes it a two-colour ramp again.
    copy->setToColor(0x00FF00);
    EXPECT_TRUE(copy->rampColors().empty());
    EXPECT_THROW(s->setRampColors({0x123456}), kv::com::ComError);

    // A stored ramp of a single colour is refused.
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("Renderer");
    e.append_child("RampColor").append_attribute("color") = "255";
    EXPECT_THROW(kv::com::make<RasterStretchRenderer>()->Load(e), kv::com::ComError);
}

TEST(RasterRenderers, BackgroundCellsTakeTheBackgroundColourOrStayUndrawn)
{
    kv::test::registerClassesOnce();
    auto s = kv::com::make<RasterStretchRenderer>();
    s->setBackgroundOn(true);
    s->setBackgroundValue(-9999.5);
    s->setBackgroundColor(0x0000FF);  // red
    EXPECT_THROW(s->setBackgroundValue(std::numeric_limits<double>::quiet_NaN()), kv::com::ComError);
    auto copy = cartoxml::copyAs<IRasterStretchRenderer>(static_cast<IRasterStretchRenderer*>(s.get()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->backgroundOn());
    EXPECT_EQ(copy->backgroundValue(), -9999.5);
    EXPECT_EQ(copy->backgroundColor(), 0x0000FFu);
    auto r = copy.query<IRasterRenderer>();
    r->prepare({band()});
    EXPECT_EQ(colorize(r.get(), 1, {-9999.5, 0}), (std::vector<uint32_t>{0xFFFF0000u, 0xFF000000u}));
    // Without a colour the cells are left out; switched off they are drawn as any other.
    copy->setBackgroundColor(kNoColor);
    EXPECT_EQ(colorize(r.get(), 1, {-9999.5})[0], 0u);
    copy->setBackgroundOn(false);
    EXPECT_EQ(colorize(r.get(), 1, {-9999.5})[0], 0xFF000000u);

    auto rgb = kv::com::make<RasterRGBRenderer>();
    EXPECT_EQ(rgb->backgroundColor(), kNoColor) << "undrawn unless a colour is given";
    rgb->setBackgroundOn(true);
    rgb->setBackgroundColor(0x00FF00);
    auto rgbCopy = cartoxml::copyAs<IRasterRGBRenderer>(static_cast<IRasterRGBRenderer*>(rgb.get()));
    ASSERT_TRUE(rgbCopy);
    EXPECT_EQ(rgbCopy->backgroundColor(), 0x00FF00u);
    auto rr = rgbCopy.query<IRasterRenderer>();
    rr->prepare({band(), band(), band()});
    EXPECT_EQ(colorize(rr.get(), 3, {0})[0], 0xFF00FF00u);
}
