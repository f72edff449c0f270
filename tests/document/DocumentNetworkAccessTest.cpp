// Documents whose data lies on the network or is no file at all: nothing is
// reached before the user allows it, what is reached ends within its
// timeouts while the window stays live, and standard input is never read.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cpl_conv.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "common/layers/LayerFunctions.h"
#include "document/DocumentNetworkAccess.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "platform/framework/UiSeam.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/FileBytes.h"
#include "tests/support/GdalOptionForTest.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

using kv::framework::UiSeam;
using kv::test::DocumentSession;
using kv::test::TestHttpServer;

namespace {

const char* const kOnePoint =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"n":1},"geometry":{"type":"Point","coordinates":[1,2]}}]})";

// One scratch folder for the files of these tests.
QString netScratch(const QString& name)
{
    static const QString dir = QString::fromStdString(kv::test::scratchDir());
    return QDir(dir).filePath(name);
}

// A document <name>.kvd whose feature layers (then a raster layer, when
// rasterPath is given) read the paths given, as a document someone else saved
// would: built with local stand-ins, whose stored paths are then replaced.
QString documentReading(const QString& name, const std::vector<std::string>& featurePaths,
                        const std::string& rasterPath = {})
{
    DocumentSession s;
    auto group = s.view->GetActiveMap().query<ILayerGroup>();
    std::vector<std::pair<QString, std::string>> replace;
    for (size_t i = 0; i < featurePaths.size(); ++i) {
        const QString local = QStringLiteral("%1-%2.geojson").arg(name).arg(i);
        kv::test::writeAll(netScratch(local), kOnePoint);
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        layer->setFeatureClass(kv::engine::openFeatureClass(netScratch(local).toStdString()).get());
        layer.query<IMapLayer>()->setName("Layer " + std::to_string(i));
        group->add(layer.query<IMapLayer>().get());
        replace.emplace_back(local, featurePaths[i]);
    }
    if (!rasterPath.empty()) {
        const QString local = name + QStringLiteral("-raster.tif");
        QFile::remove(netScratch(local));
        QFile::copy(QString::fromStdString(kv::test::samplePath("elev.tif")), netScratch(local));
        auto raster = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
        raster->open(netScratch(local).toStdString());
        raster.query<IMapLayer>()->setName("Raster");
        group->add(raster.query<IMapLayer>().get());
        replace.emplace_back(local, rasterPath);
    }
    const QString path = netScratch(name + QStringLiteral(".kvd"));
    EXPECT_TRUE(s.doc->OnSaveDocument(path));
    QByteArray text = kv::test::readAll(path);
    for (const auto& [local, stored] : replace) {
        const QByteArray from = "path=\"" + local.toUtf8() + "\"";
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, "path=\"" + QByteArray::fromStdString(stored) + "\"");
    }
    kv::test::writeAll(path, text);
    return path;
}

struct NetLayer {
    std::string name;
    bool valid;
    std::string error;
    int32_t features;  // -1 for rasters and broken layers
};

std::vector<NetLayer> netLayers(CKestrava3View& view)
{
    std::vector<NetLayer> out;
    LayerArray layers;
    CollectLayers(view.GetActiveMap().query<ILayerGroup>().get(), layers, true, false, true);
    for (const auto& l : layers) {
        auto status = l.query<ILayerStatus>();
        auto features = l.query<IFeatureLayer>();
        const auto fc = features ? features->featureClass() : kv::com::ComPtr<IFeatureClass>();
        out.push_back({l->name(), status->valid(), status->errorText(), fc ? fc->featureCount(nullptr) : -1});
    }
    return out;
}

// Answers the network question with `answer`, noting the places it named.
struct NetworkQuestions {
    kv::framework::ScopedResponders responders;
    std::vector<QStringList> asked;
    int answer = kv::framework::IDCANCEL;
    NetworkQuestions()
    {
        UiSeam::setDialogResponder([this](QDialog& dialog) {
            QStringList places;
            if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("places")))
                for (int i = 0; i < list->count(); ++i) places << list->item(i)->text();
            asked.push_back(places);
            return answer;
        });
    }
};

// A virtual raster in the scratch folder that reads its band from url.
void writeRemoteRaster(const QString& name, const std::string& url)
{
    kv::test::writeAll(netScratch(name),
                       QByteArray::fromStdString("<VRTDataset rasterXSize=\"4\" rasterYSize=\"4\"><VRTRasterBand "
                                                 "dataType=\"Float32\" band=\"1\"><SimpleSource><SourceFilename>/vsicurl/" +
                                                 url +
                                                 "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
                                                 "</VRTRasterBand></VRTDataset>"));
}

using kv::test::GdalOptionForTest;

}  // namespace

