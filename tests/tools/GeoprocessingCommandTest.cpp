// The map view's Geoprocessing Tool command as the user meets it: offered
// once the map holds a feature layer, its operations enabled by the layers of
// the map, its refusals told, and a dissolve of the countries written and
// added to the map on Yes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <gdal_priv.h>
#include <geos_c.h>
#include <mutex>
#include <optional>
#include <ogrsf_frmts.h>
#include <set>
#include <thread>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "common/layers/LayerFunctions.h"
#include "common/values/ValueStore.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/SpatialFilter.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"
#include "tests/tools/OneThreadClass.h"
#include "tools/GeoprocessingTipPicture.h"
#include "tools/TopologyTolerance.h"
#include "engine/geometry/SpatialReferences.h"

using kv::com::ComPtr;
using namespace kv::ids;
using kv::framework::findControlAs;
using kv::framework::UiSeam;

namespace geoprocessing_command_test {

constexpr int kDissolveRadio = 6702;

int mapLayerCount(CMainFrame* frame)
{
    return kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count();
}

// Which of the five operations the dialog offers, as "DMCIU" with "-" for a disabled one.
QString offered(QDialog& d)
{
    QString s;
    const char letters[] = "DMCIU";
    for (int i = 0; i < 5; ++i) {
        auto* radio = findControlAs<QRadioButton>(&d, kDissolveRadio + i);
        s += radio && radio->isEnabled() ? QChar(letters[i]) : QChar('-');
    }
    return s;
}

// A projected shapefile (metres) of polygons given as text, each with "NAME".
void writeNamedPolygons(const QString& path, const std::vector<std::pair<const char*, const char*>>& rows)
{
    kv::engine::ensureGdal();
    auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    std::unique_ptr<GDALDataset> ds(driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRSpatialReference sr;
    sr.SetWellKnownGeogCS("WGS84");
    sr.SetUTM(33, TRUE);
    OGRLayer* layer = ds->CreateLayer("named", &sr, wkbPolygon, nullptr);
    OGRFieldDefn name("NAME", OFTString);
    layer->CreateField(&name);
    for (const auto& [wkt, value] : rows) {
        OGRFeature f(layer->GetLayerDefn());
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(wkt, nullptr, &g);
        f.SetGeometryDirectly(g);
        f.SetField("NAME", value);
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
}

// The shapes of a written layer (read as the program reads it): their number
// of parts and their area.
std::vector<std::pair<int, double>> partsAndAreas(const QString& path)
{
    std::vector<std::pair<int, double>> out;
    auto fc = kv::engine::openFeatureClass(path.toStdString());
    EXPECT_TRUE(fc) << path.toStdString();
    if (!fc) return out;
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    auto cursor = fc->search(nullptr);
    while (auto f = cursor->next()) {
        const std::vector<uint8_t> wkb = f->shapeWkb();
        GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, wkb.data(), wkb.size());
        if (!g) continue;
        double area = 0;
        GEOSArea_r(h, g, &area);
        out.emplace_back(GEOSGetNumGeometries_r(h, g), area);
        GEOSGeom_destroy_r(h, g);
    }
    GEOSWKBReader_destroy_r(h, reader);
    GEOS_finish_r(h);
    return out;
}

}  // namespace geoprocessing_command_test

using namespace geoprocessing_command_test;

TEST(TopologyTolerance, RoundTenthsOfACentimetre)
{
    const struct {
        double metres;
        const char* text;
    } cases[] = {{1, "0.01"}, {0.3048, "0.05"}, {0.001, "10"}, {0, "0.01"}, {1000, "0.00001"}};
    for (const auto& c : cases) EXPECT_EQ(TopologyToleranceText(c.metres), QString(c.text)) << c.metres;
}

TEST(TopologyTolerance, GoesIntoTheUnitsOfTheDataWorkedOn)
{
    auto degrees = kv::engine::spatialReferenceFromCode(4326);
    auto metres = kv::engine::spatialReferenceFromCode(3857);
    auto feet = kv::engine::spatialReferenceFromCode(2227);  // US survey feet
    ASSERT_TRUE(degrees && metres && feet);
    // A centimetre of a map in metres over data in degrees: about 9e-8 degrees,
    // not a grid of hundredths of a degree (a kilometre).
    EXPECT_NEAR(ToleranceInDataUnits(0.01, 1.0, degrees.get()), 0.01 / 111319.49, 1e-10);
    EXPECT_DOUBLE_EQ(ToleranceInDataUnits(0.01, 1.0, metres.get()), 0.01);
    EXPECT_NEAR(ToleranceInDataUnits(0.01, 1.0, feet.get()), 0.01 / 0.3048006096, 1e-9);
    // A map in degrees over data in metres.
    EXPECT_NEAR(ToleranceInDataUnits(1e-7, 111319.49, metres.get()), 0.0111319, 1e-6);
    // Data of no known system: as given.
    EXPECT_DOUBLE_EQ(ToleranceInDataUnits(0.05, 0.3048, nullptr), 0.05);
}

TEST_F(AppTest, GeoprocessingToolFollowsTheLayersRefusesAndAddsItsOutput)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    kv::framework::CommandRouter* router = frame->router();
    auto enabled = [router](int id) {
        QAction* a = router->action(id);
        router->updateAction(a);
        return a->isEnabled();
    };
    EXPECT_FALSE(enabled(ID_TOOLS_GEOPROCESSING_TOOL)) << "no feature layer in the map";

