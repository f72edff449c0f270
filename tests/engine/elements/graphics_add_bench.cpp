// Adding 20,000 markers to a graphics layer, each selected as it comes (as
// Convert To Graphics does, in one batch), beside making the same markers and
// keeping them in a plain list. Adding should cost about as much as making.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/elements/ElementBatch.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/PointElements.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

std::vector<ComPtr<IMapElement>> makeMarkers(int64_t n)
{
    std::vector<ComPtr<IMapElement>> made;
    made.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        auto marker = kv::com::make<MarkerElement>();
        marker->setPosition(static_cast<double>(i % 200), static_cast<double>(i / 200));
        made.emplace_back(static_cast<IMapElement*>(marker.get()));
    }
    return made;
}

// Baseline: the markers made and kept, no layer.
void BM_MakeMarkers(benchmark::State& state)
{
    for (auto _ : state) {
        auto made = makeMarkers(state.range(0));
        benchmark::DoNotOptimize(made.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The elements added to a new layer, each selected as it comes, in one batch.
ComPtr<GraphicsLayer> layerOfSelected(const std::vector<ComPtr<IMapElement>>& made)
{
    auto layer = kv::com::make<GraphicsLayer>();
    const ElementBatch batch(static_cast<IGraphicsLayer*>(layer.get()));
    for (auto& e : made) {
        layer->add(e.get());
        layer->select(e.get());
    }
    return layer;
}

void BM_MakeAndAddToLayer(benchmark::State& state)
{
    for (auto _ : state) {
        auto layer = layerOfSelected(makeMarkers(state.range(0)));
        benchmark::DoNotOptimize(layer->count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Undo of such a step puts the whole order and selection back.
void BM_PutBackOrderAndSelection(benchmark::State& state)
{
    auto made = makeMarkers(state.range(0));
    auto layer = kv::com::make<GraphicsLayer>();
    for (auto _ : state) {
        const ElementBatch batch(static_cast<IGraphicsLayer*>(layer.get()));
        layer->removeAll();
        for (auto& e : made) layer->add(e.get());
        for (auto& e : made) layer->select(e.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The copy a background drawing takes of the layer: beside making as many
// markers (BM_MakeMarkers), the least any copy of new objects costs.
void BM_DrawCopyOfLayer(benchmark::State& state)
{
    registerElementTestClasses();
    auto layer = layerOfSelected(makeMarkers(state.range(0)));
    for (auto _ : state) {
        auto copy = layer->drawCopy(nullptr);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_MakeMarkers)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeAndAddToLayer)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutBackOrderAndSelection)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawCopyOfLayer)->Arg(20000)->Unit(benchmark::kMillisecond);
