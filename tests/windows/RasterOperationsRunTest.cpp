// The image analysis operations run on the shown program's map over a copy of
// the Landsat scene: results join the map as raster layers under fresh names
// in the user's folder, Clip and Mask find their shape on the map, and bad
// settings or inputs are told in words.
#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "common/graphics/GraphicElements.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/OgrGeometry.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "windows/ImageAnalysisOperations.h"
#include "windows/RasterClipShape.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::windows::ImageOperation;
using kv::windows::ImageOperationOptions;
using kv::windows::RasterClipShape;

namespace {

// The scene's cells are 28.5 m; its corner (288776.25, 9120760.75).
constexpr double kCell = 28.5;

// Each test works on a map whose one layer is a scratch copy of the scene, so no operation touches
// the shared sample. The helpers ask the live map on every call and keep no layer list of their
// own, so indexes and counts include the results of the runs before.
struct RasterOperationsRun : AppTest {
    kv::test::ShownProgram program;
    ComPtr<IRasterLayer> scene;
    QString dir;

    // A failed ASSERT in here is fatal, and googletest then skips the test body, so tests may use
    // the program and the scene without checking them again.
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(program.start());
        // Results of earlier tests (a cancelled run keeps what it made) would
        // take the names these tests expect: each starts with none.
        ASSERT_TRUE(QDir(kv::windows::ImageAnalysisResultFolder()).removeRecursively());
        dir = QString::fromStdString(kv::test::scratchDir());
        const QString copy = dir + QStringLiteral("/L7_ETMs.tif");
        // QFile::copy never overwrites: it returns false when the target exists, so the scratch
        // folder must not hold a scene yet.
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("L7_ETMs.tif")), copy));
        scene = addRaster(copy);
        ASSERT_TRUE(scene);
        program.view->FullExtent();
        // Emptied as the last step, so that tests counting messages see only what their own runs
        // told, not what starting or loading may have said.
        UiSeam::clearLog();
    }
    // Goes back through SetUp in reverse: the document's flag while the program still runs, then
    // the program, then the base fixture.
    void TearDown() override
    {
        program.doc->SetModifiedFlag(false);
        program.app.reset();
        AppTest::TearDown();
    }
    ComPtr<ILayerGroup> layers() const { return program.view->GetActiveMap().query<ILayerGroup>(); }
    // Returns an empty pointer when the view does not take the file, which callers must assert on.
    // Otherwise the layer is read from position 0, so nothing may be added in between.
    ComPtr<IRasterLayer> addRaster(const QString& path)
    {
        if (!program.view->AddDataFileToMap(nullptr, path, true)) return {};
        return layers()->layer(0).query<IRasterLayer>();
    }
    // The layer added last (the map puts new layers on top).
    ComPtr<IRasterLayer> newest() const { return layers()->layer(0).query<IRasterLayer>(); }
    // Gathers the names of all layers at the moment of the call, so a second run also hands over
    // the name of the first one's result. The return value is the number of layers added: 0 when
    // an operation is refused.
    int run(ImageOperation op, std::vector<ComPtr<IRasterLayer>> inputs, ImageOperationOptions options = {})
    {
        std::vector<std::string> names;
        for (int i = 0; i < layers()->count(); ++i) names.push_back(layers()->layer(i)->name());
        return kv::windows::RunImageOperation(program.view, op, inputs, names, options, program.frame);
    }
    // Reads the layer's file through GDAL, so that checks see what was written to disk and not
    // what the layer reports. The returned pointer closes the dataset when it goes out of scope.
    GDALDatasetUniquePtr open(IRasterLayer* layer) const
    {
        return kv::engine::openGdalDataset(layer->path(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    }
    ComPtr<IGraphicsLayer> graphics() const { return MapGraphicsLayer(program.view->GetActiveMap().get()); }
    // Takes map coordinates and puts the rectangle on the map's graphics layer. Selecting adds to
    // the current selection instead of replacing it; the clip shape test needs this to have two
    // graphics selected at once.
    ComPtr<IMapElement> rectangle(double x0, double y0, double x1, double y1, bool select = true)
    {
        auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
        element->setGeometry(kv::engine::makeEnvelope(x0, y0, x1, y1).query<IGeometry>().get());
        graphics()->add(element.get());
        if (select) graphics().query<IElementSelection>()->select(element.get());
        return element;
    }
    // The envelope of a shape's text.
    static OGREnvelope envelopeOf(const std::string& wkt)
    {
        OGRGeometry* g = nullptr;
        OGREnvelope e;
        // Text that cannot be parsed leaves the envelope as its constructor made it, without
        // failing here; the caller's comparison has to notice.
        if (OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &g) == OGRERR_NONE && g) g->getEnvelope(&e);
        // Accepts null too, so one call serves both the parsed and the unparsed case.
        OGRGeometryFactory::destroyGeometry(g);
        return e;
    }
    // Uses EXPECT because ASSERT only compiles in functions returning void. After a failure the
    // test goes on with the shape as it was left, and the error text is in the report.
    RasterClipShape clipShape()
    {
        RasterClipShape shape;
        std::string error;
        EXPECT_TRUE(kv::windows::FindRasterClipShape(*program.view, shape, error)) << error;
        return shape;
    }
};

}  // namespace

