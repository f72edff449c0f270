// The main of the Google Benchmarks that need Qt: the offscreen platform and
// an application object (widgets included) before the benchmarks run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/framework/HeapReturn.h"

int main(int argc, char** argv)
{
    // The heap behaves as in the program; KV_BENCH_LIBRARY_HEAP=1 leaves the
    // C library's own behaviour, as a baseline.
    if (qgetenv("KV_BENCH_LIBRARY_HEAP") != "1") kv::framework::ReturnFreedHeapPromptly();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
