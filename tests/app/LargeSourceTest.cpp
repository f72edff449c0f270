// A large source that GDAL reads whole, added through File > Add Data: read on
// a worker behind a progress window with Cancel, then drawn from one indexed
// copy in the user's cache folder that goes when the layer goes.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>
#include <QTreeWidget>
#include <map>

#include "common/layers/LayerFunctions.h"
#include "document/CDlgChooseDataLayers.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/IMapCtrl.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IFeature.h"
#include "engine/formats/OpenedAhead.h"
#include "engine/formats/WholeFileCopy.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/LandGeoJson.h"
#include "tests/support/LandKml.h"
#include "tests/support/OwnTempFolder.h"

using kv::com::ComPtr;
using namespace kv::framework;

namespace {

struct LargeSource : AppTest {
    // The copies' folder (under the program's home) is this test's alone,
    // from before the program starts.
    kv::test::OwnTempFolder own;
    kv::test::ShownProgram p;
    QString source;
    kv::test::LandGeoJson made;
    // What the progress windows were answered; how many were seen.
    int progressWindows = 0;
    // The reading's window and its Cancel button while reading and, once it
    // turned to indexing, then (seen by a cancel that waits for the copy).
    struct Seen {
        QString text;
        int width = 0;
        QRect cancel;
    };
    std::vector<Seen> seen;
    static Seen look(QProgressDialog& progress)
    {
        auto* button = progress.findChild<QPushButton*>();
        // Laid out as it would show, without waiting for the window manager.
        progress.resize(progress.size().expandedTo(progress.minimumSize()));
        QResizeEvent laidOut(progress.size(), progress.size());
        QCoreApplication::sendEvent(&progress, &laidOut);
        return {progress.labelText(), progress.width(), button ? button->geometry() : QRect()};
    }

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(p.start());
        source = kv::test::scratchFile("land.geojson");
        made = kv::test::writeLandGeoJson(source.toStdString(), 3 * 1024 * 1024, 400);
        ASSERT_GE(made.bytes, kv::engine::WholeFileCopy::kMinBytes);
    }
    // The layers offered by the choice among a file's layers (all taken).
    QStringList offered;
    // File > Add Data with path chosen; the progress window answered with
    // `answer` (a cancel waits until the worker is writing the copy, or done,
    // unless it comes at once, while GDAL parses the file).
    void addData(const QString& path, int answer, bool cancelAtOnce = false)
    {
        UiSeam::setFileResponder([path](const FileDialogRequest&) { return FileDialogResult{true, {path}, 1}; });
        UiSeam::setDialogResponder([&](QDialog& d) {
            if (auto* choice = dynamic_cast<CDlgChooseDataLayers*>(&d)) {
                for (int i = 0; i < choice->list()->topLevelItemCount(); ++i) offered << choice->list()->topLevelItem(i)->text(0);
                return int(IDOK);
            }
            auto* progress = dynamic_cast<QProgressDialog*>(&d);
            EXPECT_NE(progress, nullptr) << "only the progress of the reading shows";
            if (!progress) return int(IDCANCEL);
            ++progressWindows;
            seen.push_back(look(*progress));
            QElapsedTimer waited;
            waited.start();
            while (answer == IDCANCEL && !cancelAtOnce && progress->maximum() == 0 && d.result() == 0 && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (answer == IDCANCEL && !cancelAtOnce && progress->value() < kv::engine::WholeFileCopy::kParsedPercent &&
                   d.result() == 0 && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (answer == IDCANCEL && !cancelAtOnce) seen.push_back(look(*progress));
            return answer;
        });
        p.frame->router()->execute(kv::ids::ID_FILE_ADD_LAYER);
        UiSeam::setFileResponder({});
        UiSeam::setDialogResponder({});
    }
    LayerArray layers() const
    {
        LayerArray all;
        CollectLayers(p.view->GetActiveMap().query<ILayerGroup>().get(), all, true, false, true);
        return all;
    }
    // Until the workers left reading after a cancel have ended.
    static void waitForWorkers()
    {
        QElapsedTimer waited;
        waited.start();
        while (kv::engine::OpenedAhead::working() > 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static QStringList copies()
    {
        return QDir(QString::fromStdString(kv::engine::WholeFileCopy::folder())).entryList(QDir::Files);
    }
    // Draws the map view at its full extent; the pixels that are not white.
    int drawnPixels()
    {
        ComPtr<IMapCtrl> ctrl = p.view->mapControl();
        ctrl->zoomToFullExtent();
        ctrl->drawNow();
        QElapsedTimer waited;
        waited.start();
        while (ctrl->isDrawing() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage picture = ctrl->picture().convertToFormat(QImage::Format_RGB32);
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) drawn += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return drawn;
    }
    void removeLayers()
    {
        auto group = p.view->GetActiveMap().query<ILayerGroup>();
        for (const auto& l : layers()) group->remove(l.get());
        p.view->RefreshActiveView(0);
        drawnPixels();
    }
};

}  // namespace

TEST_F(LargeSource, CancelLeavesNothingAndAnAddedLayerDrawsFromItsCopyUntilRemoved)
{
    UiSeam::clearLog();
    addData(source, IDCANCEL);
    EXPECT_EQ(progressWindows, 1) << "the reading shows its progress";
    // Cancel stays where the user aims at it when the reading turns to indexing.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].text.startsWith(QStringLiteral("Reading"))) << seen[0].text.toStdString();
    EXPECT_TRUE(seen[1].text.startsWith(QStringLiteral("Indexing"))) << seen[1].text.toStdString();
    EXPECT_EQ(seen[1].width, seen[0].width) << "the window keeps its width";
    EXPECT_EQ(seen[1].cancel, seen[0].cancel) << "Cancel keeps its place";
    EXPECT_TRUE(layers().empty()) << "a cancelled reading adds no layer";
    // The cancel is not waited for: the worker removes its copy at its next step.
    waitForWorkers();
    EXPECT_TRUE(copies().isEmpty()) << copies().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(UiSeam::messages().empty()) << "a cancel is no failure to report";

    addData(source, IDOK);
    EXPECT_EQ(progressWindows, 2);
    ASSERT_EQ(layers().size(), 1u);
    ASSERT_EQ(copies().size(), 1) << "one copy, in the cache folder";
    auto fc = kv::com::query<IFeatureLayer>(layers().front().get())->featureClass();
    EXPECT_EQ(fc.query<ILayerDataSource>()->path(), source.toStdString()) << "the layer names its source, not the copy";
    EXPECT_EQ(fc->featureCount(nullptr), made.features);
    EXPECT_FALSE(fc.query<ILayerEditSupport>()->supportsEditing()) << "edits would reach the copy, not the file";
    fc = nullptr;

    // With the source gone, the drawing still reads: it reads the copy.
    const QString away = source + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(source, away));
    EXPECT_GT(drawnPixels(), 1000) << "the countries are drawn";

    removeLayers();
    EXPECT_TRUE(copies().isEmpty()) << "the copy goes with its layer: " << copies().join(QLatin1Char(' ')).toStdString();
}

TEST_F(LargeSource, SelectionReadsTheCopyNotTheSource)
{
    addData(source, IDOK);
    ASSERT_EQ(layers().size(), 1u);
    auto layer = kv::com::query<IFeatureLayer>(layers().front().get());
    EXPECT_GT(drawnPixels(), 1000);
    // With the source gone, whatever still finds features reads the copy.
    const QString away = source + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(source, away));

    // Select Features with a box over the whole view takes every feature.
    const WKSEnvelope shown = p.view->displayTransformation()->visibleBounds();
    auto box = kv::engine::makeEnvelope(shown.minx, shown.miny, shown.maxx, shown.maxy);
    p.view->SelectFeaturesByShape(box.query<IGeometry>().get(), kSelectReplace, false);
    EXPECT_EQ(layer.query<IFeatureSelection>()->count(), made.features);

    layer = nullptr;
    removeLayers();
    EXPECT_TRUE(copies().isEmpty()) << copies().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(QFile::rename(away, source));
}

TEST_F(LargeSource, ChangedSourceIsCopiedAgainAndStaleCopiesAreRemovedAtStart)
{
    addData(source, IDOK);
    ASSERT_EQ(copies().size(), 1);

    // The source changes under the layer: a new open copies it again.
    const auto bigger = kv::test::writeLandGeoJson(source.toStdString(), 4 * 1024 * 1024, 400);
    addData(source, IDOK);
    ASSERT_EQ(layers().size(), 2u);
    ASSERT_EQ(copies().size(), 2);
    auto newest = kv::com::query<IFeatureLayer>(layers().front().get())->featureClass();
    EXPECT_EQ(newest->featureCount(nullptr), bigger.features);
    newest = nullptr;
    removeLayers();
    EXPECT_TRUE(copies().isEmpty()) << copies().join(QLatin1Char(' ')).toStdString();

    // A copy an ended program left behind goes at the next start; a copy of a
    // running program stays.
    const QString folder = QString::fromStdString(kv::engine::WholeFileCopy::folder());
    const QString left = folder + QStringLiteral("/0123abcd-10-20-1-%1.gpkg").arg(0x7FFFFFF0);
    const QString alive = folder + QStringLiteral("/0123abcd-10-20-1-%1.gpkg").arg(QCoreApplication::applicationPid() == 1 ? 2 : 1);
    for (const QString& f : {left, alive}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    kv::engine::WholeFileCopy::removeStale();
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(alive));
    QFile::remove(alive);
}

TEST_F(LargeSource, AFileOfSeveralLayersIsReadOnceOnAWorkerAndACancelDuringItsParseReturnsAtOnce)
{
    const QString kml = kv::test::scratchFile("islands.kml");
    const kv::test::LandKml island = kv::test::writeLandKml(kml.toStdString(), 8 * 1024 * 1024);
    UiSeam::clearLog();

    // Cancelled while GDAL parses the file: Add Data returns without waiting
    // for the worker (whose parse stops at its next read, or may already have
    // ended), and what the worker made goes when it ends.
    addData(kml, IDCANCEL, true);
    EXPECT_EQ(progressWindows, 1) << "the reading shows its progress";
    EXPECT_TRUE(layers().empty());
    EXPECT_TRUE(offered.isEmpty()) << "nothing to choose from";
    waitForWorkers();
    EXPECT_TRUE(copies().isEmpty()) << copies().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(UiSeam::messages().empty()) << "a cancel is no failure to report";

    // Read on the worker once for both layers, then chosen among.
    addData(kml, IDOK);
    EXPECT_EQ(progressWindows, 2) << "the reading shows its progress";
    EXPECT_EQ(offered, (QStringList{kv::test::kLandKmlIslands, kv::test::kLandKmlHarbours}));
    ASSERT_EQ(layers().size(), 2u);
    EXPECT_EQ(copies().size(), 2) << "a copy for each layer: " << copies().join(QLatin1Char(' ')).toStdString();
    std::map<std::string, int64_t> counts;
    for (const auto& l : layers())
        counts[l->name()] = kv::com::query<IFeatureLayer>(l.get())->featureClass()->featureCount(nullptr);
    EXPECT_EQ(counts, (std::map<std::string, int64_t>{{kv::test::kLandKmlIslands, island.islands},
                                                      {kv::test::kLandKmlHarbours, island.harbours}}));
    EXPECT_TRUE(UiSeam::messages().empty());
    removeLayers();
    EXPECT_TRUE(copies().isEmpty()) << copies().join(QLatin1Char(' ')).toStdString();
}