TEST_F(RasterOperationsRun, SharpenedResultsJoinTheMapUnderFreshNamesInTheUsersFolder)
{
    ImageOperationOptions sharpen;
    sharpen.filterIndex = 16;  // Sharpening 3x3
    ASSERT_EQ(run(ImageOperation::Filter, {scene}, sharpen), 1);
    ASSERT_EQ(layers()->count(), 2);
    const QFileInfo first(QString::fromStdString(newest()->path()));
    EXPECT_EQ(first.fileName(), QStringLiteral("Filter_Sharp3X3_L7_ETMs.tif"));
    EXPECT_EQ(first.absolutePath(), QDir(kv::windows::ImageAnalysisResultFolder()).absolutePath());
    EXPECT_TRUE(first.absolutePath().startsWith(QDir(qEnvironmentVariable("KESTRAVA_HOME")).absolutePath()));
    // The filter works band by band and must not drop any of the scene's six.
    EXPECT_EQ(newest()->bandCount(), 6);

    // The same input and settings again, so the first name is taken. The number goes after the
    // operation's part and not at the end: "Filter_Sharp3X3" plus "1" plus "_L7_ETMs", which reads
    // as 3X31.
    ASSERT_EQ(run(ImageOperation::Filter, {scene}, sharpen), 1);
    EXPECT_EQ(QFileInfo(QString::fromStdString(newest()->path())).fileName(),
              QStringLiteral("Filter_Sharp3X31_L7_ETMs.tif"));
    EXPECT_TRUE(UiSeam::messages().empty());
}

