#include "document/MapResizeFit.h"

#include <QWidget>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "document/CZoomExtents.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComError.h"

namespace {
// Equal up to the rounding of one refit.
bool sameBounds(const WKSEnvelope& a, const WKSEnvelope& b)
{
    const double tol = 1e-9 * std::max({std::fabs(a.maxx - a.minx), std::fabs(a.maxy - a.miny), 1e-300});
    return std::fabs(a.minx - b.minx) <= tol && std::fabs(a.maxx - b.maxx) <= tol &&
           std::fabs(a.miny - b.miny) <= tol && std::fabs(a.maxy - b.maxy) <= tol;
}
}  // namespace

void MapResizeFit::beforeResize(const Frame& frame, IDisplayTransformation* t)
{
    if (!fitPending_) rememberShownExtent(frame, t);
}

void MapResizeFit::afterResize(int mode, IDisplayTransformation* t)
{
    if (mode == 0) {
        fitPending_ = true;
        if (t) {
            resizedFrame_ = t->deviceFrame();
            resizedBounds_ = t->visibleBounds();
        }
    } else if (mode == 1 && t) {
        keptScale_ = t->scaleRatio();
        scalePending_ = keptScale_ > 0 && std::isfinite(keptScale_);
    }
}

void MapResizeFit::rememberShownExtent(const Frame& f, IDisplayTransformation* t)
{
    if (!t) return;
    if (f.fixedExtent) {
        keptExtent_ = *f.fixedExtent;
    } else {
        const WKSEnvelope shown = t->visibleBounds();
        // Still the fit of the kept extent: keeping that one, not the larger
        // fitted one, lets shrinking and growing back show the same extent.
        if (extentKept_ && fitted_ && sameBounds(shown, fittedBounds_)) return;
        keptExtent_ = shown;
    }
    fitted_ = false;
    extentKept_ = !keptExtent_.isEmpty() && keptExtent_.maxx > keptExtent_.minx && keptExtent_.maxy > keptExtent_.miny;
}

void MapResizeFit::beforeDraw(int mode, const Frame& f, IDisplayTransformation& t,
                              const std::function<void()>& snapToFixedScale)
{
    try {
        if (mode == 0 && !fitPending_) {
            snapToFixedScale();
            // Kept also with fixed scales: a later resize must not jump back
            // to an extent remembered before the user moved on.
            rememberShownExtent(f, &t);
        } else if (mode == 0) {
            fitPending_ = false;
            // Moved to another extent since the resize: that one is shown.
            const bool navigated = t.deviceFrame() == resizedFrame_ && !sameBounds(t.visibleBounds(), resizedBounds_);
            if (navigated) {
                rememberShownExtent(f, &t);
            } else if (extentKept_) {
                t.setVisibleBounds(keptExtent_);
                if (f.fixedScale > 0 && std::isfinite(f.fixedScale)) t.setScaleRatio(1.0 / f.fixedScale);
                fittedBounds_ = t.visibleBounds();
                fitted_ = true;
            } else {
                keptExtent_ = t.visibleBounds();
                extentKept_ = !keptExtent_.isEmpty();
                if (extentKept_) t.setVisibleBounds(keptExtent_);
            }
            snapToFixedScale();
        } else {
            if (mode == 1 && scalePending_) {
                scalePending_ = false;
                if (keptScale_ > 0 && std::isfinite(keptScale_)) t.setScaleRatio(keptScale_);
            }
            snapToFixedScale();
        }
    } catch (const kv::com::ComError& e) {
        // A broken kept extent must not stop the drawing; it is dropped.
        qWarning("Map view: the extent could not be kept over a resize: %s", e.what());
        extentKept_ = false;
    }
}

void MapResizeFit::forget()
{
    extentKept_ = false;
    keptExtent_ = WKSEnvelope{};
    keptScale_ = -1.0;
    scalePending_ = false;
    fitPending_ = false;
    fitted_ = false;
}

void MapResizeFit::markExtentSeen(CZoomExtents& history, const QWidget* c, IDisplayTransformation* t)
{
    if (!c || !history.unseen()) return;
    if (t && t->deviceFrame() == QRect(QPoint(0, 0), c->size())) {
        const WKSPoint centre = t->centre();
        history.Shown(centre.x, centre.y, t->scaleRatio());
    }
}
