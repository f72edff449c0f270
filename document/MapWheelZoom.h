#pragma once
// The map view's mouse-wheel zoom: the steps of one wheel gesture gather into
// one zoom factor while the last drawing shows stretched over the map window,
// and the gesture ends in a single change of the extent (the view commits it
// a moment after the last step).
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRect>

struct IDisplayTransformation;
struct IMapCtrl;
class WheelPreview;

class MapWheelZoom {
public:
    MapWheelZoom() = default;
    MapWheelZoom(const MapWheelZoom&) = delete;
    MapWheelZoom& operator=(const MapWheelZoom&) = delete;

    // One step at the cursor (a device point of the control): forward
    // (delta > 0, already turned as the user's setting asks) zooms in; ctrl
    // takes the smaller step. A drawing in progress is stopped. The first step
    // of a gesture takes the control's picture for the preview.
    void step(IMapCtrl& control, IDisplayTransformation* transformation, int delta, bool ctrl, QPoint cursor);
    // Ends the gesture: the preview goes and the control shows the zoomed
    // extent (centred where the preview showed it). Nothing without a gesture.
    void commit(IMapCtrl* control, IDisplayTransformation* transformation);
    bool pending() const { return start_ != 0; }
    double factor() const { return factor_; }

private:
    qint64 start_ = 0;
    QElapsedTimer clock_;
    QPoint previewCentre_;
    double factor_ = 1.0;
    QImage picture_;
    QRect frame_;
    // A child of the control's window, made at the first gesture.
    WheelPreview* preview_ = nullptr;
};
