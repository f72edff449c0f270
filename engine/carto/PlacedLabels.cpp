/*
 * Places the labels of a whole map once and keeps them, so that a drawing made in parts can repeat
 * the same labels in each. PlaceMapLabels() runs the annotation phase of the layers with
 * PlacedLabels as the placer, and keep() stores the labels by layer. After startReplay() placing
 * is refused and replay() hands the kept labels out, moved by the part's offset.
 */
#include "engine/carto/PlacedLabels.h"

#include <QImage>
#include <QPainter>

#include "engine/carto/MapnoteLayers.h"
#include "engine/display/Display.h"

namespace kv::engine {

PlacedLabels::PlacedLabels() : occupancy_(kv::com::make<OccupancyLabelPlacer>()) {}

void PlacedLabels::startPlacing()
{
    placing_ = true;
    offset_ = {};
    labels_.clear();
}

// The kept labels stay, so one placing can serve many replays with different offsets.
void PlacedLabels::startReplay(const QPointF& offset)
{
    placing_ = false;
    offset_ = offset;
}

void PlacedLabels::bind(IDisplay* display)
{
    // Each part's drawing binds the placer again; what was placed stays.
    if (placing_) occupancy_->bind(display);
}

bool PlacedLabels::tryPlace(const QRectF& rect) { return placing_ && occupancy_->tryPlace(rect); }

void PlacedLabels::occupy(const QRectF& rect)
{
    if (placing_) occupancy_->occupy(rect);
}

void PlacedLabels::keep(const void* layer, const QPointF& centre, double angle, const std::string& text,
                        const KeptLabelStyle& style)
{
    // The address serves only as a key; replay() finds the labels only when given the same
    // pointer.
    if (placing_) labels_[layer].push_back({centre, angle, text, style});
}

void PlacedLabels::replay(const void* layer, const std::function<void(const QPointF& centre, double angle,
                                                                      const std::string& text, const KeptLabelStyle& style)>& draw)
{
    if (placing_) return;
    const auto it = labels_.find(layer);
    if (it == labels_.end()) return;
    // A label kept at 500, 300 is drawn at 244, 300 with an offset of -256, 0.
    for (const Label& l : it->second) draw(l.centre + offset_, l.angle, l.text, l.style);
}

bool PlaceMapLabels(PlacedLabels& labels, IMap* map, IDisplayTransformation* whole, const QRect& frame,
                    ICancelTracker* tracker)
{
    labels.startPlacing();
    auto group = kv::com::query<ILayerGroup>(map);
    if (!group || !whole) return !(tracker && tracker->cancelled());
    // A pixel stands in for the painting.
    QImage none(1, 1, QImage::Format_RGB32);
    QPainter painter(&none);
    auto display = kv::com::make<Display>();
    display->setTransformation(whole);
    display->setLabelPlacer(static_cast<ILabelPlacer*>(&labels));
    display->startDrawing(&painter, frame);
    try {
        std::vector<kv::com::ComPtr<IMapLayer>> bottomUp;
        for (int32_t i = group->count() - 1; i >= 0; --i)
            if (auto layer = group->layer(i)) bottomUp.push_back(layer);
        for (auto& layer : notesFirst(std::move(bottomUp))) {
            if (tracker && !tracker->continueDrawing()) break;
            layer->draw(kDrawPhaseAnnotation, display.get(), tracker);
        }
    } catch (...) {
        // The display must be finished on failure too, as painter and image end with this
        // function.
        display->finishDrawing();
        throw;
    }
    display->finishDrawing();
    return !(tracker && tracker->cancelled());
}

}  // namespace kv::engine
