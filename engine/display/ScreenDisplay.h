#pragma once
// The display of a map window or an off-screen picture: a full drawing goes
// into a cached QImage of the frame's size and is redrawn only when dirty.
#include <QPointer>
#include <QWidget>

#include "engine/display/Display.h"

namespace kv::engine {

class ScreenDisplay : public DisplayBase<IScreenDisplay> {
public:
    ScreenDisplay();
    ~ScreenDisplay() override;

    QWidget* window() override { return window_.data(); }
    void bindWindow(QWidget* window) override;
    void setDrawHandler(DrawHandler handler) override { handler_ = std::move(handler); }
    void invalidate() override;
    bool needsRedraw() override;
    bool redraw(ICancelTracker* tracker) override;
    void drawCache(QPainter* painter, const QPoint& at) override;
    const QImage& picture() override { return picture_; }
    void repaintWindow() override;
    void editPicture(const std::function<void(QImage&)>& edit) override;
    bool antialiasing() override { return antialiasing_; }
    void setAntialiasing(bool on) override;

    // The picture at the frame's size, for a drawing made elsewhere to be
    // composed into in place (a picture a caller keeps is left as it was).
    QImage& pictureToCompose();
    // The picture shows a drawing of the current state.
    void markDrawn() { dirty_ = false; }

private:
    QPointer<QWidget> window_;
    DrawHandler handler_;
    QImage picture_;
    bool dirty_ = true;
    bool drawing_ = false;
    bool antialiasing_ = true;
};

}  // namespace kv::engine