TEST(DocumentNetworkData, NothingIsReachedBeforeTheUserAllowsItThenItIsRead)
{
    TestHttpServer features(TestHttpServer::Mode::Answer, kOnePoint);
    TestHttpServer rasters(TestHttpServer::Mode::Answer, kv::test::readAll(QString::fromStdString(kv::test::samplePath("elev.tif"))).toStdString());
    const QString doc = documentReading(QStringLiteral("net-consent"),
                                        {features.url("a.geojson"), "/vsicurl/" + features.url("b.geojson")},
                                        "/vsicurl/" + rasters.url("elev.tif"));
    QStringList places{QString::fromStdString(features.place()), QString::fromStdString(rasters.place())};
    places.sort();
    NetworkQuestions questions;
    {
        DocumentSession s;
        UiSeam::clearLog();
        ASSERT_TRUE(s.doc->OnOpenDocument(doc));
        EXPECT_EQ(features.connections(), 0);
        EXPECT_EQ(rasters.connections(), 0);
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], places);
        const auto layers = netLayers(*s.view);
        ASSERT_EQ(layers.size(), 3u);
        for (const NetLayer& l : layers) {
            SCOPED_TRACE(l.name);
            EXPECT_FALSE(l.valid);
            EXPECT_NE(l.error.find("offline"), std::string::npos) << l.error;
        }
        for (const NetLayer& l : layers)
            if (l.name != "Raster") EXPECT_NE(l.error.find(features.place()), std::string::npos) << l.error;
        ASSERT_EQ(UiSeam::messages().size(), 1u) << "the broken layers, told once";
        EXPECT_TRUE(UiSeam::messages()[0].text.contains(QString::fromStdString(features.url("a.geojson"))));
        EXPECT_TRUE(UiSeam::messages()[0].text.contains(QStringLiteral("Allow Network Access"))) << "and how to read it";

        // Opened again in this run, the answer holds: no question, no connection.
        questions.asked.clear();
        ASSERT_TRUE(s.doc->OnOpenDocument(doc));
        EXPECT_TRUE(questions.asked.empty());
        EXPECT_EQ(features.connections() + rasters.connections(), 0);
        EXPECT_EQ(OfflineNetworkPlaces(*s.view), (std::set<std::string>{features.place(), rasters.place()}));

        // Allowed later, from the layers: their data is read at once.
        questions.answer = kv::framework::IDOK;
        ASSERT_TRUE(AllowOfflineNetworkData(*s.view, nullptr));
        EXPECT_GT(features.connections(), 0);
        EXPECT_GT(rasters.connections(), 0);
        for (const NetLayer& l : netLayers(*s.view)) {
            EXPECT_TRUE(l.valid) << l.name << ": " << l.error;
            if (l.name != "Raster") EXPECT_EQ(l.features, 1) << l.name;
        }
        EXPECT_TRUE(OfflineNetworkPlaces(*s.view).empty());
    }
    // The allowance is the user's, for this file: opened again, it reads its data unasked.
    questions.asked.clear();
    questions.answer = kv::framework::IDCANCEL;
    {
        DocumentSession s;
        ASSERT_TRUE(s.doc->OnOpenDocument(doc));
        EXPECT_TRUE(questions.asked.empty());
        for (const NetLayer& l : netLayers(*s.view)) EXPECT_TRUE(l.valid) << l.name << ": " << l.error;
    }
    // The same document elsewhere is asked about again; allowed there, it opens with its data.
    const QString copy = netScratch(QStringLiteral("net-consent-copy.kvd"));
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(doc, copy));
    const int before = features.connections();
    questions.answer = kv::framework::IDOK;
    {
        DocumentSession s;
        ASSERT_TRUE(s.doc->OnOpenDocument(copy));
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], places);
        EXPECT_GT(features.connections(), before);
        for (const NetLayer& l : netLayers(*s.view)) EXPECT_TRUE(l.valid) << l.name << ": " << l.error;
        // A new document forgets the places of the one before.
        s.doc->OnNewDocument();
        EXPECT_FALSE(kv::engine::mayReadDataPath(features.url("a.geojson")));
    }
}

