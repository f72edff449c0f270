#pragma once
// What the map view keeps over a change of its size, for the next drawing:
// under "Fit to window" (the "resizeview" setting 0) the extent last shown, or
// the frame's fixed extent, is fitted to the new window; under "Maintain
// scale" (1) the scale stays. It also ends the setting up of a map's extent
// history once the map is drawn as the user sees it.
#include <QRect>
#include <functional>
#include <optional>

#include "engine/geometry/WksTypes.h"

class CZoomExtents;
class QWidget;
struct IDisplayTransformation;

class MapResizeFit {
public:
    MapResizeFit() = default;
    MapResizeFit(const MapResizeFit&) = delete;
    MapResizeFit& operator=(const MapResizeFit&) = delete;

    // What the fit follows of the active map frame: its fixed extent while
    // it keeps one (a frame in fixed-extent mode always fits that), and its
    // fixed scale (0 when it has none).
    struct Frame {
        std::optional<WKSEnvelope> fixedExtent;
        double fixedScale = 0.0;
    };

    // Before the control learns its new size (mode 0): an extent changed
    // since the last drawing (a zoom not drawn yet) is what the user asked
    // to see.
    void beforeResize(const Frame& frame, IDisplayTransformation* t);
    // After it did: the next drawing fits (mode 0) or keeps the scale (1).
    void afterResize(int mode, IDisplayTransformation* t);
    // Before a drawing of the frame: the kept extent or scale is applied, and
    // snapToFixedScale (the frame's fixed scales) runs where it belongs. A
    // kept extent that cannot be applied is dropped with a warning.
    void beforeDraw(int mode, const Frame& frame, IDisplayTransformation& t,
                    const std::function<void()>& snapToFixedScale);
    bool fitPending() const { return fitPending_; }
    // What was shown before (another document, a new set of frames) is
    // forgotten: forget() drops all, forgetExtent() only the kept extent.
    void forget();
    void forgetExtent() { extentKept_ = false; }

    // A map drawn fitted to the control's window is seen: its frame's extent
    // history starts there; a drawing of the extent before the window's size
    // reached the map (while a document opens) is not seen yet.
    static void markExtentSeen(CZoomExtents& history, const QWidget* control, IDisplayTransformation* t);

private:
    void rememberShownExtent(const Frame& frame, IDisplayTransformation* t);

    // Carried over a resize to the next drawing: the extent last drawn (or
    // the frame's fixed extent) under "Fit to window", the scale under
    // "Maintain scale".
    WKSEnvelope keptExtent_{};
    bool extentKept_ = false;
    bool fitPending_ = false;
    double keptScale_ = -1.0;
    bool scalePending_ = false;
    // What the last fit showed: drawn again unchanged, the kept extent stays.
    WKSEnvelope fittedBounds_{};
    bool fitted_ = false;
    // The control's state right after the last resize.
    QRect resizedFrame_;
    WKSEnvelope resizedBounds_{};
};
