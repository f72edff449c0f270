// The Buffer dialog's run on a generated layer as the program wires it: the
// buffers are made off the interface thread on several cores, the dialog
// answers while they are made, Cancel stops the run and takes the partial
// output away, and the result is the one a one-thread run gives.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <map>
#include <gdal_priv.h>
#include <geos_c.h>
#include <ogrsf_frmts.h>
#include <thread>

#include "common/files/UserFolders.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/display/Job.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosInterrupt.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/OwnTempFolder.h"
#include "tools/BufferFeatures.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Wavy rings of 48 vertices in a grid, each with its number in "N".
void writeWavyPolygons(const std::string& path, int count)
{
    kv::engine::ensureGdal();
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    OGRSpatialReference sr;
    sr.SetWellKnownGeogCS("WGS84");
    sr.SetUTM(33, TRUE);
    OGRLayer* layer = ds->CreateLayer("wavy", &sr, wkbPolygon, nullptr);
    OGRFieldDefn n("N", OFTInteger);
    layer->CreateField(&n);
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int i = 0; i < count; ++i) {
        const double cx = (i % side) * 100.0, cy = (i / side) * 100.0;
        OGRLinearRing ring;
        for (int k = 0; k < 48; ++k) {
            const double a = 6.283185307179586 * k / 48;
            const double r = 30 + 8 * std::sin(5 * a + i);
            ring.addPoint(cx + r * std::cos(a), cy + r * std::sin(a));
        }
        ring.closeRings();
        OGRPolygon p;
        p.addRing(&ring);
        OGRFeature f(layer->GetLayerDefn());
        f.SetGeometry(&p);
        f.SetField("N", i);
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
}

void addLayerFile(CMainFrame* frame, const QString& path)
{
    using namespace kv::framework;
    UiSeam::setFileResponder([path](const FileDialogRequest&) { return FileDialogResult{true, {path}, 1}; });
    frame->router()->execute(ID_FILE_ADD_LAYER);
    UiSeam::setFileResponder({});
}

// Every feature's shape (as WKB) and number, in file order.
std::vector<std::pair<std::vector<uint8_t>, int64_t>> contents(const QString& path)
{
    std::vector<std::pair<std::vector<uint8_t>, int64_t>> rows;
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return rows;
    auto cursor = fc->search(nullptr);
    while (auto f = cursor->next()) {
        const auto n = f->valueByName("N");
        rows.emplace_back(f->shapeWkb(), std::holds_alternative<int64_t>(n) ? std::get<int64_t>(n) : -1);
    }
    return rows;
}

// The area of a shape given as well-known binary.
double wkbArea(const std::vector<uint8_t>& wkb)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size());
    double area = 0;
    if (g) GEOSArea_r(h, g, &area);
    GEOSGeom_destroy_r(h, g);
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return area;
}

// Fills the Buffer dialog for a slow run (7.5 map units, the finest circles)
// into out; its progress bar, none when the dialog is not the Buffer dialog.
QProgressBar* fillSlowBuffer(QDialog& d, const QString& out)
{
    auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1017);
    auto* distance = kv::framework::findControlAs<QLineEdit>(&d, 1013);
    auto* option = kv::framework::findControlAs<QComboBox>(&d, 1139);
    auto* bar = kv::framework::findControlAs<QProgressBar>(&d, 1241);
    if (!path || !distance || !option || !bar) return nullptr;
    path->setText(out);
    distance->setText("7.5");
    option->setCurrentIndex(0);  // the finest circles: the slowest buffers
    return bar;
}

}  // namespace

