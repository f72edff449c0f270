// The map view's Buffer command as the user meets it: offered once the map
// holds a feature layer, its dialog filled and accepted, the refusals told,
// and the written file added to the map on Yes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <cmath>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "common/strings/LocalizedStrings.h"
#include "common/values/ValueStore.h"
#include "document/CKestrava3View.h"
#include "engine/carto/IMap.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/ControlId.h"
#include "tests/app/AppTestSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;
using kv::framework::UiSeam;

namespace {

// Asks the active map at each call, so the result shows what a command has just added.
int layerCount(CMainFrame* frame)
{
    return kv::com::query<ILayerGroup>(frame->mapViewWnd()->GetActiveMap())->count();
}

}  // namespace

// The cases share one map, so their order matters: the two refused paths come first and must leave
// the count at 1, and the written one then raises it to 2.
TEST_F(AppTest, BufferCommandFollowsTheFeatureLayersAndAddsItsOutput)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    kv::framework::CommandRouter* router = frame->router();
    // The action is updated before it is read, so that the answer follows the map as it is now and
    // not as it was at the last update.
    auto enabled = [router](int id) {
        QAction* a = router->action(id);
        router->updateAction(a);
        return a->isEnabled();
    };
    EXPECT_FALSE(enabled(ID_TOOLS_BUFFER)) << "no feature layer in the map";
    addSampleLayer(frame, "world.shp");
    ASSERT_EQ(layerCount(frame), 1);
    EXPECT_TRUE(enabled(ID_TOOLS_BUFFER));

    const QString out = QString::fromStdString(kv::test::scratchDir()) + "/world_buffer.shp";
    // In the second case chopped(4) takes ".shp" off the sample's path, which leaves the same base
    // name with the ending ".KVG" in capitals. It is refused with a different message from the
    // existing shapefile in the first case.
    struct Case {
        QString path;
        uint32_t refusal;  // 0: written
    } cases[] = {
        {QString::fromStdString(kv::test::samplePath("world.shp")), IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA},
        {QString::fromStdString(kv::test::samplePath("world.shp")).chopped(4) + ".KVG", IDS_DBF_FILE_SHARING_VIOLATION_PLEASE},
        {out, 0},
    };
    for (const Case& c : cases) {
        // Stays false if the expected dialog does not come up, so the check after the command
        // fails in that case too.
        bool proposed = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1017);
            auto* distance = kv::framework::findControlAs<QLineEdit>(&d, 1013);
            auto* unit = kv::framework::findControlAs<QComboBox>(&d, 1027);
            // A dialog that lacks one of the three fields is not the buffer dialog and is
            // cancelled.
            if (!path || !distance || !unit) return kv::framework::IDCANCEL;
            // Has to be read before the next line replaces the proposed path.
            proposed = path->text().endsWith("_Buffer.kvg");
            path->setText(c.path);
            distance->setText("1");
            return kv::framework::IDOK;
        });
        UiSeam::clearLog();
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDYES; });
        router->execute(ID_TOOLS_BUFFER);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_TRUE(proposed) << "the output is proposed beside the layer's data";
        ASSERT_FALSE(UiSeam::messages().empty()) << c.path.toStdString();
        // For a refusal the first message must be the refusal itself and the map must stay as it
        // was; there is no output to check, so the round ends here.
        if (c.refusal) {
            EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(c.refusal)) << c.path.toStdString();
            EXPECT_EQ(layerCount(frame), 1);
            continue;
        }
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
        EXPECT_EQ(layerCount(frame), 2) << "Yes adds the written file to the map";
        // Opened from disk again, so that the count and the geometry kind come from the written
        // file and not from the layer in the map.
        auto written = kv::engine::openFeatureClass(out.toStdString());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->featureCount(nullptr), 177);
        EXPECT_EQ(written->geometryKind(), kGeometryPolygon);
    }
    app.ExitInstance();
}

