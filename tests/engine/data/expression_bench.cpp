// Speed of the expression evaluator over 1,000,000 rows beside plain C++ doing
// the same work on the same values: an arithmetic expression and a text one.
// The Field Calculator must compute a million rows in under 3 s in all.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <vector>

#include "engine/expressions/ExpressionEvaluator.h"
#include "platform/com/ComObject.h"

using namespace kv::engine;

namespace {

constexpr size_t kRows = 1000000;

// Populations, areas and place names as a table of towns holds them.
struct Rows {
    std::vector<FieldValue> pop, area, name;
    Rows()
    {
        std::mt19937_64 rng(7);
        std::uniform_int_distribution<int64_t> people(0, 10000000);
        std::uniform_real_distribution<double> km2(0.5, 5000.0);
        static const char* const stems[] = {"north", "south", "lake", "hill", "green", "river", "stone", "oak"};
        static const char* const ends[] = {"field", "ton", "bury", "wick", "ford", "ham", "by", "stead"};
        pop.reserve(kRows);
        area.reserve(kRows);
        name.reserve(kRows);
        for (size_t i = 0; i < kRows; ++i) {
            pop.emplace_back(people(rng));
            area.emplace_back(km2(rng));
            name.emplace_back(std::string(stems[rng() % 8]) + ends[rng() % 8]);
        }
    }
};

const Rows& rows()
{
    static const Rows r;
    return r;
}

kv::com::ComPtr<IExpressionEvaluator> evaluator(const char* text)
{
    auto e = kv::com::make<ExpressionEvaluator>();
    if (FAILED(e->setExpression(text))) std::abort();
    return e;
}

// Runs row(i) over every row; what it gives is summed so nothing is optimised away.
template <class Row>
void overRows(benchmark::State& state, Row&& row)
{
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < kRows; ++i) sum += row(i);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DensityExpression(benchmark::State& state)
{
    const Rows& r = rows();
    auto e = evaluator("[pop] / [area_km2] * 1000");
    FieldValue out;
    overRows(state, [&](size_t i) {
        e->setVariableAt(0, r.pop[i]);
        e->setVariableAt(1, r.area[i]);
        if (FAILED(e->evaluate(out))) std::abort();
        return std::get<double>(out);
    });
}

// The same, the fields set by name as the Field Calculator reads them.
void BM_DensityExpressionByName(benchmark::State& state)
{
    const Rows& r = rows();
    auto e = evaluator("[pop] / [area_km2] * 1000");
    FieldValue out;
    overRows(state, [&](size_t i) {
        e->setVariable("pop", r.pop[i]);
        e->setVariable("area_km2", r.area[i]);
        if (FAILED(e->evaluate(out))) std::abort();
        return std::get<double>(out);
    });
}

// The Field Calculator of a layer gives the expression again for every
// feature, its geometry values (AREA() and the like) written in as numbers:
// the same text is kept, a text that differs is parsed for its row.
void BM_DensitySameTextPerRow(benchmark::State& state)
{
    const Rows& r = rows();
    auto e = evaluator("[pop] / [area_km2] * 1000");
    FieldValue out;
    overRows(state, [&](size_t i) {
        if (FAILED(e->setExpression("[pop] / [area_km2] * 1000"))) std::abort();
        e->setVariableAt(0, r.pop[i]);
        e->setVariableAt(1, r.area[i]);
        if (FAILED(e->evaluate(out))) std::abort();
        return std::get<double>(out);
    });
}

void BM_DensityAreaWrittenInPerRow(benchmark::State& state)
{
    const Rows& r = rows();
    std::vector<std::string> texts;
    texts.reserve(kRows);
    for (size_t i = 0; i < kRows; ++i) {
        // Six decimals, as the calculator writes geometry values.
        char number[64];
        const auto written = std::to_chars(number, number + sizeof number, std::get<double>(r.area[i]),
                                           std::chars_format::fixed, 6);
        texts.push_back("[pop] / " + std::string(number, written.ptr) + " * 1000");
    }
    auto e = evaluator("[pop]");
    FieldValue out;
    overRows(state, [&](size_t i) {
        if (FAILED(e->setExpression(texts[i]))) std::abort();
        e->setVariableAt(0, r.pop[i]);
        if (FAILED(e->evaluate(out))) std::abort();
        return std::get<double>(out);
    });
}

void BM_DensityPlainCpp(benchmark::State& state)
{
    const Rows& r = rows();
    FieldValue out;
    overRows(state, [&](size_t i) {
        const double area = std::get<double>(r.area[i]);
        if (area == 0) std::abort();
        out = static_cast<double>(std::get<int64_t>(r.pop[i])) / area * 1000;
        return std::get<double>(out);
    });
}

void BM_LabelExpression(benchmark::State& state)
{
    const Rows& r = rows();
    auto e = evaluator("UPPER(LEFT([name], 3)) & '-' & [pop]");
    FieldValue out;
    overRows(state, [&](size_t i) {
        e->setVariableAt(0, r.name[i]);
        e->setVariableAt(1, r.pop[i]);
        if (FAILED(e->evaluate(out))) std::abort();
        return static_cast<double>(std::get<std::string>(out).size());
    });
}

void BM_LabelPlainCpp(benchmark::State& state)
{
    const Rows& r = rows();
    FieldValue out = std::string();
    overRows(state, [&](size_t i) {
        const std::string& name = std::get<std::string>(r.name[i]);
        std::string& s = std::get<std::string>(out);
        s.assign(name, 0, 3);
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        s += '-';
        char buf[24];
        s.append(buf, std::to_chars(buf, buf + sizeof buf, std::get<int64_t>(r.pop[i])).ptr);
        return static_cast<double>(s.size());
    });
}

}  // namespace

BENCHMARK(BM_DensityExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityExpressionByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensitySameTextPerRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityAreaWrittenInPerRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityPlainCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelPlainCpp)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