    // Runs the command; the responder sees the dialog after its initialisation.
    auto run = [&](const std::function<int(QDialog&)>& respond) {
        UiSeam::clearLog();
        UiSeam::setDialogResponder(respond);
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        router->execute(ID_TOOLS_GEOPROCESSING_TOOL);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
    };

    // The operations offered as layers arrive: one polygon layer, then a point
    // layer, then a second polygon layer.
    const struct {
        const char* sample;
        const char* offered;
        int mergeInputs;  // layers the Merge input list shows
    } steps[] = {{"world.shp", "D----", 0}, {"naturalearth_cities.shp", "D-CI-", 0}, {"nc.shp", "DMCIU", 2}};
    for (const auto& step : steps) {
        addSampleLayer(frame, step.sample);
        EXPECT_TRUE(enabled(ID_TOOLS_GEOPROCESSING_TOOL));
        QString seen;
        int mergeInputs = -1;
        run([&](QDialog& d) {
            seen = offered(d);
            if (auto* merge = findControlAs<QRadioButton>(&d, kDissolveRadio + 1); merge && merge->isEnabled()) {
                merge->click();
                mergeInputs = findControlAs<QComboBox>(&d, 1138)->count();
            }
            return kv::framework::IDCANCEL;
        });
        EXPECT_EQ(seen, QString(step.offered)) << step.sample;
        if (step.mergeInputs) EXPECT_EQ(mergeInputs, step.mergeInputs) << step.sample;
    }
    ASSERT_EQ(mapLayerCount(frame), 3);

