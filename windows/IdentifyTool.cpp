#include "windows/IdentifyTool.h"

#include <QPointer>

#include "document/CKestrava3View.h"
#include "engine/control/NavigationTools.h"
#include "engine/control/Trackers.h"

using kv::com::ComPtr;

namespace {

// The rubber band of the tool, which also tells the pixels it was dragged between.
class PixelBoxTracker : public kv::engine::EnvelopeTracker {
public:
    QRect pixels() const { return QRect(start_, current_).normalized(); }
};

class IdentifyTool : public kv::engine::NavigationCommand {
public:
    explicit IdentifyTool(CKestrava3View* view)
        : NavigationCommand("Identify", "Identify the features under a click or a box"), view_(view)
    {
    }
    QCursor cursor() override { return QCursor(Qt::WhatsThisCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t, int32_t) override
    {
        auto target = ctrl_.query<ITrackTarget>();
        if (button != kButtonLeft || !target || !view_) return;
        auto tracker = kv::com::make<PixelBoxTracker>();
        // A click without movement still ends with a rectangle of one pixel.
        target->track(tracker.get());
        if (view_) view_->IdentifyWithTool(shift & 1, tracker->pixels());
    }

private:
    QPointer<CKestrava3View> view_;
};

}  // namespace

ComPtr<IUnknown> kv::windows::MakeIdentifyTool(CKestrava3View* view)
{
    return ComPtr<IUnknown>(static_cast<IKvCommand*>(kv::com::make<IdentifyTool>(view).get()));
}
