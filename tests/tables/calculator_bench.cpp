// The field calculator over 1,000,000 features of a layer that is being
// edited: "[pop] / [area_km2]" (null where either is null) computed for every
// feature and written into "gdpPercap" as one operation of the layer's edit
// session, which undo takes back whole (not timed). Beside it the same work
// in plain OGR on the same file: every feature read, the same expression
// evaluated by the same evaluator, the field set and the feature written
// back inside a transaction, rolled back after the run (not timed).
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <filesystem>

#include "engine/carto/FeatureLayer.h"
#include "engine/expressions/ExpressionEvaluator.h"
#include "engine/data/IEditOperation.h"
#include "tables/FieldCalculation.h"
#include "tests/support/LargeTables.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;

namespace {

constexpr int kRows = 1000000;
const char* const kExpression = "[pop] / [area_km2]";

// A copy of the large table that the runs may edit.
const std::string& dataCopy()
{
    static const std::string path = [] {
        const std::string copy = kv::test::scratchDir() + "/calculator-countries.gpkg";
        std::filesystem::copy_file(kv::test::largeCountriesTable(kRows), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return copy;
    }();
    return path;
}

void BM_CalculateFieldInEditSession(benchmark::State& state)
{
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(dataCopy());
    auto op = layer.query<IEditOperation>();
    bool started = false;
    op->startEditing(started);
    if (!started) {
        state.SkipWithError("the copy cannot be edited");
        return;
    }
    const kv::tables::FieldCalculation run{kExpression, "gdpPercap", {}};
    int64_t written = 0;
    for (auto _ : state) {
        const kv::tables::FieldCalculationOutcome out =
            kv::tables::CalculateLayerField(layer.query<IFeatureLayer>().get(), nullptr, run);
        written = out.written;
        state.PauseTiming();
        op->undo(1);
        state.ResumeTiming();
    }
    op->stopEditing();
    state.counters["written"] = double(written);
}
BENCHMARK(BM_CalculateFieldInEditSession)->Unit(benchmark::kMillisecond);

void BM_PlainOgrCalculateInTransaction(benchmark::State& state)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(dataCopy().c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
    OGRLayer* layer = ds->GetLayer(0);
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    const int pop = defn->GetFieldIndex("pop"), area = defn->GetFieldIndex("area_km2");
    const int target = defn->GetFieldIndex("gdpPercap");
    auto evaluator = kv::com::make<kv::engine::ExpressionEvaluator>();
    evaluator->setExpression(kExpression);
    int64_t written = 0;
    kv::engine::FieldValue result;
    auto value = [](OGRFeature& f, int i) -> kv::engine::FieldValue {
        if (!f.IsFieldSetAndNotNull(i)) return std::monostate{};
        return f.GetFieldAsDouble(i);
    };
    for (auto _ : state) {
        written = 0;
        ds->StartTransaction();
        layer->ResetReading();
        for (auto& f : *layer) {
            evaluator->setVariableAt(0, value(*f, pop));
            evaluator->setVariableAt(1, value(*f, area));
            if (evaluator->evaluate(result) != S_OK) continue;
            if (const double* d = std::get_if<double>(&result)) f->SetField(target, *d);
            else
                f->SetFieldNull(target);
            if (layer->SetFeature(f.get()) == OGRERR_NONE) ++written;
        }
        state.PauseTiming();
        ds->RollbackTransaction();
        state.ResumeTiming();
    }
    state.counters["written"] = double(written);
}
BENCHMARK(BM_PlainOgrCalculateInTransaction)->Unit(benchmark::kMillisecond);

}  // namespace
