/*
 * Builds colour ramps and samples them, either at one position or as a run of n colours. twoColor,
 * multiColor and palette all go through the constructor, which brings stops into range and order;
 * colorAt relies on that order for its binary search. The presets are built once and looked up by
 * name.
 */
#include "engine/carto/ColorRamp.h"

#include <algorithm>
#include <cmath>

namespace kv::engine {

ColorRamp::ColorRamp(std::string name, std::vector<Stop> stops, bool palette)
    : name_(std::move(name)), stops_(std::move(stops)), palette_(palette)
{
    // clamp would let NaN through, and NaN would break the ordering the sort needs. Infinite
    // positions also become 0, even positive ones.
    for (Stop& s : stops_) s.position = std::isfinite(s.position) ? std::clamp(s.position, 0.0, 1.0) : 0.0;
    // Stable, so stops sharing a position keep their given order and form a hard edge: the first
    // colour applies at that position, the last starts the blend beyond it.
    std::stable_sort(stops_.begin(), stops_.end(), [](const Stop& a, const Stop& b) { return a.position < b.position; });
}

ColorRamp ColorRamp::twoColor(std::string name, uint32_t from, uint32_t to)
{
    return ColorRamp(std::move(name), {{0.0, from}, {1.0, to}});
}

namespace {
std::vector<ColorRamp::Stop> evenStops(const std::vector<uint32_t>& colors)
{
    std::vector<ColorRamp::Stop> stops;
    const size_t n = colors.size();
    // Three colours land at 0, 0.5 and 1; a single one sits at 0, avoiding a division by zero.
    for (size_t i = 0; i < n; ++i) stops.push_back({n > 1 ? double(i) / double(n - 1) : 0.0, colors[i]});
    return stops;
}

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
}  // namespace

ColorRamp ColorRamp::multiColor(std::string name, const std::vector<uint32_t>& colors)
{
    return ColorRamp(std::move(name), evenStops(colors));
}

ColorRamp ColorRamp::palette(std::string name, const std::vector<uint32_t>& colors)
{
    return ColorRamp(std::move(name), evenStops(colors), true);
}

uint32_t ColorRamp::colorAt(double t) const
{
    if (stops_.empty()) return 0;
    if (!std::isfinite(t)) t = 0;
    t = std::clamp(t, 0.0, 1.0);
    // These two returns leave t strictly between the first and last positions, so the search below
    // finds a stop that has one before it.
    if (t <= stops_.front().position) return stops_.front().color;
    if (t >= stops_.back().position) return stops_.back().color;
    // The first stop at or beyond t, and the one before it.
    auto hi = std::lower_bound(stops_.begin(), stops_.end(), t,
                               [](const Stop& s, double v) { return s.position < v; });
    auto lo = hi - 1;
    const double span = hi->position - lo->position;
    const double f = span > 0 ? (t - lo->position) / span : 1.0;
    uint32_t out = 0;
    // Red, green and blue are blended separately so none carries into another. Halfway along White
    // to Blue, red is 239 + (8 - 239) * 0.5 = 123.5, rounded to 124.
    for (int shift : {0, 8, 16}) {
        const double a = channel(lo->color, shift), b = channel(hi->color, shift);
        out |= uint32_t(std::lround(a + (b - a) * f)) << shift;
    }
    return out;
}

std::vector<uint32_t> ColorRamp::colors(int n) const
{
    std::vector<uint32_t> out;
    if (n <= 0 || stops_.empty()) return out;
    out.reserve(size_t(n));
    if (palette_) {
        // With the eight colours of Bold, the tenth class (i = 9) gets the second colour again.
        for (int i = 0; i < n; ++i) out.push_back(stops_[size_t(i) % stops_.size()].color);
        return out;
    }
    // Handled apart because the spacing below divides by n - 1. For n = 5 that spacing gives 0,
    // 0.25, 0.5, 0.75 and 1.
    if (n == 1) return {colorAt(0.5)};
    for (int i = 0; i < n; ++i) out.push_back(colorAt(double(i) / double(n - 1)));
    return out;
}

const std::vector<ColorRamp>& ColorRamp::presets()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::vector<ColorRamp> ramps = {
        twoColor("Yellow to Red", colorRef(255, 255, 178), colorRef(189, 0, 38)),
        twoColor("White to Blue", colorRef(239, 243, 255), colorRef(8, 69, 148)),
        twoColor("Light to Dark Green", colorRef(237, 248, 233), colorRef(0, 109, 44)),
        twoColor("Light to Dark Grey", colorRef(240, 240, 240), colorRef(37, 37, 37)),
        multiColor("Green to Red", {colorRef(26, 150, 65), colorRef(255, 255, 191), colorRef(215, 25, 28)}),
        multiColor("Blue to Red", {colorRef(44, 123, 182), colorRef(255, 255, 191), colorRef(215, 25, 28)}),
        multiColor("Elevation", {colorRef(56, 128, 64), colorRef(222, 214, 120), colorRef(150, 100, 60),
                                 colorRef(250, 250, 250)}),
        palette("Pastel", {colorRef(141, 211, 199), colorRef(255, 255, 179), colorRef(190, 186, 218),
                           colorRef(251, 128, 114), colorRef(128, 177, 211), colorRef(253, 180, 98),
                           colorRef(179, 222, 105), colorRef(252, 205, 229), colorRef(217, 217, 217),
                           colorRef(188, 128, 189), colorRef(204, 235, 197), colorRef(255, 237, 111)}),
        palette("Bold", {colorRef(228, 26, 28), colorRef(55, 126, 184), colorRef(77, 175, 74), colorRef(152, 78, 163),
                         colorRef(255, 127, 0), colorRef(255, 255, 51), colorRef(166, 86, 40),
                         colorRef(247, 129, 191)}),
    };
    return ramps;
}

ColorRamp ColorRamp::preset(const std::string& name)
{
    // The match is exact, including case, and the caller gets a copy.
    for (const ColorRamp& r : presets())
        if (r.name() == name) return r;
    return {};
}

}  // namespace kv::engine
