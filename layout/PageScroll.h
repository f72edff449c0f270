#pragma once
// Scrolling the page: the range of each scroll direction, computed from where
// the sheet lies in the window, and the position a scroll request leads to.

namespace kv::layout {

enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Top, Bottom, EndScroll };

// Pixels of one direction: page = the part shown, maximum = the sheet's
// extent, position = how far the window's start lies past the sheet's start.
struct ScrollRange {
    int position = 0;
    int page = 0;
    int maximum = 0;
};

// The range when the sheet runs from device pixel low to high in a window of
// client pixels.
ScrollRange ScrollRangeOf(int low, int high, int client);

// The position after a request (track: the thumb's position), kept within
// 0..maximum - page + 1. A line is half a page.
int ScrollPosition(const ScrollRange& range, ScrollCode code, int track = 0);

}  // namespace kv::layout
