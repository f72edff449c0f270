// Nudging 20,000 selected markers on the page one step with the step kept in
// the page's undo record (as the arrow keys do), beside the same move applied
// to the markers directly with nothing kept; and the undo and redo of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/elements/ElementBatch.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/PointElements.h"
#include "layout/PageUndoRecord.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// Lays the markers out 200 to a row and selects each as it is added. The quotient i / 200 is taken
// in integers before the cast, so marker 450 stands in column 50 of row 2, at (2.0, 0.2). The
// batch is opened before the first add and lasts until the function returns.
ComPtr<GraphicsLayer> pageOfSelectedMarkers(int64_t n)
{
    registerElementTestClasses();
    auto layer = kv::com::make<GraphicsLayer>();
    const ElementBatch batch(static_cast<IGraphicsLayer*>(layer.get()));
    for (int64_t i = 0; i < n; ++i) {
        auto marker = kv::com::make<MarkerElement>();
        marker->setPosition(static_cast<double>(i % 200) * 0.04, static_cast<double>(i / 200) * 0.1);
        marker->setFlags(kElementInPageUnits);
        layer->add(marker.get());
        layer->select(marker.get());
    }
    return layer;
}

void nudge(GraphicsLayer* layer)
{
    const QTransform t = QTransform::fromTranslate(0.01, 0);
    for (int32_t i = 0; i < layer->selectedCount(); ++i) layer->selected(i)->applyTransform(t);
}

// Baseline: the nudge alone.
void BM_NudgePage(benchmark::State& state)
{
    auto layer = pageOfSelectedMarkers(state.range(0));
    for (auto _ : state) nudge(layer.get());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NudgePageWithUndo(benchmark::State& state)
{
    auto layer = pageOfSelectedMarkers(state.range(0));
    kv::layout::PageUndoRecord record;
    IGraphicsLayer* page = layer.get();
    for (auto _ : state) {
        // The state must be captured before the nudge, because Record is given it together with
        // the page as it stands afterwards. Both calls are inside the timed loop, so the time over
        // the baseline is the cost of keeping the step.
        auto before = record.Capture(page);
        nudge(layer.get());
        benchmark::DoNotOptimize(record.Record(page, std::move(before)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UndoRedoPageNudge(benchmark::State& state)
{
    auto layer = pageOfSelectedMarkers(state.range(0));
    kv::layout::PageUndoRecord record;
    IGraphicsLayer* page = layer.get();
    auto before = record.Capture(page);
    nudge(layer.get());
    record.Record(page, std::move(before));
    // The one step was recorded before timing began. Undo and redo run as a pair, so the next pass
    // again has a step to undo.
    for (auto _ : state) {
        record.Undo(page);
        record.Redo(page);
    }
    // A pair counts each marker once, so the rate is for an undo and a redo together.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_NudgePage)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NudgePageWithUndo)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoPageNudge)->Arg(20000)->Unit(benchmark::kMillisecond);
