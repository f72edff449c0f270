#pragma once
// The map view's scroll bars (objects "scrollbar101" horizontal, "scrollbar102"
// vertical, and the size box between them): they measure the shown extent
// against the active map's full extent in device pixels, and a scroll moves
// the map's centre along the bar. The bars are children of the view, which
// lays them out with the map control and owns this part.
#include <QSize>
#include <functional>
#include <optional>

#include "engine/geometry/WksTypes.h"

class QScrollBar;
class QWidget;
struct IDisplayTransformation;

class MapScrollBars {
public:
    MapScrollBars() = default;
    MapScrollBars(const MapScrollBars&) = delete;
    MapScrollBars& operator=(const MapScrollBars&) = delete;

    // The view's scroll command: which bar, the scroll code (0/1 a line, 2/3
    // a page back or on, 5 the thumb dragged to trackPos, 6/7 an end).
    using ScrollAction = std::function<void(bool vertical, int code, int trackPos)>;
    // Makes the bars on parent; a user's action on them calls onScroll (the
    // bars' own updates do not).
    void create(QWidget& parent, ScrollAction onScroll);
    bool made() const { return horizontal_ != nullptr; }

    QScrollBar* horizontal() const { return horizontal_; }
    QScrollBar* vertical() const { return vertical_; }
    bool shown() const { return shown_; }
    // Shows or hides the bars; the view lays itself out again after.
    void toggleShown();
    // Puts the bars along the right and bottom edges of a view of that size
    // (barExtent wide) while shown; the size left to the map control.
    QSize layout(QSize view, int barExtent);

    // Sets the bars from the shown extent (t) against the full extent in a
    // client of that size; fixedExtent (a frame that may not move) switches
    // them off, as does off() when there is nothing to measure.
    void update(IDisplayTransformation& t, const WKSEnvelope& full, QSize client, bool fixedExtent);
    void off(const QWidget* client);
    // Whether the bar can be scrolled now.
    bool enabled(bool vertical) const;

    // One scroll of a bar: its new position and the map centre that shows it
    // (none when nothing can be measured). The position is kept.
    struct Step {
        WKSPoint centre;
        int position = 0;
    };
    std::optional<Step> scroll(bool vertical, int code, int trackPos, IDisplayTransformation* t,
                               const WKSEnvelope& full, const QWidget* client);

private:
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QWidget* sizeBox_ = nullptr;
    bool shown_ = true;
    // Set while the bars are changed from the map, so that their signals are
    // not taken for the user's scrolling.
    bool updating_ = false;
    // Per bar (0 horizontal, 1 vertical), in device pixels from the full
    // extent's edge: the shown extent's start, its length and the full length.
    int position_[2] = {0, 0}, page_[2] = {0, 0}, maximum_[2] = {0, 0};
};
