// The view's side of snapping: the active frame's snapping environment and
// the Snap Tolerance tool, which sets the program-wide snapping tolerance by
// a circle dragged on the map.
#include <cmath>
#include <numbers>

#include "document/CKestrava3View.h"
#include "document/IMapViewEditTools.h"

using kv::com::ComPtr;

namespace {

constexpr uint32_t kSnapCircleColor = 0x800000;  // COLORREF: dark blue
constexpr int kSnapCircleSegments = 72;

}  // namespace

ComPtr<ISnapEnvironment> CKestrava3View::GetLayerSnap() const
{
    if (activeIndex_ < 0 || activeIndex_ >= static_cast<int>(frames_.size())) return nullptr;
    return frames_[static_cast<size_t>(activeIndex_)]->LayerSnap;
}

void CKestrava3View::BeginSnapToleranceCircle(int x, int y)
{
    snapCirclePress_ = QPoint(x, y);
}

void CKestrava3View::TrackSnapToleranceCircle(int x, int y)
{
    if (!snapCirclePress_) return;
    auto t = displayTransformation();
    if (!mapCtrl_ || !t) return;
    // Qt paints no inverted pens: the circle is an overlay of the control,
    // painted above the map picture and replaced on every move.
    const QPoint c = *snapCirclePress_;
    const double r = std::floor(std::hypot(double(x - c.x()), double(y - c.y())));
    if (r < 1) {
        mapCtrl_->clearOverlay();
        return;
    }
    MapOverlayItem ring;
    ring.closed = true;
    ring.color = kSnapCircleColor;
    ring.points.reserve(kSnapCircleSegments);
    for (int i = 0; i < kSnapCircleSegments; ++i) {
        const double a = 2 * std::numbers::pi * i / kSnapCircleSegments;
        ring.points.push_back(t->deviceToMap(c.x() + r * std::cos(a), c.y() + r * std::sin(a)));
    }
    std::vector<MapOverlayItem> items;
    items.push_back(std::move(ring));
    mapCtrl_->setOverlay(std::move(items));
}

void CKestrava3View::FinishSnapToleranceCircle(int button, int x, int y)
{
    if (button != kButtonLeft || !snapCirclePress_) return;
    const QPoint press = *snapCirclePress_;
    snapCirclePress_.reset();
    if (mapCtrl_) mapCtrl_->clearOverlay();
    MapViewSettings& settings = mapViewSettings();
    if (QPoint(x, y) == press) {
        settings.snaptolerance = 0;
    } else if (settings.snapunit == 0) {
        settings.snaptolerance = std::hypot(double(x - press.x()), double(y - press.y()));
    } else if (settings.snapunit == 1) {
        auto t = displayTransformation();
        if (t) {
            const WKSPoint a = t->deviceToMap(press.x(), press.y()), b = t->deviceToMap(x, y);
            settings.snaptolerance = std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    mapViewEditTools().showSnapTolerance(settings.snaptolerance);
}
