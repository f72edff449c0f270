#include "app/DockLayoutCheck.h"

#include <cstdint>

namespace kv::app {

namespace {

// Qt's markers in a main window's saved layout.
constexpr int kVersionMarker = 0xff;
constexpr uint8_t kToolBarMarker = 0xfe, kToolBarMarkerEx = 0xfc;
constexpr uint8_t kDockMarker = 0xfd, kFloatingTabMarker = 0xf9;
constexpr uint8_t kSequenceMarker = 0xfc, kTabMarker = 0xfa, kWidgetMarker = 0xfb;
// The least bytes an entry takes: a toolbar (empty name, shown, place, size,
// geometry), a line of toolbars, a pane (marker, empty name, flags, four
// numbers), a side of panes (marker, orientation, count).
constexpr int64_t kToolBarBytes = 4 + 1 + 4 * 4, kLineBytes = 8, kPaneBytes = 1 + 4 + 1 + 4 * 4, kSideBytes = 6;
// Nested sequences deeper than this are no layout a window makes.
constexpr int kDeepest = 32;

// The bytes read big-endian, as QDataStream writes them.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : data_(bytes) {}
    int64_t left() const { return int64_t(data_.size()) - at_; }
    bool atEnd() const { return at_ >= data_.size(); }
    bool takeByte(uint8_t& v)
    {
        if (left() < 1) return false;
        v = uint8_t(data_[at_++]);
        return true;
    }
    bool number(int32_t& v)
    {
        if (left() < 4) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u = u << 8 | uint8_t(data_[at_++]);
        v = int32_t(u);
        return true;
    }
    bool skipNumbers(int n)
    {
        int32_t v = 0;
        for (int i = 0; i < n; ++i)
            if (!number(v)) return false;
        return true;
    }
    // A QString: its length in bytes (all ones: none), then UTF-16.
    bool text()
    {
        int32_t length = 0;
        if (!number(length)) return false;
        if (uint32_t(length) == 0xffffffffu) return true;
        if (length < 0 || length % 2 != 0 || length > left()) return false;
        at_ += length;
        return true;
    }
    // A count of entries of at least `each` bytes that fit the bytes left.
    bool count(int32_t& n, int64_t each) { return number(n) && n >= 0 && int64_t(n) * each <= left(); }

private:
    const QByteArray& data_;
    qsizetype at_ = 0;
};

bool toolBars(Reader& r)
{
    int32_t lines = 0;
    if (!r.count(lines, kLineBytes)) return false;
    for (int32_t j = 0; j < lines; ++j) {
        int32_t side = 0, count = 0;
        if (!r.number(side) || side < 0 || side > 3 || !r.count(count, kToolBarBytes)) return false;
        for (int32_t k = 0; k < count; ++k) {
            uint8_t shown = 0;
            if (!r.text() || !r.takeByte(shown) || !r.skipNumbers(4)) return false;
        }
    }
    return true;
}

bool paneSide(Reader& r, int depth)
{
    uint8_t marker = 0, orientation = 0;
    if (depth > kDeepest || !r.takeByte(marker) || (marker != kTabMarker && marker != kSequenceMarker)) return false;
    if (marker == kTabMarker && !r.skipNumbers(1)) return false;
    int32_t count = 0;
    if (!r.takeByte(orientation) || !r.count(count, kPaneBytes < kSideBytes ? kPaneBytes : kSideBytes)) return false;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t next = 0, flags = 0;
        if (!r.takeByte(next)) return false;
        if (next == kWidgetMarker) {
            if (!r.text() || !r.takeByte(flags) || !r.skipNumbers(4)) return false;
        } else if (next == kSequenceMarker) {
            if (!r.skipNumbers(4) || !paneSide(r, depth + 1)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool panes(Reader& r)
{
    int32_t sides = 0;
    if (!r.count(sides, 4 + 8 + kSideBytes) || sides > 4) return false;
    for (int32_t i = 0; i < sides; ++i) {
        int32_t side = 0;
        if (!r.number(side) || side < 0 || side > 3 || !r.skipNumbers(2) || !paneSide(r, 0)) return false;
    }
    // The central widget's size and the four corners.
    return r.skipNumbers(2 + 4);
}

}  // namespace

bool DockLayoutIsWhole(const QByteArray& state, int version)
{
    Reader r(state);
    int32_t marker = 0, stored = 0;
    if (!r.number(marker) || !r.number(stored) || marker != kVersionMarker || stored != version) return false;
    while (!r.atEnd()) {
        uint8_t section = 0;
        r.takeByte(section);
        bool whole = false;
        if (section == kToolBarMarker || section == kToolBarMarkerEx) whole = toolBars(r);
        else if (section == kDockMarker) whole = panes(r);
        else if (section == kFloatingTabMarker) whole = r.skipNumbers(4) && paneSide(r, 0);
        if (!whole) return false;
    }
    return true;
}

}  // namespace kv::app
