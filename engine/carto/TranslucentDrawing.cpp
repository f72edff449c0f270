#include "engine/carto/TranslucentDrawing.h"
#include "engine/carto/IRasterAdjustments.h"

#include <algorithm>

#include "engine/display/Display.h"

namespace kv::engine {

namespace {
// Draws into the offscreen image with the measures of the display it stands for.
class OffscreenDisplay : public DisplayBase<IDisplay> {
public:
    double pointsToPixels() override { return pointsToPixels_; }
    double pointsToPixels_ = 1;
};
}  // namespace

void drawTranslucent(IDisplay* display, int32_t transparency, const std::function<void(IDisplay*)>& draw,
                     IDisplayFilter* filter)
{
    QPainter* target = display ? display->painter() : nullptr;
    if (!target || (transparency <= 0 && !filter)) {
        draw(display);
        return;
    }
    if (transparency >= 100) return;
    const QRect frame = display->transformation()->deviceFrame();
    if (frame.isEmpty()) return;
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(target->renderHints());
        // The image's pixel 0,0 is the frame's corner: the layer draws in the
        // display's own device coordinates.
        painter.translate(-frame.topLeft());
        auto offscreen = kv::com::make<OffscreenDisplay>();
        offscreen->pointsToPixels_ = display->pointsToPixels();
        offscreen->setTransformation(display->transformation().get());
        offscreen->setBackgroundColor(display->backgroundColor());
        offscreen->startDrawing(&painter, QRect());
        struct Finish {
            OffscreenDisplay* d;
            ~Finish() { d->finishDrawing(); }
        } finish{offscreen.get()};
        draw(offscreen.get());
    }
    target->save();
    target->setOpacity(target->opacity() * (100 - std::max(transparency, 0)) / 100.0);
    if (filter)
        filter->apply(target, image, frame.topLeft());
    else
        target->drawImage(frame.topLeft(), image);
    target->restore();
}

}  // namespace kv::engine
