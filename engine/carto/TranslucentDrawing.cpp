/*
 * Paints a layer into a transparent image as large as the device frame and then lays that image
 * onto the display's painter at reduced opacity. The plain entry point wraps the one with show and
 * ignores show. The show and final laying steps share base and shown: the first show saves the
 * pixels under the frame, and each later laying starts by putting them back.
 */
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
    drawTranslucentShown(
        display, transparency, [&](IDisplay* d, const std::function<void()>&) { draw(d); }, filter);
}

void drawTranslucentShown(IDisplay* display, int32_t transparency,
                          const std::function<void(IDisplay*, const std::function<void()>& show)>& draw,
                          IDisplayFilter* filter)
{
    static const std::function<void()> none = [] {};
    QPainter* target = display ? display->painter() : nullptr;
    // A filter needs the image to work on, so it takes the offscreen path even at transparency 0.
    if (!target || (transparency <= 0 && !filter)) {
        draw(display, none);
        return;
    }
    if (transparency >= 100) return;
    const QRect frame = display->transformation()->deviceFrame();
    if (frame.isEmpty()) return;
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto lay = [&] {
        target->save();
        // Multiplies into the painter's own opacity: at 0.5 with transparency 40 the image is laid
        // at 0.3.
        target->setOpacity(target->opacity() * (100 - std::max(transparency, 0)) / 100.0);
        if (filter)
            filter->apply(target, image, frame.topLeft());
        else
            target->drawImage(frame.topLeft(), image);
        target->restore();
    };
    // What lay under the frame, put back before each laying, so that the
    // picture is never laid over an earlier laying of itself.
    QImage base;
    bool shown = false;
    auto* device = dynamic_cast<QImage*>(target->device());
    // base is copied by device pixel and drawn back by painter coordinate. The two match only
    // without a transformation, and the frame must lie wholly inside the image.
    const bool canShow = device && target->transform().isIdentity() && device->rect().contains(frame);
    const auto restoreBase = [&] {
        target->save();
        // Source mode replaces the pixels, alpha included, where the default mode would blend base
        // over the earlier laying.
        target->setCompositionMode(QPainter::CompositionMode_Source);
        target->setOpacity(1.0);
        target->drawImage(frame.topLeft(), base);
        target->restore();
    };
    const std::function<void()> show = [&] {
        if (!canShow) return;
        if (!shown) base = device->copy(frame);
        else restoreBase();
        shown = true;
        lay();
    };
    {
        // This scope must close before the last laying. finish is destroyed before painter, so the
        // offscreen display ends its drawing while the painter still lives, also when draw throws.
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
        draw(offscreen.get(), show);
    }
    if (shown) restoreBase();
    lay();
}

}  // namespace kv::engine