TEST_F(AppTest, BufferRunsOffTheInterfaceThreadAndCancelTakesThePartialOutputAway)
{
    // The program's temporary folder is this test's alone, before the
    // program starts: what appears in it, the runs made.
    const kv::test::OwnTempFolder own;
    // One folder for the whole test (each scratchDir() call makes a new one).
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    const QString input = scratch.filePath("wavy.shp");
    // Enough polygons for a run that lasts while the dialog is watched and cancelled.
    constexpr int kPolygons = 2500;
    writeWavyPolygons(input.toStdString(), kPolygons);

    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addLayerFile(frame, input);

    // With "Dissolve output" the buffers go through a temporary file, which no
    // run leaves behind (nor a cancelled one, in either of its two steps).
    const QDir temporary(UserTempFolder());
    EXPECT_TRUE(temporary.absolutePath().startsWith(own.home()));
    const QStringList temporaryBefore = temporary.entryList(QDir::Files);
    struct Case {
        const char* output;
        int cancelAbove;  // Cancel once the bar shows more than this (-1: never)
        bool dissolve;
    } cases[] = {{"wavy_kvg.kvg", -1, false},         {"wavy_shp.shp", -1, false},
                 {"wavy_cancelled.kvg", 0, false},    {"wavy_dissolved.shp", -1, true},
                 {"wavy_cancelled_early.kvg", 0, true}, {"wavy_cancelled_late.kvg", 60, true}};
    double bufferedArea = 0;
    // The same buffers made on one thread, feature by feature, in each output
    // format: what every output of several threads must equal.
    std::map<QString, std::vector<std::pair<std::vector<uint8_t>, int64_t>>> oneThread;
    for (const Case& c : cases) {
        const QString out = scratch.filePath(c.output);
        const bool cancelling = c.cancelAbove >= 0;
        int servedWhileRunning = 0;
        int progressAtCancel = -1;
        bool ended = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* cancel = kv::framework::findControlAs<QPushButton>(&d, 2);
            auto* dissolve = kv::framework::findControlAs<QCheckBox>(&d, 4411);
            QProgressBar* bar = fillSlowBuffer(d, out);
            if (!bar || !cancel || !dissolve) return kv::framework::IDCANCEL;
            dissolve->setChecked(c.dissolve);
            QObject::connect(&d, &QDialog::rejected, &d, [&] { ended = true; });
            // A timer of the interface thread: it fires only while the thread serves events.
            auto* watch = new QTimer(&d);
            watch->setInterval(2);
            QObject::connect(watch, &QTimer::timeout, &d, [&, bar, cancel] {
                if (bar->value() > 0 && bar->value() < 100) ++servedWhileRunning;
                if (cancelling && progressAtCancel < 0 && bar->value() > c.cancelAbove) {
                    progressAtCancel = bar->value();
                    cancel->click();
                }
            });
            watch->start();
            return kv::framework::IDOK;
        });
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
        frame->router()->execute(ID_TOOLS_BUFFER);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_GT(servedWhileRunning, 0) << c.output << ": the dialog answered while the buffers were made";
        EXPECT_EQ(temporary.entryList(QDir::Files), temporaryBefore) << c.output << ": no temporary file left";
        if (cancelling) {
            EXPECT_GT(progressAtCancel, c.cancelAbove) << c.output;
            EXPECT_LT(progressAtCancel, 100) << c.output << ": cancelled under way";
            EXPECT_TRUE(ended) << c.output << ": Cancel during the run ends the dialog";
            EXPECT_TRUE(UiSeam::messages().empty()) << c.output << ": a cancelled run offers nothing to add";
            const QStringList left = scratch.entryList({QFileInfo(out).completeBaseName() + ".*"});
            EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
            continue;
        }
        EXPECT_FALSE(ended) << c.output;
        ASSERT_FALSE(UiSeam::messages().empty()) << c.output;
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
        if (c.dissolve) {
            // The buffers stand apart: one feature of them all, of the same area.
            auto dissolved = kv::engine::openFeatureClass(out.toStdString());
            ASSERT_TRUE(dissolved);
            ASSERT_EQ(dissolved->featureCount(nullptr), 1);
            ASSERT_GT(bufferedArea, 0);
            EXPECT_NEAR(wkbArea(dissolved->search(nullptr)->next()->shapeWkb()), bufferedArea, bufferedArea * 1e-9);
            continue;
        }

        const QString format = QFileInfo(out).suffix();
        if (!oneThread.count(format)) {
            auto source = kv::engine::openFeatureClass(input.toStdString());
            ASSERT_TRUE(source);
            // Apart by name: a shapefile beside a KVG of its name would take the KVG's .dbf.
            const QString alone = scratch.filePath(QStringLiteral("alone_%1.%1").arg(format));
            kv::tools::BufferRequest r;
            r.input = source.get();
            r.outputPath = alone;
            r.distance = 7.5;
            r.unitCode = 0;
            r.quadrant = 30;
            r.threads = 1;
            ASSERT_EQ(kv::tools::BufferFeatures(r, {}, nullptr).result, kv::tools::BufferOutcome::Written);
            oneThread[format] = contents(alone);
        }
        const auto many = contents(out);
        const auto& one = oneThread[format];
        ASSERT_EQ(many.size(), size_t(kPolygons)) << c.output;
        ASSERT_EQ(one.size(), many.size());
        for (size_t i = 0; i < many.size(); ++i) {
            ASSERT_EQ(many[i].second, static_cast<int64_t>(i)) << c.output << ": written in input order";
            ASSERT_EQ(many[i].first, one[i].first) << c.output << ": feature " << i;
        }
        bufferedArea = 0;
        for (const auto& row : many) bufferedArea += wkbArea(row.first);
    }
    app.ExitInstance();
}

