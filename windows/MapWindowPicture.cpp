#include "windows/MapWindowPicture.h"

#include <QCoreApplication>

#include "engine/carto/IMapLayer.h"
#include "engine/display/Display.h"
#include "engine/display/IBackgroundDraw.h"

using kv::com::ComPtr;
using kv::engine::BackgroundDrawing;

// What a finished drawing reaches back to: gone with its window.
struct MapWindowPicture::State {
    MapWindowPicture* owner = nullptr;
};

MapWindowPicture::MapWindowPicture(std::function<void()> ready)
    : ready_(std::move(ready)), state_(std::make_shared<State>())
{
    state_->owner = this;
}

MapWindowPicture::~MapWindowPicture()
{
    // The drawings go on alone until they notice; nothing of theirs reaches
    // back here any more.
    if (running_) running_->cancel();
}

void MapWindowPicture::stop()
{
    if (running_) {
        running_->cancel();
        stopped_.push_back(std::move(running_));
    }
    std::erase_if(stopped_, [](const auto& d) { return d->done(); });
}

void MapWindowPicture::start(IDisplayTransformation* view, std::vector<BackgroundDrawing::Task> tasks,
                             uint32_t background, bool antialiasing)
{
    stop();
    if (!view) return;
    size_ = view->deviceFrame().size();
    background_ = background;
    if (size_.isEmpty()) return;
    BackgroundDrawing::Setup setup;
    setup.view = view;
    setup.antialiasing = antialiasing;
    auto self = std::make_shared<std::weak_ptr<BackgroundDrawing>>();
    std::weak_ptr<State> state = state_;
    setup.finished = [state, self] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [state, self] {
                auto s = state.lock();
                auto d = self->lock();
                if (s && d) s->owner->delivered(d);
            },
            Qt::QueuedConnection);
    };
    running_ = BackgroundDrawing::start(std::move(setup), std::move(tasks));
    *self = running_;
}

void MapWindowPicture::delivered(const std::shared_ptr<BackgroundDrawing>& drawing)
{
    if (drawing != running_) return;
    running_ = nullptr;
    if (drawing->cancelled()) return;
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    drawing->compose(image, kv::engine::colorFromRef(background_));
    picture_ = std::move(image);
    if (ready_) ready_();
}

void MapWindowPicture::wait()
{
    if (!running_) return;
    auto drawing = running_;
    drawing->wait();
    delivered(drawing);
}

BackgroundDrawing::Task MapWindowPicture::layerTask(IMapLayer* layer, IDisplayTransformation* view)
{
    ComPtr<IMapLayer> drawn;
    if (auto b = kv::com::query<IBackgroundDraw>(layer))
        if (auto copy = b->drawCopy(view)) drawn = copy.query<IMapLayer>();
    if (drawn) {
        // The copy is the window's own: it draws whether or not the layer is
        // shown on the map and at any scale (an overview shows its reference
        // layer whole, often one kept hidden on the map for that purpose).
        drawn->setVisible(true);
        drawn->setMinimumScale(0);
        drawn->setMaximumScale(0);
        return {{{0, [drawn](IDisplay* d, ICancelTracker* t) { drawn->draw(kDrawPhaseGeography, d, t); }}}, true};
    }
    // No copy (data that cannot be opened again): the layer itself draws, on
    // the interface thread, shown and without its scale range for the time
    // of the drawing, as a copy would; the map keeps its settings.
    drawn = layer;
    return {{{0,
              [drawn](IDisplay* d, ICancelTracker* t) {
                  const bool visible = drawn->visible(), changed = drawn->changed();
                  const double minimum = drawn->minimumScale(), maximum = drawn->maximumScale();
                  drawn->setVisible(true);
                  drawn->setMinimumScale(0);
                  drawn->setMaximumScale(0);
                  drawn->draw(kDrawPhaseGeography, d, t);
                  drawn->setVisible(visible);
                  drawn->setMinimumScale(minimum);
                  drawn->setMaximumScale(maximum);
                  drawn->setChanged(changed);
              }}},
            false};
}
