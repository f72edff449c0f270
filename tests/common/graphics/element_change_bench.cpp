// Moving 20,000 selected markers one step with the step recorded for undo
// (as an arrange command does, or with an entry for each element as a rotate
// does), beside the same move applied to the markers directly with nothing
// recorded; and the undo and redo of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/graphics/ChangedElementOperation.h"
#include "common/graphics/ElementChangeOperation.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/PointElements.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

ComPtr<GraphicsLayer> selectedMarkers(int64_t n)
{
    registerElementTestClasses();
    auto layer = kv::com::make<GraphicsLayer>();
    const ElementBatch batch(static_cast<IGraphicsLayer*>(layer.get()));
    for (int64_t i = 0; i < n; ++i) {
        auto marker = kv::com::make<MarkerElement>();
        marker->setPosition(static_cast<double>(i % 200) + 0.1, static_cast<double>(i / 200) + 0.3);
        layer->add(marker.get());
        layer->select(marker.get());
    }
    return layer;
}

void moveSelection(GraphicsLayer* layer)
{
    const QTransform t = QTransform::fromTranslate(0.25, -0.5);
    for (int32_t i = 0; i < layer->selectedCount(); ++i) layer->selected(i)->applyTransform(t);
}

// Baseline: the move alone, nothing kept for undo.
void BM_MoveSelectedMarkers(benchmark::State& state)
{
    auto layer = selectedMarkers(state.range(0));
    for (auto _ : state) moveSelection(layer.get());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MoveSelectedMarkersWithUndo(benchmark::State& state)
{
    auto layer = selectedMarkers(state.range(0));
    for (auto _ : state) {
        auto step = kv::com::make<ElementChangeOperation>(static_cast<IGraphicsLayer*>(layer.get()));
        moveSelection(layer.get());
        benchmark::DoNotOptimize(step->finish());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UndoRedoMoveOfSelectedMarkers(benchmark::State& state)
{
    auto layer = selectedMarkers(state.range(0));
    auto step = kv::com::make<ElementChangeOperation>(static_cast<IGraphicsLayer*>(layer.get()));
    moveSelection(layer.get());
    step->finish();
    for (auto _ : state) {
        step->undo(1);
        step->redo(1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A change that each selected element records for itself (rotate, style),
// one entry each, kept as the undo record keeps them.
void BM_MoveSelectedMarkersWithAnEntryEach(benchmark::State& state)
{
    auto layer = selectedMarkers(state.range(0));
    std::vector<ComPtr<ChangedElementOperation>> entries;
    for (auto _ : state) {
        entries.clear();
        for (int32_t i = 0; i < layer->selectedCount(); ++i)
            entries.push_back(kv::com::make<ChangedElementOperation>(layer->selected(i).get()));
        moveSelection(layer.get());
        for (auto& entry : entries) benchmark::DoNotOptimize(entry->Record());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_MoveSelectedMarkers)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSelectedMarkersWithUndo)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoMoveOfSelectedMarkers)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveSelectedMarkersWithAnEntryEach)->Arg(20000)->Unit(benchmark::kMillisecond);