// A Buffer dialog closed by the program while its run goes on (not by its
// Cancel, which waits for the run's end): the busy cursor of the run goes with
// it, and the run, cancelled, ends alone and leaves no partial output.
TEST_F(AppTest, BufferDialogClosedWhileItsRunGoesOnLeavesNoBusyCursorNorOutput)
{
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    const QString input = scratch.filePath("wavy.shp");
    writeWavyPolygons(input.toStdString(), 2500);
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addLayerFile(frame, input);
    const QString out = scratch.filePath("wavy_closed.kvg");
    bool busyWhileRunning = false;
    int progressAtClose = -1;
    UiSeam::setDialogResponder([&](QDialog& d) {
        QProgressBar* bar = fillSlowBuffer(d, out);
        if (!bar) return kv::framework::IDCANCEL;
        auto* watch = new QTimer(&d);
        watch->setInterval(2);
        QObject::connect(watch, &QTimer::timeout, &d, [&, bar] {
            if (progressAtClose >= 0 || bar->value() == 0) return;
            busyWhileRunning = QGuiApplication::overrideCursor() != nullptr;
            progressAtClose = bar->value();
            d.done(QDialog::Rejected);
        });
        watch->start();
        return kv::framework::IDOK;
    });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
    frame->router()->execute(ID_TOOLS_BUFFER);
    UiSeam::setDialogResponder({});
    UiSeam::setMessageResponder({});
    EXPECT_TRUE(busyWhileRunning) << "the run shows the busy cursor";
    EXPECT_GT(progressAtClose, 0);
    EXPECT_LT(progressAtClose, 100) << "closed under way";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the closed dialog's run left its busy cursor";
    // The run ends on its own (a bounded wait: it was cancelled).
    for (int i = 0; i < 6000 && kv::engine::Job::runningCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(kv::engine::Job::runningCount(), 0) << "the cancelled run ended";
    const QStringList left = scratch.entryList({QFileInfo(out).completeBaseName() + ".*"});
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    app.ExitInstance();
}

// A single long GEOS operation gives up once the flag of its thread's scope is
// set, while the same operation without a scope (another thread) is not stopped.
TEST(GeosInterrupt, AScopeStopsItsThreadsOperationOnly)
{
    kv::engine::GeometryBuffer line;
    line.type = kv::engine::GeometryType::LineString;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        line.xy.push_back(i * 0.01);
        line.xy.push_back(std::sin(i * 0.37) * 5);
    }
    line.pathStart = {0, static_cast<uint32_t>(n)};
    line.partStart = {0, 1};
    line.partType = {kv::engine::GeometryType::LineString};

    std::atomic<bool> stop{true};
    bool stopped = false;
    std::thread watched([&] {
        const kv::engine::geos::InterruptScope scope(&stop);
        kv::engine::GeometryBuffer out;
        try {
            kv::engine::ops::buffer(line, 1.0, 8, out);
        } catch (const kv::com::ComError&) {
            stopped = true;
        }
    });
    watched.join();
    EXPECT_TRUE(stopped) << "the operation under a set flag gave up";

    bool finished = false;
    std::thread free([&] {
        kv::engine::GeometryBuffer out;
        finished = kv::engine::ops::buffer(line, 1.0, 8, out) && !out.isEmpty();
    });
    free.join();
    EXPECT_TRUE(finished) << "no scope, no stop";
}
