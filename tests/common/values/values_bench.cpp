// Formatting cost per table cell: attribute tables format every visible value
// on each repaint.
#include <benchmark/benchmark.h>

#include "common/values/NumberText.h"
#include "common/values/VariantText.h"

static void FormatRealFieldValue(benchmark::State& state)
{
    const kv::com::Variant value(12345.678);
    QString text;
    for (auto _ : state) {
        FormatFieldValue(QStringLiteral("%.3f"), value, text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(FormatRealFieldValue);

static void ThousandsSeparators(benchmark::State& state)
{
    for (auto _ : state) {
        QString text = QStringLiteral("-1234567890.125");
        AddThousandsSeparators(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(ThousandsSeparators);

BENCHMARK_MAIN();
