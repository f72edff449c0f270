// Statistics of one numeric field over 106,000 selected features of a
// 1,000,000-row GeoPackage layer, as a table window's Statistics computes
// them, beside the same reading in plain OGR: the field alone, without the
// shapes, for the selected ids in batches of an id filter.
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <QApplication>
#include <string>
#include <vector>

#include "engine/carto/FeatureLayer.h"
#include "engine/data/SpatialFilter.h"
#include "tables/CDlgSelStats.h"
#include "tests/support/LargeTables.h"

using kv::com::ComPtr;

namespace {

constexpr int kRows = 1000000;
constexpr int kEvery = 9;  // 111,112 of the rows: the scale of the selections measured

const std::string& tablePath()
{
    static const std::string path = kv::test::largeCountriesTable(kRows);
    return path;
}

std::vector<int64_t> selectedIds()
{
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= kRows; id += kEvery) ids.push_back(id);
    return ids;
}

void BM_OgrFieldOfSelectedIds(benchmark::State& state)
{
    GDALDatasetUniquePtr ds;
    OGRLayer* layer = kv::test::openWithOgrAlone(tablePath(), ds);
    if (!layer) return state.SkipWithError("the table does not open");
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    const int field = defn->GetFieldIndex("pop");
    std::vector<const char*> ignored;
    for (int i = 0; i < defn->GetFieldCount(); ++i)
        if (i != field) ignored.push_back(defn->GetFieldDefn(i)->GetNameRef());
    ignored.push_back("OGR_GEOMETRY");
    ignored.push_back(nullptr);
    const std::vector<int64_t> ids = selectedIds();
    const std::string fid = layer->GetFIDColumn();
    int64_t count = 0;
    for (auto _ : state) {
        layer->SetIgnoredFields(ignored.data());
        double sum = 0;
        count = 0;
        for (size_t at = 0; at < ids.size(); at += 1000) {
            std::string where = "\"" + fid + "\" IN (";
            for (size_t i = at; i < std::min(ids.size(), at + 1000); ++i)
                where += (i > at ? "," : "") + std::to_string(ids[i]);
            where += ")";
            layer->SetAttributeFilter(where.c_str());
            layer->ResetReading();
            while (OGRFeature* f = layer->GetNextFeature()) {
                if (f->IsFieldSetAndNotNull(field)) {
                    sum += f->GetFieldAsDouble(field);
                    ++count;
                }
                OGRFeature::DestroyFeature(f);
            }
        }
        layer->SetAttributeFilter(nullptr);
        layer->SetIgnoredFields(nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["values"] = double(count);
}
BENCHMARK(BM_OgrFieldOfSelectedIds)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: every field and the shape, one direct access per id (a
// query and a read transaction each), as a cursor over an id set read before.
void BM_OgrEveryFieldByIdOneByOne(benchmark::State& state)
{
    GDALDatasetUniquePtr ds;
    OGRLayer* layer = kv::test::openWithOgrAlone(tablePath(), ds);
    if (!layer) return state.SkipWithError("the table does not open");
    const int field = layer->GetLayerDefn()->GetFieldIndex("pop");
    const std::vector<int64_t> ids = selectedIds();
    for (auto _ : state) {
        double sum = 0;
        for (int64_t id : ids)
            if (OGRFeature* f = layer->GetFeature(id)) {
                if (f->IsFieldSetAndNotNull(field)) sum += f->GetFieldAsDouble(field);
                OGRFeature::DestroyFeature(f);
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OgrEveryFieldByIdOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectionStatisticsDialog(benchmark::State& state)
{
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(tablePath());
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int64_t id : selectedIds()) filter->addId(int32_t(id));
    layer.query<IFeatureSelection>()->select(filter.get(), kSelectReplace);
    const int32_t field = layer->featureClass()->fields()->find("pop");
    QString counted;
    for (auto _ : state) {
        CDlgSelStats dialog(static_cast<IFeatureLayer*>(layer.get()), field, nullptr);
        dialog.Refresh();
        counted = dialog.resultText(0);
    }
    if (counted.isEmpty() || counted == QStringLiteral("0")) state.SkipWithError("nothing was counted");
}
BENCHMARK(BM_SelectionStatisticsDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