    // Refusals, each told in its message before anything is written.
    const QString world = QString::fromStdString(kv::test::samplePath("world.shp"));
    const QString out = QString::fromStdString(kv::test::scratchDir()) + "/world_by_continent.shp";
    struct Refusal {
        int operation;          // radio offset
        const char* input;      // layer name in the input list
        const char* operand;    // layer name in the operation list (none: as offered)
        QString path;
        uint32_t message;
    } refusals[] = {
        {0, "world", nullptr, world, IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA},
        {0, "world", nullptr, world.chopped(4) + ".KVG", IDS_DBF_FILE_SHARING_VIOLATION_PLEASE},
        {0, "naturalearth_cities", nullptr, QString::fromStdString(kv::test::scratchDir()) + "/cities.KVG",
         IDS_KVG_FORMAT_DOESNT_SUPPORT_MULTI},
        {3, "world", "world", out, IDS_CONFLICTS_OCCURRED_IN_THE_OPERATION},
    };
    auto choose = [](QComboBox* box, const char* name) {
        const int i = box->findText(QString::fromLatin1(name));
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
        return i >= 0;
    };
    for (const Refusal& r : refusals) {
        bool chosen = false;
        run([&](QDialog& d) {
            findControlAs<QRadioButton>(&d, kDissolveRadio + r.operation)->click();
            chosen = choose(findControlAs<QComboBox>(&d, 1138), r.input);
            if (r.operand) chosen = chosen && choose(findControlAs<QComboBox>(&d, 1139), r.operand);
            findControlAs<QLineEdit>(&d, 1234)->setText(r.path);
            return kv::framework::IDOK;
        });
        EXPECT_TRUE(chosen) << r.path.toStdString();
        ASSERT_FALSE(UiSeam::messages().empty()) << r.path.toStdString();
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(r.message)) << r.path.toStdString();
        EXPECT_EQ(mapLayerCount(frame), 3);
    }
    EXPECT_FALSE(QFileInfo::exists(out));

    // Dissolve of the countries by continent with the sum of their population
    // chosen in the Field Statistics dialog, offered to the map and added on Yes.
    bool proposed = false;
    bool statisticsShown = false;
    run([&](QDialog& d) {
        if (d.windowTitle() == QLatin1String("Field Statistics")) {
            auto* fields = findControlAs<QListWidget>(&d, 1011);
            for (int i = 0; i < fields->count(); ++i)
                if (fields->item(i)->text() == QLatin1String("pop")) {
                    statisticsShown = true;
                    fields->setCurrentRow(i);
                    fields->item(i)->setCheckState(Qt::Checked);
                    findControlAs<QCheckBox>(&d, 6805)->click();  // Sum
                }
            return kv::framework::IDOK;
        }
        choose(findControlAs<QComboBox>(&d, 1138), "world");
        auto* path = findControlAs<QLineEdit>(&d, 1234);
        proposed = path->text().endsWith("_Dissolve.kvg");
        auto* field = findControlAs<QComboBox>(&d, 1231);
        field->setCurrentIndex(field->findText("continent"));
        findControlAs<QPushButton>(&d, 6710)->click();
        path->setText(out);
        return kv::framework::IDOK;
    });
    EXPECT_TRUE(proposed) << "the output is proposed beside the layer's data";
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
    EXPECT_EQ(mapLayerCount(frame), 4) << "Yes adds the written file to the map";
    auto written = kv::engine::openFeatureClass(out.toStdString());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->featureCount(nullptr), 8);
    EXPECT_EQ(written->geometryKind(), kGeometryPolygon);
    EXPECT_TRUE(statisticsShown);
    EXPECT_GE(written->fields()->find("SUM_pop"), 0) << "the statistics chosen reach the output";

    // With countries of Africa selected the dialog uses only them: one feature.
    ComPtr<IFeatureSelection> selection;
    LayerArray layers;
    CollectLayers(kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap()).get(), layers, true, false, true);
    for (const auto& layer : layers)
        if (QString::fromStdString(layer->name()) == QLatin1String("world")) selection = kv::com::query<IFeatureSelection>(layer);
    ASSERT_TRUE(selection);
    auto africa = kv::com::make<kv::engine::SpatialFilter>();
    africa->setWhereClause("continent = 'Africa'");
    selection->select(static_cast<IFeatureFilter*>(africa.get()), kSelectReplace);
    ASSERT_GT(selection->count(), 40);
    const QString selectedOut = QString::fromStdString(kv::test::scratchDir()) + "/africa.shp";
    bool selectedOnly = false;
    run([&](QDialog& d) {
        choose(findControlAs<QComboBox>(&d, 1138), "world");
        selectedOnly = findControlAs<QCheckBox>(&d, 6709)->isChecked();
        auto* field = findControlAs<QComboBox>(&d, 1231);
        field->setCurrentIndex(field->findText("continent"));
        findControlAs<QLineEdit>(&d, 1234)->setText(selectedOut);
        return kv::framework::IDOK;
    });
    EXPECT_TRUE(selectedOnly) << "a layer with selected features offers them, checked";
    auto africaOut = kv::engine::openFeatureClass(selectedOut.toStdString());
    ASSERT_TRUE(africaOut);
    EXPECT_EQ(africaOut->featureCount(nullptr), 1);
    app.ExitInstance();
}

