// Sorting a table window's rows on a numeric and on a text column of a
// 1,000,000-row GeoPackage made from the sample countries. The baseline reads
// the same values the same way (one cursor with only that field) and sorts
// them with std::stable_sort.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "engine/formats/DataFormats.h"
#include "engine/data/FilterRestriction.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "tables/SortComparison.h"
#include "tables/SortKeyReader.h"
#include "tables/TableSortJob.h"
#include "tests/support/LargeTables.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;

namespace {

constexpr int kRows = 1000000;

// The sample's countries repeated to 1,000,000 rows (shared with the other table benchmarks).
struct Fixture {
    std::string path;
    int popField = -1, nameField = -1;

    Fixture() : path(kv::test::largeCountriesTable(kRows))
    {
        kv::engine::ensureGdal();
        auto fc = kv::engine::openFeatureClass(path);
        popField = fc->fields()->find("pop");
        nameField = fc->fields()->find("name_long");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// What a table window does for Sort Ascending: read the column's keys, sort,
// give the row keys in their new order.
void windowSort(benchmark::State& state, int32_t kind, int field)
{
    auto fc = kv::engine::openFeatureClass(fixture().path);
    size_t n = 0;
    for (auto _ : state) {
        auto reader = SortKeyReader::overFeatures(fc, nullptr, {}, {{kind, field}});
        while (reader.readSome(1 << 16)) {
        }
        auto order = SortRowOrder(reader.columns(), reader.rowsRead(), true);
        std::vector<int32_t> keys(order.size());
        for (size_t i = 0; i < order.size(); ++i) keys[i] = reader.rowKeys()[order[i]];
        benchmark::DoNotOptimize(keys.data());
        n = keys.size();
    }
    if (n != size_t(kRows)) state.SkipWithError("not every row was sorted");
}

// The same sort run as the window runs it: a job that reads apart and sorts on its worker.
void jobSort(benchmark::State& state, int32_t kind, int field)
{
    auto fc = kv::engine::openFeatureClass(fixture().path);
    for (auto _ : state) {
        TableSortJob job(SortKeyReader::overFeatures(fc, nullptr, {}, {{kind, field}}), true, true);
        job.start();
        job.wait();
        if (job.sortedKeys().size() != size_t(kRows)) state.SkipWithError("not every row was sorted");
    }
}

// The same values read the same way (one cursor with only the field), then
// std::stable_sort of (value, key) pairs.
template <class Value, class Read>
void baselineSort(benchmark::State& state, int field, Read read)
{
    auto fc = kv::engine::openFeatureClass(fixture().path);
    const std::string name = fc->fields()->field(field)->name();
    size_t n = 0;
    for (auto _ : state) {
        auto cursor = fc->search(kv::engine::restrictFilter(nullptr, {}, name).get());
        std::vector<std::pair<Value, int32_t>> rows;
        rows.reserve(kRows);
        while (auto f = cursor->next()) rows.emplace_back(read(f->value(field)), f->oid());
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(rows.data());
        n = rows.size();
    }
    if (n != size_t(kRows)) state.SkipWithError("not every row was sorted");
}

void BM_SortNumeric(benchmark::State& s) { windowSort(s, kSortKeyReal, fixture().popField); }
void BM_SortText(benchmark::State& s) { windowSort(s, kSortKeyText, fixture().nameField); }
void BM_SortJobNumeric(benchmark::State& s) { jobSort(s, kSortKeyReal, fixture().popField); }
void BM_SortJobText(benchmark::State& s) { jobSort(s, kSortKeyText, fixture().nameField); }
void BM_BaselineNumeric(benchmark::State& s)
{
    baselineSort<double>(s, fixture().popField, [](const FieldValue& v) { return VariantToSortReal(v); });
}
void BM_BaselineText(benchmark::State& s)
{
    baselineSort<std::string>(s, fixture().nameField, [](const FieldValue& v) { return kv::engine::toText(v); });
}

// The parts of the numeric sort apart: reading the keys, and sorting them.
void BM_ReadOnlyNumeric(benchmark::State& state)
{
    auto fc = kv::engine::openFeatureClass(fixture().path);
    for (auto _ : state) {
        auto reader = SortKeyReader::overFeatures(fc, nullptr, {}, {{kSortKeyReal, fixture().popField}});
        while (reader.readSome(1 << 16)) {
        }
    }
}
void BM_SortOnlyNumeric(benchmark::State& state)
{
    auto fc = kv::engine::openFeatureClass(fixture().path);
    auto reader = SortKeyReader::overFeatures(fc, nullptr, {}, {{kSortKeyReal, fixture().popField}});
    while (reader.readSome(1 << 16)) {
    }
    for (auto _ : state) benchmark::DoNotOptimize(SortRowOrder(reader.columns(), reader.rowsRead(), true));
}
void BM_SortOnlyText(benchmark::State& state)
{
    auto fc = kv::engine::openFeatureClass(fixture().path);
    auto reader = SortKeyReader::overFeatures(fc, nullptr, {}, {{kSortKeyText, fixture().nameField}});
    while (reader.readSome(1 << 16)) {
    }
    for (auto _ : state) benchmark::DoNotOptimize(SortRowOrder(reader.columns(), reader.rowsRead(), true));
}

}  // namespace

BENCHMARK(BM_SortNumeric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineNumeric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortJobNumeric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortJobText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadOnlyNumeric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortOnlyNumeric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortOnlyText)->Unit(benchmark::kMillisecond)->Iterations(3);
