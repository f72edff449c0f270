#pragma once
// The picture of a small map window, drawn in the background so that the
// window and the main map stay responsive: the interface thread starts a
// drawing and goes on; when it is done, the window is told on the interface
// thread. Starting again stops the drawing that runs.
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "engine/display/BackgroundDrawing.h"

class MapWindowPicture {
public:
    // ready: on the interface thread, once a drawing is done and its picture taken.
    explicit MapWindowPicture(std::function<void()> ready);
    ~MapWindowPicture();
    MapWindowPicture(const MapWindowPicture&) = delete;
    MapWindowPicture& operator=(const MapWindowPicture&) = delete;

    // Draws the tasks on view (its device frame gives the picture's size) over
    // the background colour (COLORREF).
    void start(IDisplayTransformation* view, std::vector<kv::engine::BackgroundDrawing::Task> tasks,
               uint32_t background, bool antialiasing);
    // Stops the running drawing: the last finished picture stays.
    void stop();
    bool running() const { return running_ != nullptr; }
    // The last finished picture (null before the first).
    const QImage& picture() const { return picture_; }
    // Blocks until the running drawing is done and its picture taken (tests).
    void wait();

    // One layer's drawing as a task: on a worker when the layer hands out a
    // copy of itself for the view (the copy draws even where the layer is
    // hidden on the map or out of its visible scales), else the layer itself
    // on the interface thread, likewise shown at any scale while it draws.
    static kv::engine::BackgroundDrawing::Task layerTask(IMapLayer* layer, IDisplayTransformation* view);

private:
    struct State;
    void delivered(const std::shared_ptr<kv::engine::BackgroundDrawing>& drawing);

    std::function<void()> ready_;
    std::shared_ptr<State> state_;
    std::shared_ptr<kv::engine::BackgroundDrawing> running_;
    std::vector<std::shared_ptr<kv::engine::BackgroundDrawing>> stopped_;
    QSize size_;
    uint32_t background_ = 0xFFFFFF;
    QImage picture_;
};