// The steps build on each other: every source stays in place while a stronger one is added, so
// each check shows which one wins and not merely which one exists. Moving a step changes what the
// later ones prove.
TEST_F(RasterOperationsRun, TheClipShapeComesFromGraphicsThenSelectedPolygonsThenTheView)
{
    // Nothing selected: the visible extent.
    program.view->mapControl()->setExtent({290000, 9112000, 292000, 9114000});
    // Lets events queued by the new extent run before the shape is asked for.
    QCoreApplication::processEvents();
    RasterClipShape shape = clipShape();
    EXPECT_EQ(shape.source, RasterClipShape::Source::VisibleExtent);
    // Compared with the bounds the display reports, not with the four numbers set above, so the
    // check holds even if the view fits the extent to its window.
    const WKSEnvelope visible = program.view->displayTransformation()->visibleBounds();
    EXPECT_NEAR(envelopeOf(shape.wkt).MinX, visible.minx, 1e-6);
    EXPECT_NEAR(envelopeOf(shape.wkt).MaxY, visible.maxy, 1e-6);

    // A selected polygon feature, given in degrees, in the map's system.
    const QString squares = dir + QStringLiteral("/squares.geojson");
    QFile f(squares);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"type":"FeatureCollection","features":[
      {"type":"Feature","properties":{"ID":1},"geometry":{"type":"Polygon","coordinates":[[[-34.88,-8.0],[-34.87,-8.0],[-34.87,-7.99],[-34.88,-7.99],[-34.88,-8.0]]]}},
      {"type":"Feature","properties":{"ID":2},"geometry":{"type":"Polygon","coordinates":[[[-34.85,-8.02],[-34.84,-8.02],[-34.84,-8.01],[-34.85,-8.01],[-34.85,-8.02]]]}}]})");
    // Closing writes out the buffered text; the layer added next reads the file from disk.
    f.close();
    ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, squares, true));
    auto polygons = layers()->layer(0);
    auto first = kv::com::make<kv::engine::SpatialFilter>();
    // Picks one of two squares. Had both been taken, the shape would span 0.04 degrees, some 4400
    // m, and fail the width check below.
    first->setWhereClause("ID = 1");
    polygons.query<IFeatureSelection>()->select(first.get(), kSelectReplace);
    shape = clipShape();
    EXPECT_EQ(shape.source, RasterClipShape::Source::Features);
    const OGREnvelope feature = envelopeOf(shape.wkt);
    EXPECT_GT(feature.MinX, 288776);  // metres of the scene's system, not degrees
    // A hundredth of a degree of longitude at 8 degrees south is about 1102 m; the 50 m leave room
    // for the projection's scale and the square's slight turn.
    EXPECT_NEAR(feature.MaxX - feature.MinX, 1100, 50);

    // A hidden layer's selection is ignored.
    polygons->setVisible(false);
    EXPECT_EQ(clipShape().source, RasterClipShape::Source::VisibleExtent);
    // Shown again because the next step needs the feature's selection to fall back on.
    polygons->setVisible(true);

    // A selected line graphic cuts nothing: still the feature.
    auto line = kv::com::createInstance<IMapElement>(kv::engine::CLSID_GeometryElement);
    OGRLineString path;
    path.addPoint(291000, 9113000);
    path.addPoint(292000, 9114000);
    line.query<IGeometryElement>()->setShape(kv::engine::fromOgr(&path).get());
    graphics()->add(line.get());
    graphics().query<IElementSelection>()->select(line.get());
    // The line is the only selected graphic here, so an answer of Graphics would mean that lines
    // are counted as areas.
    EXPECT_EQ(clipShape().source, RasterClipShape::Source::Features);

    // Selected area graphics win, a group's members among them.
    rectangle(290000, 9112000, 290500, 9112500);
    auto inner = rectangle(291000, 9113000, 291500, 9113600, false);
    // The helper has put it on the graphics layer; it is taken off so that it is reached only as
    // the group's member.
    graphics()->remove(inner.get());
    auto group = kv::com::createInstance<IMapGroupElement>(kv::engine::CLSID_GroupElement);
    group->addMember(inner.get());
    graphics()->add(group.query<IMapElement>().get());
    graphics().query<IElementSelection>()->select(group.query<IMapElement>().get());
    shape = clipShape();
    EXPECT_EQ(shape.source, RasterClipShape::Source::Graphics);
    const OGREnvelope united = envelopeOf(shape.wkt);
    // The union of 290000 to 290500 and 291000 to 291500 in x, and of 9112000 to 9112500 and
    // 9113000 to 9113600 in y. The line selected earlier runs on to (292000, 9114000), so these
    // maxima also show that it adds nothing.
    EXPECT_DOUBLE_EQ(united.MinX, 290000);
    EXPECT_DOUBLE_EQ(united.MinY, 9112000);
    EXPECT_DOUBLE_EQ(united.MaxX, 291500);
    EXPECT_DOUBLE_EQ(united.MaxY, 9113600);
}

