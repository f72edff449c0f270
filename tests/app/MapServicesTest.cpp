// The services that the layer functions, the unit conversions and the map
// view ask of the running program: the active map, its metres per map unit,
// and the pyramid offer for large rasters.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <gdal_priv.h>

#include "app/CDlgPromptPyramid.h"
#include "app/CMainFrame.h"
#include "app/ProgramForDocument.h"
#include "common/layers/LayerFunctions.h"
#include "common/values/Units.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentHost.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IRaster.h"
#include "platform/com/Activation.h"
#include "tests/app/AppTestSupport.h"

using kv::com::ComPtr;
using kv::engine::GdalDatasetPtr;
using namespace kv::framework;

namespace {

// Gives the path as a QString for the view's calls; GDAL is opened with the support function's own
// string.
QString samplePath(const char* name) { return QString::fromStdString(kv::test::samplePath(name)); }

ComPtr<IMapLayer> lastLayer(IMap* map)
{
    // Null when the map has no layer group or the group is empty, so callers that go on to use the
    // layer need one added first.
    auto group = kv::com::query<ILayerGroup>(map);
    return group && group->count() > 0 ? group->layer(group->count() - 1) : nullptr;
}

}  // namespace

TEST_F(AppTest, LayerFunctionsAndTheDocumentsMapUnitFollowTheActiveMap)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CKestrava3View* view = app.mainFrame()->mapViewWnd();
    ASSERT_TRUE(view);
    ComPtr<IMap> world = view->GetActiveMap();
    const QString countries = samplePath("world.gpkg");
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, countries, false));

    // No map given: the active map is searched.
    EXPECT_EQ(FindLayerByDataSource(countries.toStdString()), -1);
    auto parent = FindLayerParent(nullptr, lastLayer(world.get()).get(), true);
    EXPECT_TRUE(kv::com::sameObject(parent, world.query<ILayerGroup>()));

    // Geographic coordinates: one degree along the equator.
    CKestrava3Doc* doc = view->document();
    ASSERT_TRUE(doc);
    // One degree on the equator of the WGS 84 ellipsoid: 6378137 m times pi / 180 is 111319.49 m.
    EXPECT_NEAR(doc->KnownMetersPerMapUnit(), 111319.49079, 1e-3);
    double length = 2.0;
    // The length is converted in place: 2 degrees times 111319.49 m, divided by 1000, is 222.639
    // km.
    ConvertLengthUnits(doc->KnownMetersPerMapUnit(), kUnitKilometers, length);
    EXPECT_NEAR(length, 222.63898, 1e-4);

    // Another map made active answers for itself.
    auto utm = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    view->AddMapFrame(utm.get(), true);
    // From here on, calls without a map mean this one. Its raster is in UTM metres, so one map
    // unit is one metre.
    view->ActivateMapFrame(utm.get(), true);
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, samplePath("olinda_dem_utm25s.tif"), false));
    EXPECT_EQ(FindLayerByDataSource(countries.toStdString()), 0) << "the countries are in the other map";
    EXPECT_DOUBLE_EQ(doc->KnownMetersPerMapUnit(), 1.0);
}

