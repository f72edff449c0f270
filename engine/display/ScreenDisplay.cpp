/*
 * Keeps the last full drawing as an image, so that a repaint copies pixels instead of running the
 * draw handler again. invalidate() only marks the image stale and asks for a paint event; redraw()
 * takes the window's current size, clears the image and runs the handler into it, and drawCache()
 * copies the result out. A drawing is due when the dirty flag is set or the image no longer
 * matches the frame's size.
 */
#include "engine/display/ScreenDisplay.h"

#include "platform/com/ComError.h"

namespace kv::engine {

ScreenDisplay::ScreenDisplay() = default;
ScreenDisplay::~ScreenDisplay() = default;

void ScreenDisplay::bindWindow(QWidget* window)
{
    window_ = window;
    if (window) transformation_->setDeviceFrame(QRect(QPoint(0, 0), window->size()));
    dirty_ = true;
}

void ScreenDisplay::invalidate()
{
    dirty_ = true;
    if (window_) window_->update();
}

bool ScreenDisplay::needsRedraw()
{
    const QRect frame = transformation_->deviceFrame();
    return dirty_ || picture_.size() != frame.size();
}

bool ScreenDisplay::redraw(ICancelTracker* tracker)
{
    if (drawing_) return false;  // a handler that asks for a redraw while drawing
    if (window_) transformation_->setDeviceFrame(QRect(QPoint(0, 0), window_->size()));
    if (!needsRedraw()) return false;
    const QRect frame = transformation_->deviceFrame();
    if (frame.isEmpty()) {
        picture_ = QImage();
        dirty_ = false;
        return false;
    }
    if (picture_.size() != frame.size()) picture_ = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
    picture_.fill(colorFromRef(background_));
    drawing_ = true;
    // Resets the flag on every way out, a throwing handler included; left set, it would make each
    // later redraw return at once.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{drawing_};
    {
        QPainter p(&picture_);
        p.setRenderHint(QPainter::Antialiasing, antialiasing_);
        // The picture's own pixels start at the frame's origin.
        p.translate(-frame.topLeft());
        startDrawing(&p, QRect());
        try {
            if (handler_) handler_(static_cast<IDisplay*>(this), tracker);
        } catch (...) {
            finishDrawing();
            throw;
        }
        finishDrawing();
    }
    // A cancelled drawing leaves a partial picture, so it stays dirty; without a tracker it counts
    // as complete.
    dirty_ = tracker && tracker->cancelled();
    return true;
}

void ScreenDisplay::drawCache(QPainter* painter, const QPoint& at)
{
    if (!painter || picture_.isNull()) return;
    painter->drawImage(at, picture_);
}

QImage& ScreenDisplay::pictureToCompose()
{
    const QSize size = transformation_->deviceFrame().size();
    // A newly made image has undefined pixels until the caller fills them.
    if (picture_.size() != size) picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    return picture_;
}

void ScreenDisplay::setAntialiasing(bool on)
{
    if (on == antialiasing_) return;
    antialiasing_ = on;
    dirty_ = true;
}

void ScreenDisplay::editPicture(const std::function<void(QImage&)>& edit)
{
    // Refused during a drawing, when a painter is open on this same image.
    if (drawing_ || picture_.isNull() || !edit) return;
    edit(picture_);
    repaintWindow();
}

void ScreenDisplay::repaintWindow()
{
    if (window_) window_->update();
}

}  // namespace kv::engine