// A layer whose data offers no reading copy is read on the interface thread
// only (the map may draw it meanwhile), and the run still writes its output.
TEST_F(AppTest, GeoprocessingToolReadsOneThreadDataOnTheInterfaceThread)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    LayerArray layers;
    CollectLayers(kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap()).get(), layers, true, false, true);
    ASSERT_EQ(layers.size(), 1u);
    auto layer = kv::com::query<IFeatureLayer>(layers.front());
    ASSERT_TRUE(layer);
    ComPtr<IFeatureClass> real = layer->featureClass();
    auto oneThread = kv::com::make<kv::test::OneThreadClass>(real.get());
    layer->setFeatureClass(oneThread.get());

    const QString out = QString::fromStdString(kv::test::scratchDir()) + "/one_thread_by_continent.shp";
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* field = findControlAs<QComboBox>(&d, 1231);
        field->setCurrentIndex(field->findText("continent"));
        findControlAs<QLineEdit>(&d, 1234)->setText(out);
        return kv::framework::IDOK;
    });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
    frame->router()->execute(ID_TOOLS_GEOPROCESSING_TOOL);
    UiSeam::setDialogResponder({});
    UiSeam::setMessageResponder({});

    EXPECT_EQ(oneThread->readers(), std::set<std::thread::id>{std::this_thread::get_id()});
    auto written = kv::engine::openFeatureClass(out.toStdString());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->featureCount(nullptr), 8);
    layer->setFeatureClass(real.get());
    app.ExitInstance();
}

// Clip to roads.shp where a raster roads.tif keeps its coordinate system in
// roads.prj: the dialog shows why the output is refused, and the raster and
// its .prj stay byte for byte.
TEST_F(AppTest, GeoprocessingToolRefusesAnOutputBesideARasterOfItsName)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    addSampleLayer(frame, "nc.shp");
    const QDir folder(QString::fromStdString(kv::test::scratchDir()));
    {
        GDALDriver* tiff = kv::engine::gdalDriverNamed("GTiff");
        ASSERT_TRUE(tiff);
        std::unique_ptr<GDALDataset> raster(tiff->Create(folder.filePath("roads.tif").toUtf8().constData(), 8, 8, 1, GDT_Byte, nullptr));
        ASSERT_TRUE(raster);
        double transform[6] = {-85, 0.5, 0, 37, 0, -0.5};
        raster->SetGeoTransform(transform);
        QFile prj(folder.filePath("roads.prj"));
        ASSERT_TRUE(prj.open(QIODevice::WriteOnly));
        prj.write("GEOGCS[\"NAD27\",DATUM[\"North_American_Datum_1927\",SPHEROID[\"Clarke 1866\",6378206.4,294.978698213898]],"
                  "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    }
    auto bytes = [&](const char* name) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray tif = bytes("roads.tif"), prj = bytes("roads.prj");
    auto choose = [](QComboBox* box, const char* name) {
        const int i = box->findText(QString::fromLatin1(name));
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
        return i >= 0;
    };
    bool chosen = false;
    UiSeam::clearLog();
    UiSeam::setDialogResponder([&](QDialog& d) {
        findControlAs<QRadioButton>(&d, kDissolveRadio + 2)->click();  // Clip
        chosen = choose(findControlAs<QComboBox>(&d, 1138), "world") && choose(findControlAs<QComboBox>(&d, 1139), "nc");
        findControlAs<QLineEdit>(&d, 1234)->setText(folder.filePath("roads.shp"));
        return kv::framework::IDOK;
    });
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
    frame->router()->execute(ID_TOOLS_GEOPROCESSING_TOOL);
    UiSeam::setDialogResponder({});
    UiSeam::setMessageResponder({});
    EXPECT_TRUE(chosen);
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().front().text.contains(
        QStringLiteral("roads.shp would overwrite roads.prj, which belongs to other data of that name; choose another name.")))
        << UiSeam::messages().front().text.toStdString();
    EXPECT_EQ(bytes("roads.tif"), tif);
    EXPECT_EQ(bytes("roads.prj"), prj);
    EXPECT_EQ(folder.entryList({QStringLiteral("roads.*")}, QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("roads.prj"), QStringLiteral("roads.tif")}));
    EXPECT_EQ(mapLayerCount(frame), 2);
    app.ExitInstance();
}