TEST_F(AppTest, ALargeRasterWithoutPyramidsIsOfferedThemAndYesBuildsThem)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CKestrava3View* view = app.mainFrame()->mapViewWnd();
    ASSERT_TRUE(view);
    // A copy of the sample without its overviews.
    const QString copy = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("offer.tif");
    {
        // Has to come before the driver is looked up, because GDAL finds no driver by name until
        // its drivers are registered.
        kv::engine::ensureGdal();
        GdalDatasetPtr source = kv::engine::openGdalDataset(kv::test::samplePath("L7_ETMs.tif"), GDAL_OF_RASTER);
        ASSERT_TRUE(source);
        // GDAL's plain copy to GeoTIFF takes the full-size image and leaves the overviews behind.
        // Both datasets go out of scope with this block, so the file is closed before the view
        // opens it.
        GdalDatasetPtr plain(GetGDALDriverManager()->GetDriverByName("GTiff")->CreateCopy(
            copy.toUtf8().constData(), source.get(), FALSE, nullptr, nullptr, nullptr));
        ASSERT_TRUE(plain);
        ASSERT_EQ(plain->GetRasterBand(1)->GetOverviewCount(), 0);
    }

    // The program's own answers, on a screen of a size the test chooses.
    struct SmallScreen : kv::app::ProgramForDocument {
        QSize size;
        QSize screenSize() override { return size; }
    } screen;
    // The host gets the running program's settings and window before it is put in the slot. The
    // scoped entry is declared after it and so is destroyed first.
    screen.lend(app, app.customization, app.openingCommandLineDocument);
    screen.setFrame(app.mainFrame());
    kv::framework::ScopedInterface<IDocumentHost> onSmallScreen(documentHostSlot(), screen);
    // 2 means ask each time, 1 build without asking and 0 do not build, as the cases of the next
    // test show.
    app.pyramidask = 2;
    QString title;
    int prompts = 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* prompt = qobject_cast<CDlgPromptPyramid*>(&d);
        if (!prompt) return IDCANCEL;
        ++prompts;
        title = prompt->windowTitle();
        prompt->rememberBox()->setChecked(true);
        prompt->OnYes();
        return IDOK;
    });

    // One pixel wider than the raster: no offer.
    screen.size = QSize(350, 100);
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, copy, false));
    EXPECT_EQ(prompts, 0);
    auto group = view->GetActiveMap().query<ILayerGroup>();
    // Taken out again so that the second adding starts from an empty map, as the first did.
    group->remove(group->layer(0).get());

    // The raster is 349 pixels wide. At a screen width of 350 there was no offer, although its 352
    // rows exceed the height of 100; at 349 the width is reached and the offer comes.
    screen.size = QSize(349, 100);
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, copy, false));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(title, QStringLiteral("Build pyramids for offer (349 x 352)"));
    EXPECT_EQ(app.pyramidask, 1) << "Yes with the box ticked: build from now on without asking";
    auto raster = lastLayer(view->GetActiveMap().get()).query<IRasterLayer>();
    ASSERT_TRUE(raster);
    auto pyramids = raster->raster().query<IRasterPyramids>();
    ASSERT_TRUE(pyramids);
    EXPECT_TRUE(pyramids->hasPyramids()) << "the layer's own raster sees them";
    EXPECT_TRUE(QFile::exists(copy + ".ovr"));
    // The status bar showed how far the build got, and no longer shows it.
    QProgressBar* bar = app.mainFrame()->paneProgress();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 100);
    // The bar keeps its last value while hidden, so 100 of 100 shows that the build reported its
    // progress to the end.
    EXPECT_EQ(bar->value(), 100);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(AppTest, PyramidPromptRemembersTheChoiceOnlyWhenAskedAndNeverOnCancel)
{
    struct Case {
        int button;  // 1 Yes, -1 No, 0 Cancel
        bool remember;
        bool builds;
        int setting;
    };
    // The third case builds but leaves the setting at 2, as the box is not ticked. The last one
    // has the box ticked and still keeps 2, since Cancel stores nothing.
    for (const Case& c : {Case{1, true, true, 1}, Case{-1, true, false, 0}, Case{1, false, true, 2}, Case{0, true, false, 2}}) {
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto& dlg = static_cast<CDlgPromptPyramid&>(d);
            dlg.rememberBox()->setChecked(c.remember);
            if (c.button == 1) dlg.OnYes();
            if (c.button == -1) dlg.OnNo();
            // Cancel presses neither button, so the result code is all that tells the prompt about
            // it.
            return c.button == 0 ? IDCANCEL : IDOK;
        });
        // Starts at 2 for each case, because Ask changes it in place and one case's choice must
        // not reach the next.
        int setting = 2;
        EXPECT_EQ(CDlgPromptPyramid::Ask(nullptr, setting), c.builds);
        EXPECT_EQ(setting, c.setting);
    }
}
