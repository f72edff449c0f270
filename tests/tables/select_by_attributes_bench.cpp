// Select By Attributes over 1,000,000 rows with a simple numeric clause, as
// the window's Query runs it (the clause parsed into a filter, the layer's
// selection replaced, the count shown), beside the same selection made with
// OGR's own attribute filter on the same file: the keys of the rows that pass,
// no attributes or shapes read, sorted into a selection.
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "platform/framework/ControlId.h"
#include "tables/CDlgSelByAtt.h"
#include "tests/support/LargeTables.h"

using kv::com::ComPtr;

namespace {

constexpr int kRows = 1000000;
constexpr const char* kClause = "[pop] > 50000000";
constexpr const char* kOgrFilter = "pop > 50000000";

const std::string& path()
{
    static const std::string p = kv::test::largeCountriesTable(kRows);
    return p;
}

void BM_SelectByAttributesQuery(benchmark::State& state)
{
    auto map = kv::com::make<kv::engine::Map>();
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(path());
    map.query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
    CDlgSelByAtt dialog(map.query<IMap>().get(), nullptr);
    dialog.Create();
    kv::framework::findControlAs<QPlainTextEdit>(&dialog, 1013)->setPlainText(QString::fromLatin1(kClause));
    auto* query = kv::framework::findControlAs<QPushButton>(&dialog, 8910);
    auto selection = layer.query<IFeatureSelection>();
    for (auto _ : state) {
        query->click();
        benchmark::DoNotOptimize(selection->count());
        state.PauseTiming();
        selection->clear();
        state.ResumeTiming();
    }
    query->click();
    state.counters["selected"] = selection->count();
    state.SetLabel(kv::framework::findControlAs<QLabel>(&dialog, 1172)->text().toStdString());
}
BENCHMARK(BM_SelectByAttributesQuery)->Unit(benchmark::kMillisecond);

void BM_OgrAttributeFilterKeys(benchmark::State& state)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(path().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = ds->GetLayer(0);
    std::vector<const char*> ignored;
    for (int i = 0; i < layer->GetLayerDefn()->GetFieldCount(); ++i)
        ignored.push_back(layer->GetLayerDefn()->GetFieldDefn(i)->GetNameRef());
    ignored.push_back("OGR_GEOMETRY");
    ignored.push_back(nullptr);
    size_t selected = 0;
    for (auto _ : state) {
        std::vector<int32_t> keys;
        layer->SetIgnoredFields(ignored.data());
        layer->SetAttributeFilter(kOgrFilter);
        layer->ResetReading();
        for (auto& f : *layer) keys.push_back(static_cast<int32_t>(f->GetFID()));
        std::sort(keys.begin(), keys.end());
        selected = keys.size();
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["selected"] = double(selected);
}
BENCHMARK(BM_OgrAttributeFilterKeys)->Unit(benchmark::kMillisecond);

}  // namespace
