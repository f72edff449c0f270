/*
 * Splits one drawing of a map into tasks whose steps carry slot numbers for their place in the
 * picture. Visibility, selections, label settings and draw copies are all settled while the list
 * is built; the steps run later on what they captured. The second field of a task is true only if
 * it works on copies alone. A layer's geography and selection share a copy and therefore a task,
 * and the labels of all layers share a placer and therefore a task.
 */
#include "engine/carto/MapDrawTasks.h"

#include "engine/carto/CartoXml.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/IMapElements.h"
#include "engine/carto/LabelPlacer.h"
#include "engine/carto/MapnoteLayers.h"
#include "engine/display/IBackgroundDraw.h"

namespace kv::engine {

namespace {

using Task = BackgroundDrawing::Task;
using kv::com::ComPtr;

// The draw copy of a thing as interface I; the thing itself when it has none
// (own = false: it must be drawn on the starting thread).
template <class I>
ComPtr<I> drawnThing(I* thing, IDisplayTransformation* view, bool& own)
{
    auto b = kv::com::query<IBackgroundDraw>(thing);
    auto copy = b ? b->drawCopy(view).template query<I>() : nullptr;
    // The flag is only ever cleared here, so one flag passed through several calls ends true only
    // if every thing gave a copy.
    own = own && copy;
    return copy ? copy : ComPtr<I>(thing);
}

// A layer that offers IFeatureSelection answers for itself; only others are searched as groups, at
// any depth. Visibility is not asked, so a selection in a hidden sublayer counts too.
bool anySelection(IMapLayer* layer)
{
    if (auto s = kv::com::query<IFeatureSelection>(layer)) return s->count() > 0;
    if (auto g = kv::com::query<ILayerGroup>(layer))
        for (int32_t i = 0; i < g->count(); ++i)
            if (anySelection(g->layer(i).get())) return true;
    return false;
}

// Labels count only when they are enabled and name a field; a feature layer without a label object
// or properties has none.
bool anyLabels(IMapLayer* layer)
{
    if (auto f = kv::com::query<IFeatureLayer>(layer)) {
        auto labels = f->labels();
        auto props = labels ? labels->properties() : nullptr;
        return props && props->enabled() && !props->fieldName().empty();
    }
    if (auto g = kv::com::query<ILayerGroup>(layer))
        for (int32_t i = 0; i < g->count(); ++i)
            if (anyLabels(g->layer(i).get())) return true;
    return false;
}

}  // namespace

std::vector<Task> mapDrawTasks(IMap* map, IDisplayTransformation* view, ComPtr<LabelRecord>* record)
{
    std::vector<Task> tasks;
    ComPtr<LabelRecord> labelRecord;
    // The caller holds the record before any step has run; the label step captures the same object
    // and fills it while drawing.
    if (record) *record = labelRecord = kv::com::make<LabelRecord>();
    auto group = kv::com::query<ILayerGroup>(map);
    if (!group) {
        // A map of another kind draws as a whole, here.
        ComPtr<IMap> m(map);
        tasks.push_back({{{0,
                           [m](IDisplay* d, ICancelTracker* t) {
                               if (auto draw = m.query<IMapDraw>()) draw->drawLayers(d, t);
                               if (auto elements = m.query<IMapElements>()) elements->drawElements(d, t);
                           }}},
                         false});
        return tasks;
    }
    // Bottom to top.
    std::vector<ComPtr<IMapLayer>> layers;
    // Index 0 of the group is the topmost layer, so counting down puts the bottom layer first.
    for (int32_t i = group->count() - 1; i >= 0; --i) layers.push_back(group->layer(i));
    const int n = static_cast<int>(layers.size());
    // With 3 layers the background has slot 0, the geographies 1 to 3, the selections 4 to 6, the
    // labels 7 and the elements 8. Hidden layers are counted as well and leave their slots empty.
    const int backgroundSlot = 0, geographyBase = 1, selectionBase = 1 + n, labelSlot = 1 + 2 * n,
              elementSlot = 2 + 2 * n;

    if (auto props = kv::com::query<IMapProperties>(map)) {
        if (auto background = props->background()) {
            auto copy = cartoxml::copyAs<IFillSymbol>(background.get());
            ComPtr<IFillSymbol> fill = copy ? copy : background;
            tasks.push_back({{{backgroundSlot,
                               [fill](IDisplay* d, ICancelTracker*) {
                                   const QRect f = d->transformation()->deviceFrame();
                                   // A closed ring, hence five points. QRect's right() and
                                   // bottom() are the last pixels inside, so 1 is added: a frame
                                   // 100 wide starting at 0 has right() 99 and is filled up to
                                   // 100.
                                   const QPointF ring[5] = {f.topLeft(), QPointF(f.right() + 1, f.top()),
                                                            QPointF(f.right() + 1, f.bottom() + 1),
                                                            QPointF(f.left(), f.bottom() + 1), f.topLeft()};
                                   const int32_t five = 5;
                                   fill->setupDraw(d);
                                   fill->draw(ring, &five, 1);
                                   fill->resetDraw();
                               }}},
                             copy != nullptr});
        }
    }

    for (int i = 0; i < n; ++i) {
        IMapLayer* layer = layers[static_cast<size_t>(i)].get();
        if (!layer->visible()) continue;
        bool own = true;
        ComPtr<IMapLayer> drawn = drawnThing(layer, view, own);
        Task task{{{geographyBase + i,
                    [drawn](IDisplay* d, ICancelTracker* t) { drawn->draw(kDrawPhaseGeography, d, t); }}},
                  own};
        // Both steps draw the same copy, so they stay in one task instead of two that could run at
        // the same time.
        if (anySelection(layer))
            task.steps.push_back(
                {selectionBase + i, [drawn](IDisplay* d, ICancelTracker* t) { drawn->draw(kDrawPhaseSelection, d, t); }});
        tasks.push_back(std::move(task));
    }

    // Labels: copies of their own, drawn one layer after the other with one placer.
    std::vector<ComPtr<IMapLayer>> labelled;
    // The copies are separate from those above because the geography tasks may be running
    // meanwhile. A single layer without a copy moves the labels of all layers to the starting
    // thread.
    bool labelsOwn = true;
    for (auto& layer : layers)
        if (layer->visible() && anyLabels(layer.get())) labelled.push_back(drawnThing(layer.get(), view, labelsOwn));
    labelled = notesFirst(std::move(labelled));
    if (!labelled.empty()) {
        tasks.push_back({{{labelSlot,
                           [labelled, labelRecord](IDisplay* d, ICancelTracker* t) {
                               ComPtr<ILabelPlacer> placer =
                                   labelRecord ? ComPtr<ILabelPlacer>(static_cast<ILabelPlacer*>(labelRecord.get()))
                                               : ComPtr<ILabelPlacer>(static_cast<ILabelPlacer*>(
                                                     kv::com::make<OccupancyLabelPlacer>().get()));
                               placer->bind(d);
                               d->setLabelPlacer(placer.get());
                               for (auto& l : labelled) {
                                   if (t && !t->continueDrawing()) break;
                                   l->draw(kDrawPhaseAnnotation, d, t);
                               }
                               // Taken off again so that nothing drawn later on this display is
                               // placed against these labels.
                               d->setLabelPlacer(nullptr);
                           }}},
                         labelsOwn});
    }

    if (auto elements = kv::com::query<IMapElements>(map)) {
        std::vector<ComPtr<IMapElementLayer>> drawn;
        bool own = true;
        // Element layers draw from index 0 up, so a later one covers an earlier one. They share
        // one flag: one without a copy keeps them all on the starting thread.
        for (int32_t i = 0; i < elements->layerCount(); ++i) drawn.push_back(drawnThing(elements->layerAt(i).get(), view, own));
        if (!drawn.empty()) {
            tasks.push_back({{{elementSlot,
                               [drawn](IDisplay* d, ICancelTracker* t) {
                                   for (auto& l : drawn) {
                                       if (t && !t->continueDrawing()) break;
                                       l->draw(d, t);
                                   }
                               }}},
                             own});
        }
    }
    return tasks;
}

}  // namespace kv::engine