// A local file that describes data on a server (here a virtual raster)
// reaches the server too: the question names it, and nothing is read first.
TEST(DocumentNetworkData, ALocalFileDescribingNetworkDataAsksFirst)
{
    TestHttpServer rasters(TestHttpServer::Mode::Answer,
                           kv::test::readAll(QString::fromStdString(kv::test::samplePath("elev.tif"))).toStdString());
    writeRemoteRaster(QStringLiteral("net-described.vrt"), rasters.url("elev.tif"));
    // Stored relative to the document, as a file beside it is.
    const QString doc = documentReading(QStringLiteral("net-described"), {}, "net-described.vrt");
    NetworkQuestions questions;
    {
        DocumentSession s;
        ASSERT_TRUE(s.doc->OnOpenDocument(doc));
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], QStringList{QString::fromStdString(rasters.place())});
        EXPECT_EQ(rasters.connections(), 0);
        const auto layers = netLayers(*s.view);
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_FALSE(layers[0].valid);
        EXPECT_NE(layers[0].error.find(rasters.place()), std::string::npos) << layers[0].error;
        EXPECT_EQ(OfflineNetworkPlaces(*s.view), std::set<std::string>{rasters.place()});
    }
    EXPECT_EQ(rasters.connections(), 0);
}

// Allowed later from the layer, a description stored relative to the
// document is read from beside the document, as the layer itself reads it.
TEST(DocumentNetworkData, ALocalDescriptionKeptOfflineIsReadOnceAllowed)
{
    TestHttpServer rasters(TestHttpServer::Mode::Answer,
                           kv::test::readAll(QString::fromStdString(kv::test::samplePath("elev.tif"))).toStdString());
    writeRemoteRaster(QStringLiteral("net-described-later.vrt"), rasters.url("elev.tif"));
    const QString doc = documentReading(QStringLiteral("net-described-later"), {}, "net-described-later.vrt");
    NetworkQuestions questions;
    DocumentSession s;
    ASSERT_TRUE(s.doc->OnOpenDocument(doc));
    ASSERT_EQ(netLayers(*s.view).size(), 1u);
    EXPECT_FALSE(netLayers(*s.view)[0].valid);
    // Run from another folder, so that a path taken from there would miss it.
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    questions.answer = kv::framework::IDOK;
    const bool allowed = AllowOfflineNetworkData(*s.view, nullptr);
    QDir::setCurrent(before);
    ASSERT_TRUE(allowed);
    const auto layers = netLayers(*s.view);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(layers[0].valid) << layers[0].error;
    EXPECT_GT(rasters.connections(), 0);
}

TEST(DocumentNetworkData, ASilentServerEndsInTimeAndTheWindowStaysLive)
{
    TestHttpServer silent(TestHttpServer::Mode::Silent);
    const QString doc = documentReading(QStringLiteral("net-silent"), {"/vsicurl/" + silent.url("a.geojson")});
    // The read timeout the program sets, made short as a user could make it.
    const GdalOptionForTest readTimeout("GDAL_HTTP_LOW_SPEED_TIME", "1");
    NetworkQuestions questions;
    questions.answer = kv::framework::IDOK;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    DocumentSession s;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(s.doc->OnOpenDocument(doc));
    const qint64 elapsed = clock.elapsed();
    EXPECT_LT(elapsed, 20000);
    EXPECT_GE(silent.connections(), 1);
    const auto layers = netLayers(*s.view);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_FALSE(layers[0].valid);
    EXPECT_NE(layers[0].error.find(silent.url("a.geojson")), std::string::npos) << layers[0].error;
    EXPECT_NE(layers[0].error.find(silent.place() + " did not answer in time"), std::string::npos) << layers[0].error;
    // Events ran all along the wait: the window was never frozen.
    EXPECT_GT(ticks, int(elapsed / 50 / 2)) << elapsed << " ms";
}

TEST(DocumentNetworkData, StandardInputIsRefusedByNameAndNeverRead)
{
    const QString doc = documentReading(QStringLiteral("net-stdin"), {"/vsistdin/", "/vsizip//vsistdin/"});
    // Standard input is a pipe with words waiting; should anything read it,
    // the writer lets go after a while, so a reader cannot hang the run.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "words", 5), 5);
    const int savedInput = ::dup(0);
    ::dup2(pipeEnds[0], 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(pipeEnds[1]);
    });
    NetworkQuestions questions;
    DocumentSession s;
    UiSeam::clearLog();
    const bool opened = s.doc->OnOpenDocument(doc);
    int unread = 0;
    ::ioctl(0, FIONREAD, &unread);
    done = true;
    writer.join();
    ::dup2(savedInput, 0);
    ::close(savedInput);
    ::close(pipeEnds[0]);

    ASSERT_TRUE(opened);
    EXPECT_EQ(unread, 5) << "standard input was read";
    EXPECT_TRUE(questions.asked.empty()) << "nothing to ask: it is no network data";
    const auto layers = netLayers(*s.view);
    ASSERT_EQ(layers.size(), 2u);
    for (const NetLayer& l : layers) {
        EXPECT_FALSE(l.valid);
        EXPECT_NE(l.error.find("/vsistdin/"), std::string::npos) << l.error;
        EXPECT_NE(l.error.find("standard input"), std::string::npos) << l.error;
    }
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(QStringLiteral("/vsistdin/")));
}
