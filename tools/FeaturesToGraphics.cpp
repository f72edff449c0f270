/*
 * Turns the features a layer's renderer draws into map elements, in two stages.
 * MakeGraphicsOfFeatures reads, projects and splits the shapes without touching a graphics layer;
 * AddGraphics then puts the elements in and selects some of them. GraphicsConversion carries the
 * result between the two, and its made and lastOfFeature lists must stay in step, one flag per
 * element. ConvertFeaturesToGraphics runs both stages in turn for a layer.
 */
#include "tools/FeaturesToGraphics.h"

#include "common/data/FeatureAccess.h"
#include "common/persist/ObjectXml.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::tools {

namespace {

// The element of one shape with its own copy of the symbol, so that a later
// change of the layer's symbology leaves the graphics as they were made.
ComPtr<IMapElement> graphicOfShape(IGeometry* shape, bool marker, ISymbol* symbol)
{
    auto element = kv::com::createInstance<IMapElement>(marker ? kv::engine::CLSID_MarkerElement
                                                               : kv::engine::CLSID_GeometryElement);
    element->setGeometry(shape);
    if (auto copy = CloneObject(symbol).query<ISymbol>()) element->setSymbol(copy.get());
    return element;
}

}  // namespace

GraphicsConversion MakeGraphicsOfFeatures(const GraphicsSource& source, ISpatialReference* mapSystem,
                                          const std::function<void(int)>& progress, const std::function<void()>& tick,
                                          const std::atomic<bool>* cancel)
{
    GraphicsConversion done;
    if (!source.reader || !source.renderer) return done;
    auto stopped = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    source.renderer->prepare(source.reader);
    const int32_t total = CountFeatures(source.layer, source.reader, source.filter);
    auto cursor = OpenFeatureCursor(source.reader, source.filter, source.layer);
    if (!cursor) return done;
    int shown = -1;
    while (auto feature = cursor->next()) {
        if (stopped()) {
            // A fresh result drops the elements and counts gathered so far, leaving only the
            // cancelled flag set.
            done = GraphicsConversion();
            done.cancelled = true;
            return done;
        }
        if (tick) tick();
        ++done.features;
        if (progress && total > 0) {
            // Widened to 64 bits because the product leaves the int range above 21,474,836
            // features. With 250 features the third gives 300 / 250 = 1, and a percentage is
            // reported only when it grows.
            const int percent = int(int64_t(done.features) * 100 / total);
            if (percent > shown) progress(shown = percent);
        }
        ISymbol* symbol = source.renderer->symbolFor(feature.get());
        ComPtr<IGeometry> shape = feature->geometry();
        // Such a feature stays in the features count, but it gives no element and does not count
        // as unplaced.
        if (!symbol || !shape || shape->isEmpty()) continue;
        if (mapSystem && shape->spatialReference()) {
            // A shape outside what the map's system can show (a latitude
            // beyond the pole, say) is left out; the others still come.
            try {
                shape = shape->project(mapSystem);
            } catch (const kv::com::ComError&) {
                ++done.unplaced;
                continue;
            }
        }
        // Marks where this feature's elements begin. A feature of three parts with the middle one
        // empty adds two, flagged false and then true. One whose parts are all empty adds none,
        // and the check after the loop then keeps back() off an empty list.
        const size_t first = done.made.size();
        if (auto parts = shape.query<IGeometryCollection>()) {
            // The first part decides the kind for all of them.
            const bool marker = parts->numGeometries() > 0 && parts->geometry(0).query<IPoint>();
            for (int32_t i = 0; i < parts->numGeometries(); ++i) {
                auto part = parts->geometry(i);
                if (!part || part->isEmpty()) continue;
                done.made.push_back(graphicOfShape(part.get(), marker, symbol));
                done.lastOfFeature.push_back(false);
            }
        } else {
            done.made.push_back(graphicOfShape(shape.get(), shape.query<IPoint>() != nullptr, symbol));
            done.lastOfFeature.push_back(false);
        }
        if (done.made.size() > first) done.lastOfFeature.back() = true;
    }
    done.elements = int(done.made.size());
    if (progress) progress(100);
    return done;
}

void AddGraphics(const GraphicsConversion& made, IGraphicsLayer* graphics)
{
    if (!graphics) return;
    // Without an element selection on the layer the elements are still added, just not selected.
    auto selection = kv::com::query<IElementSelection>(graphics);
    // The sinks hear of the elements and the selection once.
    const kv::engine::ElementBatch batch(graphics);
    for (size_t i = 0; i < made.made.size(); ++i) {
        graphics->add(made.made[i].get());
        if (made.lastOfFeature[i] && selection) selection->select(made.made[i].get());
    }
}

GraphicsConversion ConvertFeaturesToGraphics(IFeatureLayer* layer, bool selectedOnly, IGraphicsLayer* graphics,
                                             ISpatialReference* mapSystem)
{
    if (!layer || !graphics) return {};
    auto renderer = layer->renderer();
    auto featureClass = layer->featureClass();
    if (!renderer || !featureClass) return {};
    ComPtr<IFeatureFilter> filter;
    if (selectedOnly) {
        // An empty selection ends here with nothing made, since going on with a null filter would
        // not limit the run to selected features.
        auto selection = kv::com::query<IFeatureSelection>(layer);
        if (!selection || selection->count() == 0) return {};
        filter = GetSelectionFilter(selection.get());
    }
    // The source holds bare pointers, so the ComPtr locals above must stay alive through this
    // call. No cancel flag is passed, so the run cannot be stopped halfway.
    GraphicsConversion done =
        MakeGraphicsOfFeatures({featureClass.get(), layer, renderer.get(), filter.get()}, mapSystem);
    AddGraphics(done, graphics);
    return done;
}

}  // namespace kv::tools