// The quality option chosen in the dialog becomes the process's buffer settings
// as OK is pressed, before the output path is checked (a refused path still
// leaves them set for the buffers that follow).
TEST_F(AppTest, BufferQualityOptionSetsTheProcessBufferSettings)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    auto& store = kv::values::ValueStore::instance();
    // Default, option 1, comes last. By then option 2 has set other values, so the round shows
    // that Default writes its own values instead of leaving what is there. It also means that the
    // process-wide store ends the test with the Default settings.
    struct Case {
        int option;
        double angular;
        int64_t quadrant;
    } cases[] = {{0, 0.01745328, 30}, {2, 0.436332, 2}, {1, 0.0872664, 5}};
    for (const Case& c : cases) {
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* option = kv::framework::findControlAs<QComboBox>(&d, 1139);
            auto* path = kv::framework::findControlAs<QLineEdit>(&d, 1017);
            if (!option || !path) return kv::framework::IDCANCEL;
            // Holds in the later rounds as well, after another option was accepted: the dialog
            // opens at Default and does not take up the last choice.
            EXPECT_EQ(option->currentIndex(), 1) << "Default is proposed";
            option->setCurrentIndex(c.option);
            // The file exists, so the command stops at the refusal and writes nothing, while the
            // settings checked below must already be in place.
            path->setText(QString::fromStdString(kv::test::samplePath("world.shp")));
            return kv::framework::IDOK;
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDOK; });
        UiSeam::clearLog();
        frame->router()->execute(ID_TOOLS_BUFFER);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        ASSERT_FALSE(UiSeam::messages().empty());
        EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA));
        // The -1 given with each key is none of the expected values, so it cannot be mistaken for
        // a setting that was written.
        EXPECT_DOUBLE_EQ(store.real(kv::values::kBufferAngularTolerance, -1), c.angular) << c.option;
        EXPECT_DOUBLE_EQ(store.real(kv::values::kBufferDistanceTolerance, -1), 0.0) << c.option;
        EXPECT_EQ(store.integer(kv::values::kBufferQuadrant, -1), c.quadrant) << c.option;
    }
    app.ExitInstance();
}