// The tolerance the tool proposes (a centimetre of a map in metres) is the
// process's topology tolerance while the dissolve runs: two squares 4 mm apart
// fall together into one. The setting before the run comes back after it, also
// after a failed run, and a setting that was not there is taken out again.
TEST_F(AppTest, GeoprocessingToleranceSnapsTheRunAndIsRestored)
{
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    const QString input = scratch.filePath("near.shp");
    writeNamedPolygons(input, {{"POLYGON((0 0,10 0,10 10,0 10,0 0))", "a"},
                               {"POLYGON((10.004 0,20.004 0,20.004 10,10.004 10,10.004 0))", "a"}});
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    UiSeam::setFileResponder([input](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {input}, 1};
    });
    frame->router()->execute(ID_FILE_ADD_LAYER);
    UiSeam::setFileResponder({});
    ASSERT_EQ(mapLayerCount(frame), 1);

    auto& store = kv::values::ValueStore::instance();
    const std::string name = kv::values::kTopologyFuzzyTolerance;
    struct Case {
        const char* output;
        std::optional<double> before;  // the setting before the run (none: not set)
        bool written;
    } cases[] = {
        {"near_dissolved.shp", std::nullopt, true},
        {"near_again.kvg", 0.25, true},
        {"no such folder/near.shp", 0.25, false},
    };
    for (const Case& c : cases) {
        if (c.before) store.write(name, *c.before);
        else
            store.eraseValue(name);
        const QString out = scratch.filePath(c.output);
        QString proposed;
        std::optional<double> during;
        UiSeam::clearLog();
        UiSeam::setDialogResponder([&](QDialog& d) {
            proposed = findControlAs<QLineEdit>(&d, 1013)->text();
            auto* field = findControlAs<QComboBox>(&d, 1231);
            field->setCurrentIndex(field->findText("NAME"));
            findControlAs<QLineEdit>(&d, 1234)->setText(out);
            // Seen from the interface thread while the operation runs.
            QObject::connect(findControlAs<QProgressBar>(&d, 1237), &QProgressBar::valueChanged, &d, [&](int v) {
                if (v > 0 && !during) during = store.real(name, -1);
            });
            return kv::framework::IDOK;
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
        frame->router()->execute(ID_TOOLS_GEOPROCESSING_TOOL);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_EQ(proposed, QStringLiteral("0.01")) << "a centimetre of a map in metres";
        ASSERT_TRUE(during.has_value()) << c.output;
        EXPECT_DOUBLE_EQ(*during, 0.01) << c.output;
        EXPECT_EQ(store.read(name).has_value(), c.before.has_value()) << c.output;
        if (c.before) EXPECT_DOUBLE_EQ(store.real(name, -1), *c.before) << c.output;
        ASSERT_FALSE(UiSeam::messages().empty());
        if (!c.written) {
            EXPECT_NE(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
            continue;
        }
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
        const auto shapes = partsAndAreas(out);
        ASSERT_EQ(shapes.size(), 1u) << c.output;
        EXPECT_EQ(shapes[0].first, 1) << c.output << ": the gap below the tolerance is closed";
        EXPECT_NEAR(shapes[0].second, 200.0, 1e-6) << c.output << ": the vertices snapped to the centimetre";
    }
    store.eraseValue(name);
    app.ExitInstance();
}

// The tip shows a picture of the chosen operation, drawn by the program: five
// different pictures, each with something in both of its halves (what goes in
// and what comes out), and the dialog's picture control follows the radios.
TEST_F(AppTest, GeoprocessingTipPictureShowsTheChosenOperation)
{
    auto picture = [](int operation, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintGeoprocessingTip(painter, QRectF(QPointF(0, 0), QSizeF(size)), operation);
        painter.end();
        return image;
    };
    auto drawnIn = [](const QImage& image, int from, int to) {
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < to; ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
        return drawn;
    };
    std::vector<QImage> pictures;
    for (int op = 0; op < 5; ++op) {
        const QImage image = picture(op, QSize(240, 84));
        EXPECT_GT(drawnIn(image, 0, 100), 400) << "inputs of operation " << op;
        EXPECT_GT(drawnIn(image, 140, 240), 400) << "result of operation " << op;
        for (const QImage& other : pictures) EXPECT_NE(image, other) << "operation " << op;
        pictures.push_back(image);
    }
    EXPECT_EQ(drawnIn(picture(5, QSize(240, 84)), 0, 240), 0) << "no picture for an unknown operation";

    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    addSampleLayer(frame, "nc.shp");
    std::vector<int> shown;
    bool sameAsDrawn = true;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* control = findControlAs<CGeoprocessingTipPicture>(&d, 1011);
        if (!control) return kv::framework::IDCANCEL;
        for (int op : {2, 4, 0, 1, 3}) {
            findControlAs<QRadioButton>(&d, kDissolveRadio + op)->click();
            shown.push_back(control->tipOperation());
            // The first drawing settles the dialog's layout (a hidden dialog lays out late).
            control->grab();
            const QSize size = control->size();
            QImage seen(size, QImage::Format_ARGB32);
            seen.fill(Qt::white);
            control->render(&seen, QPoint(), QRegion(), QWidget::DrawChildren);
            sameAsDrawn = sameAsDrawn && !size.isEmpty() && seen == picture(op, size);
        }
        return kv::framework::IDCANCEL;
    });
    frame->router()->execute(ID_TOOLS_GEOPROCESSING_TOOL);
    UiSeam::setDialogResponder({});
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 0, 1, 3}));
    EXPECT_TRUE(sameAsDrawn) << "the control shows the picture of the chosen operation";
    app.ExitInstance();
}