TEST_F(RasterOperationsRun, ClipKeepsTheInsideAndMaskTheOutsideOfTheSelectedGraphic)
{
    // 20 x 10 cells of the scene, on cell edges.
    const double x0 = 288776.25 + 100 * kCell, y1 = 9120760.75 - 100 * kCell;
    rectangle(x0, y1 - 10 * kCell, x0 + 20 * kCell, y1);
    ASSERT_EQ(run(ImageOperation::Clip, {scene}), 1);
    GDALDatasetUniquePtr clipped = open(newest().get());
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->GetRasterXSize(), 20);
    EXPECT_EQ(clipped->GetRasterYSize(), 10);
    EXPECT_EQ(clipped->GetRasterCount(), 6);
    EXPECT_EQ(QFileInfo(QString::fromStdString(newest()->path())).fileName(), QStringLiteral("Clip_L7_ETMs.tif"));

    // Runs on the scene again, not on the clipped result, with the same rectangle still selected.
    ASSERT_EQ(run(ImageOperation::Mask, {scene}), 1);
    GDALDatasetUniquePtr masked = open(newest().get());
    ASSERT_TRUE(masked);
    // Unlike Clip, Mask keeps the full width of the scene and only blanks cells.
    EXPECT_EQ(masked->GetRasterXSize(), 349);
    int has = 0;
    const double fill = masked->GetRasterBand(1)->GetNoDataValue(&has);
    // Without a declared no-data value, fill would mean nothing and the two comparisons at the end
    // could not be trusted.
    ASSERT_TRUE(has);
    double inside = -1, outside = -1;
    // Column 105, row 105 lies in the rectangle; column 10, row 10, read next, lies well outside
    // it.
    ASSERT_EQ(masked->GetRasterBand(1)->RasterIO(GF_Read, 105, 105, 1, 1, &inside, 1, 1, GDT_Float64, 0, 0, nullptr),
              CE_None);
    ASSERT_EQ(masked->GetRasterBand(1)->RasterIO(GF_Read, 10, 10, 1, 1, &outside, 1, 1, GDT_Float64, 0, 0, nullptr),
              CE_None);
    EXPECT_EQ(inside, fill);
    EXPECT_NE(outside, fill);
}

TEST_F(RasterOperationsRun, SettingsAndInputsThatDoNotFitAreToldAndAddNothing)
{
    // Lists files of every kind, so a side file left behind would show up as well. A folder that
    // does not exist lists as empty.
    const QStringList before = QDir(kv::windows::ImageAnalysisResultFolder()).entryList(QDir::Files);
    ImageOperationOptions bands;
    bands.redBand = 3;
    bands.infraredBand = 7;  // the scene has 6
    EXPECT_EQ(run(ImageOperation::Ndvi, {scene}, bands), 0);
    // Fatal, because the next line reads the first message and must not run on an empty list.
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_EQ(UiSeam::messages()[0].text, QStringLiteral("Invalid red band or infrared band, please check Settings."));
    EXPECT_EQ(layers()->count(), 1);
    EXPECT_EQ(QDir(kv::windows::ImageAnalysisResultFolder()).entryList(QDir::Files), before);

    // A colour map of a raster without one: no result, and why.
    UiSeam::clearLog();
    EXPECT_EQ(run(ImageOperation::ColormapToRgb, {scene}), 0);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.startsWith(QStringLiteral("No output result!")));
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(QStringLiteral("L7_ETMs.tif")));
    EXPECT_EQ(QDir(kv::windows::ImageAnalysisResultFolder()).entryList(QDir::Files), before);
}

