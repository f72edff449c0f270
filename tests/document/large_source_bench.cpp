// The interface thread's answer time while Add Data reads a large source
// that GDAL reads whole: a timer of 1 ms runs on the interface thread while
// the source is read on the worker behind its progress window (answered the
// way the window's own loop runs: events processed until it closes) and the
// layer is made of it. The counter longest_gap_ms is the longest time the
// timer was not served, the time a click or a repaint would wait at most; an
// idle case gives the machine's own floor. KV_BENCH_SOURCE_MB sizes the
// generated GeoJSON (default 24); the KML case is a file of two layers of
// about the same size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "document/SourceOpenedOnWorker.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/EventLoopGap.h"
#include "tests/support/LandGeoJson.h"
#include "tests/support/LandKml.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;

namespace {

int64_t sourceBytes()
{
    int mb = 24;
    if (const char* v = std::getenv("KV_BENCH_SOURCE_MB")) std::from_chars(v, v + std::strlen(v), mb);
    return int64_t(std::max(mb, 3)) * 1024 * 1024;
}

struct SourceFiles {
    QTemporaryDir dir;
    QString geojson, kml;
    SourceFiles()
    {
        kv::engine::ensureGdal();
        geojson = dir.filePath(QStringLiteral("land.geojson"));
        kml = dir.filePath(QStringLiteral("islands.kml"));
        kv::test::writeLandGeoJson(geojson.toStdString(), sourceBytes(), 400);
        kv::test::writeLandKml(kml.toStdString(), sourceBytes());
    }
};

const SourceFiles& files()
{
    static SourceFiles f;
    return f;
}

// The longest gap of the event loop while work() runs.
template <class Work>
double longestGapMs(Work work)
{
    kv::test::EventLoopGap gap;
    work();
    return gap.longestMs();
}

// The progress window runs its events until it closes itself.
void answerProgressByWaiting()
{
    UiSeam::setDialogResponder([](QDialog& d) {
        while (d.result() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return d.result() == QDialog::Accepted ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
    });
}

// Reads the source as Add Data does, `iterations` times: the longest gap
// over all of them; read() tells whether the source was read.
template <class Read>
void answerWhileReading(benchmark::State& state, Read read)
{
    // The files are made, and GDAL started, before the measure, as a running program has it.
    files();
    answerProgressByWaiting();
    double worst = 0;
    bool opened = true;
    for (auto _ : state) worst = std::max(worst, longestGapMs([&] { opened = read() && opened; }));
    UiSeam::setDialogResponder({});
    if (!opened) state.SkipWithError("the source was not read");
    state.counters["longest_gap_ms"] = worst;
}

void BM_AnswerWhileReadingOneLayer(benchmark::State& state)
{
    answerWhileReading(state, [] {
        const SourceOpenedOnWorker result = OpenSourceOnWorker(files().geojson, nullptr);
        if (!result.featureClass) return false;
        auto layer = kv::com::make<kv::engine::FeatureLayer>();
        layer->setFeatureClass(result.featureClass.get());
        return true;
    });
}
BENCHMARK(BM_AnswerWhileReadingOneLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AnswerWhileReadingSeveralLayers(benchmark::State& state)
{
    answerWhileReading(state, [] { return OpenClassesOnWorker(files().kml, nullptr).classes.size() == 2; });
}
BENCHMARK(BM_AnswerWhileReadingSeveralLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same measure with the interface thread idle for a few seconds: what
// the machine's own scheduling costs, the floor of the cases above.
void BM_AnswerWhileIdle(benchmark::State& state)
{
    double worst = 0;
    for (auto _ : state)
        worst = std::max(worst, longestGapMs([] {
                             QEventLoop idle;
                             QTimer::singleShot(3000, &idle, &QEventLoop::quit);
                             idle.exec();
                         }));
    state.counters["longest_gap_ms"] = worst;
}
BENCHMARK(BM_AnswerWhileIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
