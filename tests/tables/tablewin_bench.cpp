// Opening a feature layer's table window on a 1,000,000-row GeoPackage made
// from the sample countries, to its first drawn page and to every key read,
// and scrolling it to rows far apart. The baselines do the same reading with
// OGR alone: every key with no other field, then the first page's records by
// key with each value as text; and the first page's records alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <ogrsf_frmts.h>

#include <numeric>

#include "engine/carto/FeatureLayer.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tables/CDlgTable.h"
#include "tables/TableSorting.h"
#include "tests/support/EventLoopGap.h"
#include "tests/support/LargeTables.h"

using kv::com::ComPtr;

namespace {

constexpr int kRows = 1000000;
// The rows a window of the benchmark's size shows at once, with the three
// before and after that its cache reads.
constexpr int kPageRows = 30;

const std::string& tablePath()
{
    static const std::string path = [] {
        kv::engine::ensureGdal();
        return kv::test::largeCountriesTable(kRows);
    }();
    return path;
}

ComPtr<IFeatureLayer> openLayer()
{
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(tablePath());
    return ComPtr<IFeatureLayer>(static_cast<IFeatureLayer*>(layer.get()));
}

// Shows a window of the benchmark's size on the layer, its first page drawn.
void showOn(CDlgTable& window, IFeatureLayer* layer)
{
    window.resize(800, 700);
    window.SetLayer(layer, 0);
    window.show();
    window.grab();
}

// A shown window of the benchmark's size with every key in.
struct ReadTable {
    ComPtr<IFeatureLayer> layer = openLayer();
    CDlgTable window;
    ReadTable()
    {
        showOn(window, layer.get());
        window.EnsureAllRows();
    }
};

// Serves the window's events until every key is in; the longest the event
// loop went unserved meanwhile (the longest a click or a repaint waited).
double longestGapWhileReading(CDlgTable& window)
{
    kv::test::EventLoopGap gap;
    while (window.readingRows()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return gap.longestMs();
}

void BM_OgrKeysThenFirstPage(benchmark::State& state)
{
    GDALDatasetUniquePtr ds;
    OGRLayer* layer = kv::test::openWithOgrAlone(tablePath(), ds);
    if (!layer) return state.SkipWithError("the table does not open");
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    std::vector<const char*> ignored;
    for (int i = 0; i < defn->GetFieldCount(); ++i) ignored.push_back(defn->GetFieldDefn(i)->GetNameRef());
    ignored.push_back("OGR_GEOMETRY");
    ignored.push_back(nullptr);
    size_t rows = 0;
    for (auto _ : state) {
        layer->SetIgnoredFields(ignored.data());
        layer->ResetReading();
        std::vector<int32_t> keys;
        while (OGRFeature* f = layer->GetNextFeature()) {
            keys.push_back(int32_t(f->GetFID()));
            OGRFeature::DestroyFeature(f);
        }
        layer->SetIgnoredFields(nullptr);
        std::vector<std::string> texts;
        for (int r = 0; r < kPageRows && r < int(keys.size()); ++r) {
            OGRFeature* f = layer->GetFeature(keys[size_t(r)]);
            if (!f) continue;
            for (int i = 0; i < defn->GetFieldCount(); ++i) texts.emplace_back(f->GetFieldAsString(i));
            OGRFeature::DestroyFeature(f);
        }
        benchmark::DoNotOptimize(texts.data());
        rows = keys.size();
    }
    if (rows != size_t(kRows)) state.SkipWithError("not every key was read");
}
BENCHMARK(BM_OgrKeysThenFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a first page needs at the least: the first rows' records, every
// value as text, read in order from the start.
void BM_OgrFirstPage(benchmark::State& state)
{
    GDALDatasetUniquePtr ds;
    OGRLayer* layer = kv::test::openWithOgrAlone(tablePath(), ds);
    if (!layer) return state.SkipWithError("the table does not open");
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    size_t rows = 0;
    for (auto _ : state) {
        layer->ResetReading();
        std::vector<std::string> texts;
        rows = 0;
        while (rows < size_t(kPageRows)) {
            OGRFeature* f = layer->GetNextFeature();
            if (!f) break;
            for (int i = 0; i < defn->GetFieldCount(); ++i) texts.emplace_back(f->GetFieldAsString(i));
            OGRFeature::DestroyFeature(f);
            ++rows;
        }
        benchmark::DoNotOptimize(texts.data());
    }
    if (rows != size_t(kPageRows)) state.SkipWithError("the first page was not read");
}
BENCHMARK(BM_OgrFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// To the first page drawn (everyKey false: the rest of the keys are read on
// a worker meanwhile), or until every key is in as well; longest_gap_ms is
// the longest the window's event loop went unserved while the keys came in.
void openTableWindow(benchmark::State& state, bool everyKey)
{
    ComPtr<IFeatureLayer> layer = openLayer();
    size_t bytes = 0;
    int rows = 0;
    bool drawn = false;
    double longestGap = 0;
    for (auto _ : state) {
        CDlgTable window;
        showOn(window, layer.get());
        drawn = window.pageCache().holdsRow(1) && !window.grid()->GetCellText(1, 1).isEmpty();
        if (!everyKey) state.PauseTiming();
        longestGap = std::max(longestGap, longestGapWhileReading(window));
        if (everyKey) state.PauseTiming();
        rows = window.recordsShown();
        bytes = window.keyIndexBytes();
        window.hide();
        state.ResumeTiming();
    }
    if (!drawn || rows != kRows) state.SkipWithError("the first page was not drawn");
    state.counters["key_index_bytes_per_row"] = double(bytes) / double(std::max(1, rows));
    state.counters["longest_gap_ms"] = longestGap;
    if (bytes > size_t(16) * size_t(std::max(1, rows))) state.SkipWithError("the key index costs more than 16 bytes a row");
}
void BM_OpenTableWindow(benchmark::State& state) { openTableWindow(state, false); }
BENCHMARK(BM_OpenTableWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_OpenTableWindowEveryKey(benchmark::State& state) { openTableWindow(state, true); }
BENCHMARK(BM_OpenTableWindowEveryKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reload of an open window (the Show choice back to All, a refresh after
// edits) to its first page drawn, the rest of the keys read on a worker,
// beside the same reload until every key is in; longest_gap_ms as above.
void reloadTableWindow(benchmark::State& state, bool everyKey)
{
    ReadTable table;
    CDlgTable& window = table.window;
    int rows = 0;
    bool drawn = true;
    double longestGap = 0;
    for (auto _ : state) {
        window.ReloadTableGrid(false);
        window.grab();
        drawn = drawn && window.pageCache().holdsRow(1) && !window.grid()->GetCellText(1, 1).isEmpty();
        if (!everyKey) state.PauseTiming();
        longestGap = std::max(longestGap, longestGapWhileReading(window));
        rows = window.recordsShown();
        if (!everyKey) state.ResumeTiming();
    }
    if (!drawn || rows != kRows) state.SkipWithError("the reload lost its first page or rows");
    state.counters["longest_gap_ms"] = longestGap;
}
void BM_ReloadTableWindow(benchmark::State& state) { reloadTableWindow(state, false); }
BENCHMARK(BM_ReloadTableWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ReloadTableWindowEveryKey(benchmark::State& state) { reloadTableWindow(state, true); }
BENCHMARK(BM_ReloadTableWindowEveryKey)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sort Descending asked for as the window opens, its keys still being read:
// from the request to the rows shown in their order, beside the same sort of
// a window whose keys were all in; longest_gap_ms is the longest the
// window's event loop went unserved meanwhile (the request included).
void sortTableWindow(benchmark::State& state, bool whileReading)
{
    ComPtr<IFeatureLayer> layer = openLayer();
    bool sorted = true;
    double longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDlgTable window;
        showOn(window, layer.get());
        if (!whileReading) window.EnsureAllRows();
        CKvgrid* grid = window.grid();
        int column = -1;
        for (int c = 1; c < grid->GetColumnCount(); ++c)
            if (grid->GetCellText(0, c) == QStringLiteral("copy")) column = c;
        state.ResumeTiming();
        {
            kv::test::EventLoopGap gap;
            grid->SortByColumn(column, false);
            while (grid->GetSortColumn() != column && (window.readingRows() || RunningTableSort(window)))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            longestGap = std::max(longestGap, gap.longestMs());
        }
        window.grab();
        state.PauseTiming();
        sorted = sorted && column > 0 && grid->GetSortColumn() == column && grid->rowKeys().size() == size_t(kRows);
        window.hide();
        state.ResumeTiming();
    }
    if (!sorted) state.SkipWithError("the rows were not sorted");
    state.counters["longest_gap_ms"] = longestGap;
}
void BM_SortTableWindowWhileReading(benchmark::State& state) { sortTableWindow(state, true); }
BENCHMARK(BM_SortTableWindowWhileReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_SortTableWindowAllRead(benchmark::State& state) { sortTableWindow(state, false); }
BENCHMARK(BM_SortTableWindowAllRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ScrollTableWindow(benchmark::State& state)
{
    ReadTable table;
    CDlgTable& window = table.window;
    // Rows far apart, so that every step leaves the cached page.
    uint32_t seed = 12345;
    bool drawn = true;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const int row = 1 + int(seed % uint32_t(kRows));
        window.grid()->ScrollToCell(row, 1);
        window.grab();
        drawn = drawn && window.pageCache().holdsRow(row);
    }
    if (!drawn) state.SkipWithError("a row scrolled to was not drawn");
}
BENCHMARK(BM_ScrollTableWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The grid of a shown window taking 1,000,000 keys in the batches a
// reading hands over, with the event loop served after each as while a
// window reads its keys: longest_append_ms is the longest a batch held the
// interface thread (its rows laid out in both views), longest_gap_ms the
// longest the event loop went unserved (the repaints included).
void BM_GridTakesAMillionKeys(benchmark::State& state)
{
    constexpr int32_t kBatch = 65536;
    double longestAppend = 0, longestGap = 0;
    bool whole = true;
    for (auto _ : state) {
        CKvgrid grid;
        grid.SetColumnCount(8);
        grid.resize(800, 700);
        grid.show();
        grid.grab();
        kv::test::EventLoopGap gap;
        for (int32_t first = 1; first <= kRows; first += kBatch) {
            std::vector<int32_t> keys(size_t(std::min(kBatch, kRows - first + 1)));
            std::iota(keys.begin(), keys.end(), first);
            QElapsedTimer clock;
            clock.start();
            grid.AppendRowKeys(keys);
            longestAppend = std::max(longestAppend, double(clock.nsecsElapsed()) / 1e6);
            QCoreApplication::processEvents();
        }
        longestGap = std::max(longestGap, gap.longestMs());
        grid.ScrollToCell(kRows, 1);
        grid.grab();
        int firstShown = 0, lastShown = 0;
        grid.VisibleRows(firstShown, lastShown);
        whole = whole && grid.GetRowCount() == kRows + 1 && lastShown == kRows;
    }
    if (!whole) state.SkipWithError("the grid did not show its last row");
    state.counters["longest_append_ms"] = longestAppend;
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_GridTakesAMillionKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// The idle floor of the gap measure: a shown window whose keys are all in,
// its event loop served for as long as a reading of the keys takes; what
// the machine's load alone costs the interface thread.
void BM_TableWindowIdle(benchmark::State& state)
{
    ReadTable table;
    CDlgTable& window = table.window;
    double longestGap = 0;
    for (auto _ : state) {
        kv::test::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 700) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longestGap = std::max(longestGap, gap.longestMs());
    }
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_TableWindowIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
