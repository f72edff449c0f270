/*
 * Tracks a rubber band from a left press and hands its pixel rectangle to the view, which does the
 * selecting.
 */
#include "document/SelectFeaturesTool.h"

#include "document/CKestrava3View.h"
#include "engine/control/Trackers.h"

namespace {
// The rubber band of the tool, which also tells the pixels it was dragged between.
class PixelBoxTracker : public kv::engine::EnvelopeTracker {
public:
    // Normalized because a drag may run up or to the left.
    QRect pixels() const { return QRect(start_, current_).normalized(); }
};
}  // namespace

SelectFeaturesTool::SelectFeaturesTool(CKestrava3View* view)
    : NavigationCommand("Select Features", "Select features by clicking or dragging a box"), view_(view)
{
}

void SelectFeaturesTool::mouseDown(int32_t button, int32_t shift, int32_t, int32_t)
{
    auto target = ctrl_.query<ITrackTarget>();
    if (button != kButtonLeft || !target || !view_) return;
    auto tracker = kv::com::make<PixelBoxTracker>();
    // The rectangle is read only after tracking succeeds; otherwise the selection stays untouched.
    if (!target->track(tracker.get())) return;
    view_->SelectFeaturesByClickOrBox(tracker->pixels(), (shift & 1) != 0);
}
