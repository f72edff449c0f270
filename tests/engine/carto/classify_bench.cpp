// Natural breaks beside the textbook grouping (every start of every last
// class tried, O(k n^2)) on the same skewed values: 7 classes of 2,000 and
// 20,000 distinct values, the most grouped exactly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "engine/carto/Classification.h"

namespace {
std::vector<double> skewedValues(size_t n)
{
    std::mt19937 random(3);
    std::lognormal_distribution<double> skewed(3, 1);
    std::vector<double> v(n);
    for (double& x : v) x = skewed(random);
    return v;
}

// The plain grouping: the least spread of the first j+1 values in c classes,
// every start of the last class tried.
std::vector<double> plainNaturalBreaks(std::vector<double> v, int k)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    std::vector<double> sum(n + 1, 0), squares(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        sum[i + 1] = sum[i] + v[i];
        squares[i + 1] = squares[i] + v[i] * v[i];
    }
    auto spread = [&](size_t i, size_t j) {
        const double s = sum[j + 1] - sum[i];
        return squares[j + 1] - squares[i] - s * s / double(j - i + 1);
    };
    std::vector<std::vector<double>> cost(static_cast<size_t>(k), std::vector<double>(n));
    std::vector<std::vector<size_t>> start(static_cast<size_t>(k), std::vector<size_t>(n));
    for (size_t j = 0; j < n; ++j) cost[0][j] = spread(0, j);
    for (size_t c = 1; c < size_t(k); ++c)
        for (size_t j = c; j < n; ++j) {
            double best = std::numeric_limits<double>::infinity();
            for (size_t i = c; i <= j; ++i) {
                const double t = cost[c - 1][i - 1] + spread(i, j);
                if (t < best) {
                    best = t;
                    start[c][j] = i;
                }
            }
            cost[c][j] = best;
        }
    std::vector<double> breaks(static_cast<size_t>(k));
    size_t end = n - 1;
    for (size_t c = size_t(k); c-- > 0;) {
        breaks[c] = v[end];
        if (c > 0) end = start[c][end] - 1;
    }
    return breaks;
}

void BM_NaturalBreaks(benchmark::State& state)
{
    const auto values = skewedValues(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(kv::engine::Classify(values, kv::engine::ClassificationMethod::NaturalBreaks, 7));
}
BENCHMARK(BM_NaturalBreaks)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NaturalBreaksPlain(benchmark::State& state)
{
    const auto values = skewedValues(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plainNaturalBreaks(values, 7));
}
BENCHMARK(BM_NaturalBreaksPlain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