// The dialog offers the last run's operation and layers again, by identity:
// the output added to the map between the runs moves the layers down the
// lists, and a choice by place would pick the wrong one. Changing the
// operation keeps the chosen input. The menu names the tool as its dialog does.
TEST_F(AppTest, GeoprocessingToolRemembersItsLayersAcrossRuns)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    for (const char* sample : {"nc.shp", "naturalearth_cities.shp", "world.shp"}) addSampleLayer(frame, sample);
    ASSERT_EQ(mapLayerCount(frame), 3);
    auto choose = [](QComboBox* box, const char* name) {
        const int i = box->findText(QString::fromLatin1(name));
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
        return i >= 0;
    };
    struct Seen {
        QString title, input, other;
        int operation = -1;
    };
    auto run = [&](const std::function<int(QDialog&, Seen&)>& respond) {
        Seen seen;
        UiSeam::clearLog();
        UiSeam::setDialogResponder([&](QDialog& d) {
            seen.title = d.windowTitle();
            for (int i = 0; i < 5; ++i)
                if (findControlAs<QRadioButton>(&d, kDissolveRadio + i)->isChecked()) seen.operation = i;
            seen.input = findControlAs<QComboBox>(&d, 1138)->currentText();
            seen.other = findControlAs<QComboBox>(&d, 1139)->currentText();
            return respond(d, seen);
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        frame->router()->execute(ID_TOOLS_GEOPROCESSING_TOOL);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        return seen;
    };

    // Intersect the cities with nc; on the way, Union then Intersect keep nc as the input.
    const QString out = QString::fromStdString(kv::test::scratchDir()) + "/remembered_cities.shp";
    QString keptAcrossOperations;
    const Seen first = run([&](QDialog& d, Seen&) {
        findControlAs<QRadioButton>(&d, kDissolveRadio + 4)->click();  // Union: polygons only
        choose(findControlAs<QComboBox>(&d, 1138), "nc");
        findControlAs<QRadioButton>(&d, kDissolveRadio + 3)->click();  // Intersect
        keptAcrossOperations = findControlAs<QComboBox>(&d, 1138)->currentText();
        choose(findControlAs<QComboBox>(&d, 1139), "world");
        findControlAs<QLineEdit>(&d, 1234)->setText(out);
        return kv::framework::IDOK;
    });
    EXPECT_EQ(keptAcrossOperations, "nc");
    EXPECT_EQ(first.operation, 0) << "the first dialog of the session starts at Dissolve";
    ASSERT_TRUE(QFileInfo::exists(out));
    ASSERT_EQ(mapLayerCount(frame), 4) << "the output joined the map, at the top of the lists";

    const Seen second = run([](QDialog&, Seen&) { return kv::framework::IDCANCEL; });
    EXPECT_EQ(second.operation, 3);
    EXPECT_EQ(second.input, "nc");
    EXPECT_EQ(second.other, "world");

    // The menu item's words are the dialog's.
    QString menu = frame->router()->action(ID_TOOLS_GEOPROCESSING_TOOL)->text();
    menu.remove(QLatin1Char('&'));
    EXPECT_EQ(menu, second.title + QStringLiteral("..."));
    app.ExitInstance();
}