// Cancel on the progress dialog while four filters run in turn: the dialog
// stays until the run has stopped; the results made before Cancel join the
// map, the one under way and the rest leave no file, and nothing is told.
TEST_F(RasterOperationsRun, CancelDuringARunKeepsTheResultsMadeAndLeavesNoOtherFile)
{
    const QStringList before = QDir(kv::windows::ImageAnalysisResultFolder()).entryList({"*.tif"}, QDir::Files);
    // Below 0 means Cancel has not been clicked yet; the watcher uses it to click just once, and
    // the checks read it as the bar's value at that moment.
    int progressAtCancel = -1;
    bool shownAfterCancel = false;
    QTimer watch;
    // The timer ticks only while run() lets events through, so the test also needs the run to keep
    // the interface alive. The short interval gives it many chances to catch the bar between two
    // results.
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The dialog is made inside run(), which gives no handle to it, so it is looked for among
        // the application's windows.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
            auto* cancel = dialog ? dialog->findChild<QPushButton*>() : nullptr;
            if (!bar || !cancel || !dialog->isVisible()) continue;
            // Waiting for a value above 0 puts the click after some progress has been made and not
            // at the very start.
            if (progressAtCancel < 0 && bar->value() > 0) {
                progressAtCancel = bar->value();
                cancel->click();
                // click() calls the connected slots before it returns, and a plain QProgressDialog
                // hides itself on cancel, so this tells whether the dialog stayed open.
                shownAfterCancel = dialog->isVisible();
            }
        }
    });
    watch.start();
    ImageOperationOptions sharpen;
    sharpen.filterIndex = 16;
    // The bar moves on as each result is made.
    const int added = run(ImageOperation::Filter, {scene, scene, scene, scene}, sharpen);
    watch.stop();
    ASSERT_GT(progressAtCancel, 0) << "cancelled while the filters ran";
    // At 100 the run would have been over and Cancel would have proved nothing.
    ASSERT_LT(progressAtCancel, 100);
    EXPECT_TRUE(shownAfterCancel) << "the dialog waits for the run to stop";
    // Four inputs make 25 percent each: a bar at 50 means at least 2 results. More are allowed,
    // since one may be finished between the click and the stop.
    EXPECT_GE(added, progressAtCancel / 25) << "the results made before Cancel";
    EXPECT_LT(added, 4) << "the rest were not made";
    EXPECT_EQ(layers()->count(), 1 + added);
    EXPECT_TRUE(UiSeam::messages().empty());
    // One file for each added layer, so neither a half-written result nor a finished one without a
    // layer can hide here.
    EXPECT_EQ(QDir(kv::windows::ImageAnalysisResultFolder()).entryList({"*.tif"}, QDir::Files).size(),
              before.size() + added)
        << "no file of a result not made";
}

TEST_F(RasterOperationsRun, PanSharpeningTakesTheManyBandLayerAsMultispectralInEitherOrder)
{
    // A synthetic panchromatic band over the scene at twice its resolution.
    GDALDatasetUniquePtr sceneData = open(scene.get());
    double gt[6];
    sceneData->GetGeoTransform(gt);
    // Halves the cell from 28.5 m to 14.25 m and leaves the origin alone, so twice the columns,
    // 698 for the scene's 349, cover the same ground.
    gt[1] /= 2;
    gt[5] /= 2;
    const std::string panPath = (dir + QStringLiteral("/pan.tif")).toStdString();
    {
        // The inner block closes the dataset at its end; only then is the file complete for the
        // layer that opens it.
        GDALDatasetUniquePtr pan(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
            panPath.c_str(), 698, 704, 1, GDT_Byte, nullptr));
        pan->SetGeoTransform(gt);
        pan->SetProjection(sceneData->GetProjectionRef());
        std::vector<unsigned char> row(698);
        for (int y = 0; y < 704; ++y) {
            // A diagonal ramp from 60 to 109, which fits a byte and gives the band some variation
            // to sharpen with.
            for (int x = 0; x < 698; ++x) row[x] = static_cast<unsigned char>(60 + (x + y) % 50);
            ASSERT_EQ(pan->GetRasterBand(1)->RasterIO(GF_Write, 0, y, 698, 1, row.data(), 698, 1, GDT_Byte, 0, 0, nullptr),
                      CE_None);
        }
    }
    auto pan = addRaster(QString::fromStdString(panPath));
    ASSERT_TRUE(pan);
    // Named after the multispectral layer both times.
    const std::pair<std::vector<ComPtr<IRasterLayer>>, QString> runs[] = {
        {{pan, scene}, QStringLiteral("Pansharp_L7_ETMs.tif")},
        {{scene, pan}, QStringLiteral("Pansharp1_L7_ETMs.tif")},
    };
    for (const auto& [order, name] : runs) {
        // The order of the runs matters: the first takes the plain name, so the second must get
        // the one with "1".
        ASSERT_EQ(run(ImageOperation::PanSharpen, order), 1);
        EXPECT_EQ(QFileInfo(QString::fromStdString(newest()->path())).fileName(), name);
        GDALDatasetUniquePtr sharp = open(newest().get());
        EXPECT_EQ(sharp->GetRasterCount(), 4);  // weights for four bands at most
        // The result has the columns of the panchromatic band, not the 349 of the multispectral
        // one.
        EXPECT_EQ(sharp->GetRasterXSize(), 698);
    }
}
