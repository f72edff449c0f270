// The sample document's page (its default page: the world map's frame, the
// surrounds, and the Landsat scene's frame beside the sheet) exported to PNG
// at 1200 dpi, as File > Export or /xp writes it, beside the plain way of
// making the same file: the whole page drawn into one QImage and saved by Qt.
// peak_MB is the process's peak memory over each (from /proc/self/status):
// the export's should follow its strips, not the picture's 557 MB. file_MB
// is the size of the PNG each writes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/mapexport/PictureSources.h"
#include "layout/OffscreenDocument.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SampleFolder.h"

namespace {

constexpr int kDpi = 1200;

QString samples() { return kv::test::sampleFolder(); }

// The sample document written afresh, and a map view to lend the export its
// window.
struct Sample {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("sample.kvd"));
    CKestrava3View view;
    CKestrava3Doc doc;
    bool ready = false;
    Sample()
    {
        view.resize(1000, 700);
        doc.setMapView(&view);
        view.SetDocument(&doc);
        doc.OnNewDocument();
        ready = BuildSampleDocument(samples(), path);
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Sample> theSample;

Sample& sample()
{
    if (!theSample) theSample = std::make_unique<Sample>();
    return *theSample;
}

void BM_SamplePagePng1200(benchmark::State& state)
{
    Sample& s = sample();
    if (!s.ready) return state.SkipWithError("the sample document could not be written (sample data?)");
    const QString out = s.dir.filePath(QStringLiteral("page.png"));
    kv::test::resetPeak();
    for (auto _ : state) {
        QString error;
        if (!kv::layout::ExportDocumentFile(s.view, s.path, true, out, kDpi, false, 0, &error))
            return state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["peak_MB"] = kv::test::peakMegabytes();
    state.counters["file_MB"] = double(QFileInfo(out).size()) / (1 << 20);
    QFile::remove(out);
}
BENCHMARK(BM_SamplePagePng1200)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baseline: the same page in one QImage, saved by Qt.
void BM_SamplePageQImagePng1200(benchmark::State& state)
{
    Sample& s = sample();
    if (!s.ready) return state.SkipWithError("the sample document could not be written (sample data?)");
    const QString out = s.dir.filePath(QStringLiteral("page-qimage.png"));
    kv::layout::OffscreenDocument doc;
    QString error;
    if (!kv::layout::LoadDocumentOffscreen(s.view, s.path, doc, &error))
        return state.SkipWithError(error.toStdString().c_str());
    const kv::engine::PictureSource page =
        kv::engine::PagePictureSource(doc.graphicsLayer.get(), doc.paperWidth, doc.paperHeight, kDpi);
    kv::test::resetPeak();
    for (auto _ : state) {
        QImage image(page.pixels, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kDpi / 0.0254));
        image.setDotsPerMeterY(int(kDpi / 0.0254));
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            page.draw(p, kDpi, nullptr);
        }
        benchmark::DoNotOptimize(image.save(out));
    }
    state.counters["peak_MB"] = kv::test::peakMegabytes();
    state.counters["file_MB"] = double(QFileInfo(out).size()) / (1 << 20);
    doc.graphicsLayer->removeAll();
    QFile::remove(out);
}
BENCHMARK(BM_SamplePageQImagePng1200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSample.reset();
    return 0;
}
