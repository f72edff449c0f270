// Undoing edits with the table window of a 1,000,000-row GeoPackage layer
// open: each undo step followed by the window as Edit > Undo has it follow
// (the rows the step touched), beside the engine's own undo of the same
// steps, and beside the window reading its rows again after each step.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "engine/carto/FeatureLayer.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/SpatialFilter.h"
#include "tables/CDlgTable.h"
#include "tests/support/LargeTables.h"

using kv::com::ComPtr;

namespace {

constexpr int kRows = 1000000;

ComPtr<IFeatureLayer> editedLayer()
{
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(kv::test::largeCountriesTable(kRows));
    bool started = false;
    layer.query<IEditOperation>()->startEditing(started);
    return started ? ComPtr<IFeatureLayer>(static_cast<IFeatureLayer*>(layer.get())) : ComPtr<IFeatureLayer>();
}

// Steps of one changed value each, on features spread over the table.
void makeEdits(IFeatureLayer* layer, int steps)
{
    auto op = kv::com::query<IEditOperation>(layer);
    ComPtr<IFeatureClass> fc = layer->featureClass();
    const int32_t copyField = fc->fields()->find("copy");
    for (int i = 0; i < steps; ++i) {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        filter->addId(1 + int32_t((int64_t(i) * 7919) % kRows));
        op->startOperation();
        if (ComPtr<IFeature> f = fc->search(filter.get())->next()) {
            f->setValue(copyField, int64_t(-i));
            f->store();
        }
        op->stopOperation();
    }
}

// How the window follows each undo step: 0 not at all (the engine alone),
// 1 the rows the step touched, then the whole window painted; 2 every row
// read again, then painted; 3 the rows the step touched, then one turn of
// the event loop, which paints what the step changed in view (as after an
// Edit > Undo in the program).
void undoSteps(benchmark::State& state, int follow)
{
    const int steps = int(state.range(0));
    ComPtr<IFeatureLayer> layer = editedLayer();
    if (!layer) {
        state.SkipWithError("the table cannot be edited");
        return;
    }
    auto op = layer.query<IEditOperation>();
    CDlgTable window;
    window.resize(800, 700);
    window.SetLayer(layer.get(), 0);
    window.show();
    window.grab();
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        makeEdits(layer.get(), steps);
        window.ReloadTableGrid(false);
        window.EnsureAllRows();
        window.grab();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i) {
            op->undo(1);
            if (follow == 1 || follow == 3) window.RefreshEditedRows();
            else if (follow == 2) {
                window.ReloadTableGrid(false);
                window.EnsureAllRows();
            }
            if (follow == 3) QCoreApplication::processEvents();
            else if (follow)
                window.grab();
        }
        shown = shown && window.recordsShown() == kRows;
    }
    if (op->pendingEdits() != 0) state.SkipWithError("not every step was undone");
    if (!shown) state.SkipWithError("the window lost rows");
}

void BM_EngineUndo(benchmark::State& state) { undoSteps(state, 0); }
void BM_TableWindowUndo(benchmark::State& state) { undoSteps(state, 1); }
void BM_TableWindowReloadPerUndo(benchmark::State& state) { undoSteps(state, 2); }
void BM_TableWindowUndoEventLoop(benchmark::State& state) { undoSteps(state, 3); }

// One undo step (a cell edit taken back), and a hundred. Each round reads
// the million rows again first: the single step runs a fixed few rounds.
BENCHMARK(BM_EngineUndo)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableWindowUndo)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineUndo)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableWindowUndo)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableWindowUndoEventLoop)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TableWindowReloadPerUndo)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
