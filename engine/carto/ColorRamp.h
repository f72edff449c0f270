#pragma once
// A colour ramp: colours at stops between 0 and 1. A smooth ramp blends
// between its stops; a palette ramp hands out its stops in turn, for classes
// that should simply look different (unique values). Colours are COLORREF
// (0x00BBGGRR), as the symbols and renderers keep them.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::engine {

class ColorRamp {
public:
    struct Stop {
        double position = 0;  // 0..1
        uint32_t color = 0;   // 0x00BBGGRR
    };

    ColorRamp() = default;
    // Stops are sorted by position and clamped to 0..1.
    ColorRamp(std::string name, std::vector<Stop> stops, bool palette = false);
    // From one colour to another.
    static ColorRamp twoColor(std::string name, uint32_t from, uint32_t to);
    // Evenly spaced stops in the order given.
    static ColorRamp multiColor(std::string name, const std::vector<uint32_t>& colors);
    static ColorRamp palette(std::string name, const std::vector<uint32_t>& colors);

    const std::string& name() const { return name_; }
    const std::vector<Stop>& stops() const { return stops_; }
    bool isPalette() const { return palette_; }
    bool isEmpty() const { return stops_.empty(); }

    // The colour at t (clamped to 0..1); black for an empty ramp.
    uint32_t colorAt(double t) const;
    // n colours: a smooth ramp from its start to its end (one colour: the
    // middle), a palette ramp its stops in turn, repeated when n is larger.
    std::vector<uint32_t> colors(int n) const;

    // The named ramps offered to users, in the order they are listed.
    static const std::vector<ColorRamp>& presets();
    // The preset of that name, or an empty ramp.
    static ColorRamp preset(const std::string& name);

private:
    std::string name_;
    std::vector<Stop> stops_;
    bool palette_ = false;
};

// COLORREF from and to its parts.
constexpr uint32_t colorRef(int r, int g, int b)
{
    return uint32_t(r & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
}

}  // namespace kv::engine
