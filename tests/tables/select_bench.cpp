// Selecting 100,000 of 1,000,000 features from the map (a box of the map
// selects them on the layer) with the layer's table window showing only the
// selected records: the selection, the window's reload on the selection
// event, its status text and the first page drawn. Beside it the same work in
// a plain OGR loop: the keys of the features in the box read with a spatial
// filter, then the attributes of one page of them.
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <QApplication>
#include <algorithm>
#include <vector>

#include "engine/carto/FeatureLayer.h"
#include "tables/CDlgTable.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "tests/support/LargeTables.h"

using kv::com::ComPtr;

namespace {

constexpr int kRows = 1000000;
constexpr int kSelected = 100000;
constexpr int kPageRows = 30;

struct Box {
    double minx, miny, maxx, maxy;
};

// The box from the far west to the x of the 100,000th point from the west.
Box selectionBox(const std::string& path)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = ds->GetLayer(0);
    std::vector<double> xs;
    xs.reserve(kRows);
    layer->SetIgnoredFields(std::vector<const char*>{"OGR_STYLE", nullptr}.data());
    for (auto& f : *layer)
        if (const OGRGeometry* g = f->GetGeometryRef()) xs.push_back(g->toPoint()->getX());
    std::nth_element(xs.begin(), xs.begin() + (kSelected - 1), xs.end());
    return {-180.0, -90.0, xs[kSelected - 1], 90.0};
}

struct Data {
    std::string path;
    Box box;
};

const Data& data()
{
    static const Data d = [] {
        Data out;
        out.path = kv::test::largeCountriesTable(kRows);
        out.box = selectionBox(out.path);
        return out;
    }();
    return d;
}

ComPtr<IFeatureFilter> boxFilter(const Box& b)
{
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->setSpatialRelation(kRelationEnvelopeIntersects);
    filter->setGeometry(kv::engine::makeEnvelope(b.minx, b.miny, b.maxx, b.maxy).get());
    return filter.query<IFeatureFilter>();
}

void BM_SelectFromMapLayerOnly(benchmark::State& state)
{
    const Data& d = data();
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(d.path);
    auto selection = layer.query<IFeatureSelection>();
    ComPtr<IFeatureFilter> filter = boxFilter(d.box);
    for (auto _ : state) {
        selection->select(filter.get(), kSelectReplace);
        benchmark::DoNotOptimize(selection->count());
        state.PauseTiming();
        selection->clear();
        state.ResumeTiming();
    }
    state.counters["selected"] = selection->count();
}
BENCHMARK(BM_SelectFromMapLayerOnly)->Unit(benchmark::kMillisecond);

// The layer's table window shows "Selected" (hidden selection, no rows); the
// selection on the map reloads it with the 100,000 rows, and it draws its
// first page.
void BM_SelectFromMapTableShowsSelected(benchmark::State& state)
{
    const Data& d = data();
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(d.path);
    auto selection = layer.query<IFeatureSelection>();
    ComPtr<IFeatureFilter> filter = boxFilter(d.box);
    CDlgTable window;
    window.SetLayer(layer.query<IFeatureLayer>().get(), 0);
    window.resize(700, 400);
    window.show();
    window.SetShowMode(1);
    QApplication::processEvents();
    int shown = 0;
    for (auto _ : state) {
        selection->select(filter.get(), kSelectReplace);
        window.grab();
        shown = window.recordsShown();
        state.PauseTiming();
        selection->clear();
        state.ResumeTiming();
    }
    state.counters["selected"] = shown;
}
BENCHMARK(BM_SelectFromMapTableShowsSelected)->Unit(benchmark::kMillisecond);

void BM_PlainOgrKeysInBoxAndOnePage(benchmark::State& state)
{
    const Data& d = data();
    GDALDatasetUniquePtr ds(GDALDataset::Open(d.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    OGRLayer* layer = ds->GetLayer(0);
    // The keys and the shapes the box is tested on, no attributes.
    std::vector<const char*> attributes;
    for (int i = 0; i < layer->GetLayerDefn()->GetFieldCount(); ++i)
        attributes.push_back(layer->GetLayerDefn()->GetFieldDefn(i)->GetNameRef());
    attributes.push_back(nullptr);
    size_t count = 0;
    for (auto _ : state) {
        std::vector<int32_t> keys;
        layer->SetIgnoredFields(attributes.data());
        layer->SetAttributeFilter(nullptr);
        layer->SetSpatialFilterRect(d.box.minx, d.box.miny, d.box.maxx, d.box.maxy);
        layer->ResetReading();
        for (auto& f : *layer) keys.push_back(static_cast<int32_t>(f->GetFID()));
        layer->SetSpatialFilter(nullptr);
        layer->SetIgnoredFields(nullptr);
        std::string where = "fid IN (";
        for (int i = 0; i < kPageRows && i < int(keys.size()); ++i) where += (i ? "," : "") + std::to_string(keys[size_t(i)]);
        where += ")";
        layer->SetAttributeFilter(where.c_str());
        layer->ResetReading();
        for (auto& f : *layer) benchmark::DoNotOptimize(f->GetFieldAsString(0));
        count = keys.size();
    }
    layer->SetAttributeFilter(nullptr);
    state.counters["selected"] = double(count);
}
BENCHMARK(BM_PlainOgrKeysInBoxAndOnePage)->Unit(benchmark::kMillisecond);

}  // namespace
