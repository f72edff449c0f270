// Select By Features of 50,000 polygons (a grid of irregular cells, a third
// with holes) against 1,000 query polygons (scattered blobs), intersects, as
// the window's Apply runs it (sources read and prepared once, the spatial index
// narrowing each target's candidates, one selection applied), beside the
// same work without an index on the same files: every target tested against
// every source, an envelope test before each GEOS predicate, stopping at the
// first source that meets it.
#include <benchmark/benchmark.h>
#include <ogrsf_frmts.h>

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "common/controls/CLayerComboBox.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/Map.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/ControlId.h"
#include "tables/CDlgSelByFtr.h"

using kv::com::ComPtr;

namespace {

// An irregular closed ring around (cx, cy).
OGRLinearRing* ring(double cx, double cy, double radius, int vertices, std::mt19937& rng, bool reverse)
{
    // Scaling by 0.75 to 1.0 only pulls vertices inward, so no point lies farther than radius from
    // the centre; the spacing in files() relies on that bound.
    std::uniform_real_distribution<double> wobble(0.75, 1.0);
    auto* r = new OGRLinearRing;
    for (int i = 0; i < vertices; ++i) {
        // Angles go once round in steady steps, so the ring cannot cross itself. With reverse the
        // winding flips, as a hole needs: of 24 vertices, i = 6 lies at a quarter turn forwards
        // and at three quarters (18/24) in reverse.
        const double a = 6.283185307179586 * (reverse ? vertices - i : i) / vertices;
        const double d = radius * (i == 0 ? 1.0 : wobble(rng));
        r->addPoint(cx + d * std::cos(a), cy + d * std::sin(a));
    }
    r->closeRings();
    return r;
}

bool writePolygons(const std::string& path, const char* name, int count,
                   const std::function<void(int, OGRPolygon&, std::mt19937&)>& make)
{
    kv::engine::ensureGdal();
    auto ds = kv::engine::createVectorDataset("GPKG", path, kv::engine::dataFormats());
    if (!ds) return false;
    OGRLayer* layer = ds->CreateLayer(name, nullptr, wkbPolygon, nullptr);
    // The fixed seed repeats the same shapes whenever the files are made again with the same
    // standard library.
    std::mt19937 rng(42);
    // One transaction around the whole loop spares a GeoPackage commit for each inserted feature.
    layer->StartTransaction();
    for (int i = 0; i < count; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        OGRPolygon p;
        make(i, p, rng);
        // SetGeometry stores a copy, so p may go out of scope at the end of the pass.
        f.SetGeometry(&p);
        if (layer->CreateFeature(&f) != OGRERR_NONE) return false;
    }
    layer->CommitTransaction();
    return true;
}

struct Files {
    std::string targets;  // 50,000 cells of 10 units in a 250 x 200 grid
    std::string sources;  // 1,000 blobs 5 to 25 units wide
};

// The static runs the lambda once per process, and files left in the temp folder are reused on
// existence alone. A change to the shapes below therefore needs a new folder name, or old data is
// measured.
const Files& files()
{
    static const Files f = [] {
        Files out;
        const QString folder = QDir::temp().filePath(QStringLiteral("kv-bench-select-by-features-1"));
        QDir().mkpath(folder);
        out.targets = (folder + QStringLiteral("/cells.gpkg")).toStdString();
        out.sources = (folder + QStringLiteral("/blobs.gpkg")).toStdString();
        if (!QFile::exists(QString::fromStdString(out.targets)) &&
            !writePolygons(out.targets, "cells", 50000, [](int i, OGRPolygon& p, std::mt19937& rng) {
                // Cell 251 gives row 1, col 1 and centre (15, 15). Radius 4.8 in a 10-unit cell
                // leaves at least 0.4 between neighbours, so targets do not touch.
                const int row = i / 250, col = i % 250;
                p.addRingDirectly(ring(col * 10 + 5, row * 10 + 5, 4.8, 24, rng, false));
                // The outer ring must be added first, since the first ring is the exterior. Its
                // vertices stay at least 3.6 (0.75 * 4.8) from the centre, so a hole of 1.4 fits
                // inside.
                if ((row + col) % 3 == 0) p.addRingDirectly(ring(col * 10 + 5, row * 10 + 5, 1.4, 12, rng, true));
            }))
            std::abort();
        if (!QFile::exists(QString::fromStdString(out.sources)) &&
            !writePolygons(out.sources, "blobs", 1000, [](int, OGRPolygon& p, std::mt19937& rng) {
                // Centres cover the grid's extent, 250 * 10 by 200 * 10; a blob can span up to 50
                // units and reach past the edge.
                std::uniform_real_distribution<double> px(0, 2500), py(0, 2000), radius(5, 25);
                const double x = px(rng), y = py(rng), r = radius(rng);
                p.addRingDirectly(ring(x, y, r, 32, rng, false));
            }))
            std::abort();
        return out;
    }();
    return f;
}

void BM_SelectByFeaturesApply(benchmark::State& state)
{
    auto map = kv::com::make<kv::engine::Map>();
    auto cells = kv::com::make<kv::engine::FeatureLayer>();
    cells->openData(files().targets);
    auto blobs = kv::com::make<kv::engine::FeatureLayer>();
    blobs->openData(files().sources);
    map.query<ILayerGroup>()->add(cells.query<IMapLayer>().get());
    map.query<ILayerGroup>()->add(blobs.query<IMapLayer>().get());
    CDlgSelByFtr dialog(map.query<IMap>().get(), nullptr);
    dialog.Create();
    auto* targets = kv::framework::findControlAs<QListWidget>(&dialog, 1011);
    // front() needs a match, so the target layer must be listed under exactly this text.
    targets->findItems(QStringLiteral("cells"), Qt::MatchExactly).front()->setCheckState(Qt::Checked);
    auto* source = dynamic_cast<CLayerComboBox*>(kv::framework::findControl(&dialog, 1274));
    source->setCurrentIndex(source->FindLayer(blobs.query<IMapLayer>().get()));
    auto* apply = kv::framework::findControlAs<QPushButton>(&dialog, 1);
    auto selection = cells.query<IFeatureSelection>();
    for (auto _ : state) {
        apply->click();
        benchmark::DoNotOptimize(selection->count());
        // Clearing is left out of the timing, and every timed click starts from an empty
        // selection.
        state.PauseTiming();
        selection->clear();
        state.ResumeTiming();
    }
    // The loop's last pass cleared the selection, so one more untimed click fills it for the
    // counter.
    apply->click();
    state.counters["selected"] = selection->count();
}
BENCHMARK(BM_SelectByFeaturesApply)->Unit(benchmark::kMillisecond);

void BM_EveryPairWithoutIndex(benchmark::State& state)
{
    size_t selected = 0;
    for (auto _ : state) {
        GDALDatasetUniquePtr sourceData(GDALDataset::Open(files().sources.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        std::vector<std::unique_ptr<OGRGeometry>> shapes;
        std::vector<OGREnvelope> boxes;
        for (auto& f : *sourceData->GetLayer(0)) {
            // StealGeometry passes ownership to the vector, so the shape outlives its feature.
            // boxes grows in step, and index s means the same source in both.
            shapes.emplace_back(f->StealGeometry());
            boxes.emplace_back();
            shapes.back()->getEnvelope(&boxes.back());
        }
        GDALDatasetUniquePtr targetData(GDALDataset::Open(files().targets.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        std::vector<int32_t> keys;
        OGREnvelope box;
        for (auto& f : *targetData->GetLayer(0)) {
            const OGRGeometry* g = f->GetGeometryRef();
            g->getEnvelope(&box);
            for (size_t s = 0; s < shapes.size(); ++s) {
                // Disjoint envelopes rule out an intersection cheaply, which matters with up to
                // 50,000 * 1,000 = 50 million pairs.
                if (!box.Intersects(boxes[s])) continue;
                if (g->Intersects(shapes[s].get())) {
                    keys.push_back(static_cast<int32_t>(f->GetFID()));
                    // Stopping here keeps a target that meets several blobs from being counted
                    // more than once.
                    break;
                }
            }
        }
        selected = keys.size();
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["selected"] = double(selected);
}
BENCHMARK(BM_EveryPairWithoutIndex)->Unit(benchmark::kMillisecond);

}  // namespace
