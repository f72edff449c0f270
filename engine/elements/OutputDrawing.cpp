/*
 * Draws a graphics layer's elements, or a whole map, to a display by calling each element itself
 * instead of the graphics layer's own draw. DrawMapForOutput has the map draw its layers first,
 * then sends graphics layers through DrawLayerElements and other layers through their own draw.
 * The tracker is asked before each element and each element layer, so a cancelled run stops with
 * what is already drawn left in place.
 */
#include "engine/elements/OutputDrawing.h"

#include "engine/carto/IMapElements.h"
#include "engine/elements/ElementDisplayScale.h"
#include "engine/elements/LayerReferenceScale.h"

namespace kv::engine {

void DrawLayerElements(IGraphicsLayer* layer, IDisplay* display, ICancelTracker* tracker)
{
    if (!layer || !display) return;
    // A named local, so it lasts for the whole loop and also ends on the cancelled return.
    const LayerReferenceScale atReference(layer, display->transformation().get());
    for (int32_t i = 0; i < layer->count(); ++i) {
        if (tracker && !tracker->continueDrawing()) return;
        if (auto e = layer->element(i)) e->draw(display, tracker);
    }
}

void DrawLayerElementsWithin(IGraphicsLayer* layer, IDisplay* display, ICancelTracker* tracker, const WKSEnvelope& within)
{
    if (!layer || !display) return;
    auto t = display->transformation();
    const LayerReferenceScale atReference(layer, t.get());
    for (int32_t i = 0; i < layer->count(); ++i) {
        if (tracker && !tracker->continueDrawing()) return;
        auto e = layer->element(i);
        if (!e) continue;
        FitElementToDisplay(e.get(), t.get());
        const WKSEnvelope b = e->bounds();
        // Boxes that only touch still meet: a maxx of 10 against a minx of 10 is drawn. An empty
        // within leaves nothing out.
        const bool misses = !b.isEmpty() && !within.isEmpty() &&
                            (b.maxx < within.minx || b.minx > within.maxx || b.maxy < within.miny || b.miny > within.maxy);
        if (!misses) e->draw(display, tracker);
    }
}

void DrawMapForOutput(IMap* map, IDisplay* display, ICancelTracker* tracker)
{
    if (!map || !display) return;
    if (auto draw = kv::com::query<IMapDraw>(map)) draw->drawLayers(display, tracker);
    auto elements = kv::com::query<IMapElements>(map);
    if (!elements) return;
    for (int32_t i = 0; i < elements->layerCount(); ++i) {
        if (tracker && !tracker->continueDrawing()) return;
        auto layer = elements->layerAt(i);
        if (auto graphics = layer.query<IGraphicsLayer>())
            DrawLayerElements(graphics.get(), display, tracker);
        else if (layer)
            layer->draw(display, tracker);
    }
}

}  // namespace kv::engine