// On a map in degrees the unit stays at decimal degrees (the map's unit), but
// the dialog shows what the distance comes to in the layer's own system, a
// layer in metres is buffered by the metres the degrees stand for, and a
// distance no shape on earth can take is refused, naming what it comes to.
TEST_F(AppTest, BufferDistanceInDegreesOfAMapIsShownAndTakenInTheLayersMetres)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    addSampleLayer(frame, "world.shp");
    // Points in ETRS89 / LAEA Europe (metres), written by GDAL.
    const QString points = kv::test::scratchFile("lux_3035.shp");
    {
        // The drivers have to be registered before one is looked up by name; the lookup gives null
        // otherwise.
        kv::engine::ensureGdal();
        auto* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        // A vector dataset has no raster size or bands, hence the zeros and the unknown type. The
        // dataset closes at the end of the block, which completes the file before the command
        // below adds it.
        std::unique_ptr<GDALDataset> ds(driver->Create(points.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRSpatialReference sr;
        sr.importFromEPSG(3035);
        OGRLayer* layer = ds->CreateLayer("lux_3035", &sr, wkbPoint, nullptr);
        OGRFieldDefn name("NAME", OFTString);
        layer->CreateField(&name);
        for (const auto& [x, y] : {std::pair{4040000.0, 2960000.0}, std::pair{4050000.0, 2980000.0}}) {
            OGRFeature f(layer->GetLayerDefn());
            OGRPoint p(x, y);
            // SetGeometry copies the point, so the local one may go out of scope.
            f.SetGeometry(&p);
            f.SetField("NAME", "p");
            ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
    }
    UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {points}, 1};
    });
    frame->router()->execute(ID_FILE_ADD_LAYER);
    UiSeam::setFileResponder({});
    ASSERT_EQ(layerCount(frame), 2);

    // One degree counts as about 111319.49 m, so 0.449157 degrees come to 49999.93 m, shown as
    // 50000. The second case types 50000, as a user would who takes the unit for metres.
    struct Case {
        const char* distance;
        const char* output;
        bool written;
    } cases[] = {{"0.449157", "lux_50km.shp", true}, {"50000", "lux_huge.shp", false}};
    for (const Case& c : cases) {
        const QString out = kv::test::scratchFile(c.output);
        QString shown;
        bool unitFixed = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* layer = kv::framework::findControlAs<QComboBox>(&d, 1239);
            auto* unit = kv::framework::findControlAs<QComboBox>(&d, 1027);
            layer->setCurrentIndex(layer->findText("lux_3035"));
            // Noted after the metre layer is picked, so it shows that the unit follows the map and
            // not the chosen layer.
            unitFixed = !unit->isEnabled() && unit->currentIndex() == 11;
            // Typed as the user's locale writes it: the comma stands for the point.
            auto* distance = kv::framework::findControlAs<QLineEdit>(&d, 1013);
            // Typed characters are inserted into the text already there, so the field is emptied
            // first. Key clicks go through the same input handling as a user's typing, which
            // setText would pass by.
            distance->clear();
            QTest::keyClicks(distance, QString::fromLatin1(c.distance).replace('.', QLocale().decimalPoint()));
            kv::framework::findControlAs<QLineEdit>(&d, 1017)->setText(out);
            // Read last, because the text depends on both the layer and the distance set above.
            shown = kv::framework::findControlAs<QLabel>(&d, 4412)->text();
            return kv::framework::IDOK;
        });
        UiSeam::clearLog();
        // No leaves the written file out of the map, so the second case starts with the same two
        // layers.
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDNO; });
        frame->router()->execute(ID_TOOLS_BUFFER);
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        EXPECT_TRUE(unitFixed) << "the unit list stays at the map's decimal degrees";
        ASSERT_FALSE(UiSeam::messages().empty());
        // The expected numbers are formatted with the current locale, so the comparison does not
        // depend on the separators of the machine it runs on.
        const QLocale locale;
        if (c.written) {
            EXPECT_EQ(shown, QStringLiteral("%1 decimal degrees = %2 m in lux_3035")
                                 .arg(locale.toString(0.449157, 'g', 9), locale.toString(50000.0, 'f', 0)));
            EXPECT_EQ(UiSeam::messages().front().text, LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP));
            std::unique_ptr<GDALDataset> ds(GDALDataset::Open(out.toUtf8().constData(), GDAL_OF_VECTOR));
            ASSERT_TRUE(ds);
            OGRLayer* layer = ds->GetLayer(0);
            ASSERT_EQ(layer->GetFeatureCount(), 2);
            // In the order in which the points were written, since the loop pairs features and
            // centres by position.
            const double centres[][2] = {{4040000.0, 2960000.0}, {4050000.0, 2980000.0}};
            int i = 0;
            for (auto& f : *layer) {
                const auto* ring = f->GetGeometryRef()->toPolygon()->getExteriorRing();
                for (int v = 0; v < ring->getNumPoints(); ++v) {
                    // The vertices are measured because they lie on the circle, while the edges
                    // between them run inside it. The tolerance of 50 m is a thousandth of the
                    // radius; a distance taken as metres without conversion would give a radius of
                    // less than half a metre.
                    const double r = std::hypot(ring->getX(v) - centres[i][0], ring->getY(v) - centres[i][1]);
                    EXPECT_NEAR(r, 50000.0, 50.0) << "vertex " << v;
                }
                ++i;
            }
        } else {
            EXPECT_TRUE(shown.contains("no shape can take it")) << shown.toStdString();
            // The refusal has to name the converted distance, so that the user sees what the typed
            // number came to.
            const QString message = UiSeam::messages().front().text;
            // 50,000 degrees come to 5,565,974,539 m in the layer's metres.
            EXPECT_TRUE(message.contains(locale.toString(50000 * 111319.4907932736, 'f', 0))) << message.toStdString();
            // The refusal comes before any output is left behind.
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
    app.ExitInstance();
}
