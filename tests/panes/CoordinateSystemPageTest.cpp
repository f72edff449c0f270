// The map's coordinate system as the user sets it: the page in the map's
// property sheet, the catalogue picker, the editor, the favourites file and
// the datum transformations, through the running program's view and document.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

#include "app/CMainFrame.h"
#include "common/files/UserFolders.h"
#include "common/geometry/SpatialReferenceText.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/control/CoordinateSystemEditor.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ISymbol.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/DatumOperations.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "panes/CoordinateSystemPage.h"
#include "panes/FavoriteCoordinateSystems.h"
#include "panes/TransformationsDialog.h"
#include "tests/support/FileBytes.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;

namespace {

using kv::test::readAll;
using kv::test::writeAll;

// The favourites file stores each system as this full text, not as a code, so the tests build the
// file and the arguments of SaveFavoriteSystems with it. The result is dereferenced at once, so
// the code must be one the catalogue knows.
std::string wktOf(int code) { return kv::engine::spatialReferenceFromCode(code)->wkt(); }

// Four favourites, one not a system and one a second "WGS 84".
QByteArray favouritesWithFaults()
{
    // The order matters to the tests, which pick favourites by position: WGS 84, an unreadable
    // text, LAEA Europe, then WGS 84 again. Read back, this gives WGS 84 at 0 and LAEA Europe at
    // 1. The double quotes in the system texts need no escaping inside an XML element.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyFavoriteCS>\n  <CS>") + wktOf(4326).c_str() +
           "</CS>\n  <CS>not a coordinate system</CS>\n  <CS>" + wktOf(3035).c_str() + "</CS>\n  <CS>" +
           wktOf(4326).c_str() + "</CS>\n</MyFavoriteCS>\n";
}

template <class T>
T* child(QWidget& w, const char* name)
{
    // The search goes through the whole widget tree and matches both type and object name.
    // ASSERT_TRUE cannot be used in a function that returns a value, so a widget not found is
    // reported by name and the null still goes back to the caller.
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// In the page's system tree, top-level item 0 holds the favourites and item 1 the systems of the
// map's layers. The tests rely on that order.
QTreeWidgetItem* root(QTreeWidget* tree, int i) { return tree->topLevelItem(i); }

}  // namespace

// Adds to the running program of the map contents tests a user without saved favourites, and two
// ways into the page: openPage shows it alone, clickSystemPane shows it within the property sheet.
// Both take one function that plays the user in every dialog. A button clicked inside that
// function may open another dialog, which calls the same function again before click() returns, so
// the tests tell the dialogs apart by object name.
class CoordinateSystemPageTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        // The favourites belong to the user and not to the document, so a file left by one test
        // would change the counts and positions the next one sees. It is removed before and after
        // each test.
        QFile::remove(FavoriteSystemsPath());
    }
    void TearDown() override
    {
        QFile::remove(FavoriteSystemsPath());
        MapContentsTest::TearDown();
    }
    // Opens the page alone for the active map; each dialog shown goes to answer by its object name.
    bool openPage(std::function<int(QDialog&)> answer)
    {
        // The responder must be set before the page opens, and what it returns stands for the
        // button that closes the dialog. It often captures the test's local variables by
        // reference, so no dialog may be opened through it once the test has returned.
        kv::framework::UiSeam::setDialogResponder(std::move(answer));
        return ShowCoordinateSystemProperties(map.get(), program.frame);
    }
    // A click on the status bar's coordinate-system pane: the map's whole
    // property sheet, at this page.
    void clickSystemPane(std::function<int(QDialog&)> answer)
    {
        kv::framework::UiSeam::setDialogResponder(std::move(answer));
        QTest::mouseClick(program.frame->statusPane(1), Qt::LeftButton);
    }
};

TEST(FavoriteCoordinateSystems, LoadSkipsBadTextsAndLaterNamesAndSavesInTheUserFolder)
{
    const QString path = FavoriteSystemsPath();
    EXPECT_TRUE(path.startsWith(UserDataFolder())) << path.toStdString();
    writeAll(path, favouritesWithFaults());
    int skipped = 0;
    const auto loaded = LoadFavoriteSystems(path, &skipped);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "WGS 84");
    EXPECT_EQ(loaded[1].name, "ETRS89-extended / LAEA Europe");
    // Only the unreadable text counts as skipped. The second WGS 84 is dropped without being
    // counted, so four entries give two loaded and one skipped.
    EXPECT_EQ(skipped, 1);
    // A file that does not exist is an empty list and no error, which is the state of a user who
    // never saved a favourite. The counter may be left out.
    EXPECT_TRUE(LoadFavoriteSystems(path + ".missing").empty());

    // Saving replaces the whole content and does not append: the file held two usable systems
    // before and holds one after.
    ASSERT_TRUE(SaveFavoriteSystems(path, {wktOf(3035)}));
    const auto again = LoadFavoriteSystems(path);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].system->code(), 3035);
    // A folder that cannot be written keeps the old file and says why.
    QString reason;
    // Linux lets nobody create a folder under /proc, not even root, so this write fails whatever
    // rights the tests run with.
    EXPECT_FALSE(SaveFavoriteSystems(QStringLiteral("/proc/no-such/MyFavoriteCS.xml"), {wktOf(4326)}, &reason));
    EXPECT_FALSE(reason.isEmpty());
    QFile::remove(path);
}

TEST_F(CoordinateSystemPageTest, TypingTheCodePicksLaeaEuropeAndTheMapIsDrawnInIt)
{
    add("world.shp");
    settle();
    // A blue sea behind the countries.
    auto fill = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    fill->setColor(0xFF0000);  // COLORREF: blue
    map.query<IMapProperties>()->setBackground(fill.get());
    // The same object is kept across the change and asked again afterwards, so the test also holds
    // that the view's transformation in hand follows the map to its new system.
    auto dt = program.view->displayTransformation();
    ASSERT_EQ(dt->spatialReference()->code(), 4326);
    // The point carries the system it was made in, 4326 here. It can therefore be projected after
    // the map has changed, when that system can no longer be had from the display.
    auto paris = kv::engine::makePoint(2.35, 48.85, dt->spatialReference().get());
    int sheets = 0, pickers = 0;
    // The calls nest: the sheet arrives first, its Select button brings the picker through this
    // same function, and the sheet's part goes on once the picker has returned IDOK. That is why
    // the description is checked right before and right after the click. The two counters show
    // that each dialog came up exactly once.
    clickSystemPane([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("coordinateSystemPicker")) {
            ++pickers;
            auto& picker = static_cast<kv::engine::SpatialReferenceDialog&>(d);
            picker.search(QStringLiteral("3035"));
            auto* tree = child<QTreeWidget>(d, "systemTree");
            EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "ETRS89-extended / LAEA Europe");
            EXPECT_TRUE(picker.choose("EPSG:3035"));
            EXPECT_TRUE(child<QPlainTextEdit>(d, "wktView")->toPlainText().contains(QStringLiteral("Lambert_Azimuthal_Equal_Area")));
            return IDOK;
        }
        ++sheets;
        EXPECT_EQ(d.objectName().toStdString(), "mapPropertySheet");
        auto* tabs = d.findChild<QTabWidget*>();
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Coordinate System");
        auto* description = child<QPlainTextEdit>(d, "description");
        EXPECT_TRUE(description->toPlainText().contains(QStringLiteral("WGS 84")));
        child<QPushButton>(d, "selectButton")->click();
        EXPECT_TRUE(description->toPlainText().contains(QStringLiteral("ETRS89-extended / LAEA Europe")));
        child<QPushButton>(d, "addFavorite")->click();
        return IDOK;
    });
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(pickers, 1);
    // The map, its display and the status bar are in the new system.
    ASSERT_TRUE(map->spatialReference());
    EXPECT_EQ(map->spatialReference()->code(), 3035);
    EXPECT_EQ(dt->spatialReference()->code(), 3035);
    EXPECT_EQ(program.frame->statusPane(1)->text().toStdString(), "EPSG : 3035");
    // The view shows Europe in metres of the new system: Paris (3760 km east,
    // 2890 km north in it) lies inside what is shown.
    auto shown = dt->visibleExtent();
    // By now the display's system is 3035, so this turns the degrees of Paris into metres. Were
    // the display still in 4326, x would stay near 2.35 and the checks below would fail by
    // millions.
    auto parisNow = paris->project(dt->spatialReference().get()).query<IPoint>();
    ASSERT_TRUE(parisNow);
    EXPECT_NEAR(parisNow->x(), 3760900, 2000);
    EXPECT_NEAR(parisNow->y(), 2889600, 2000);
    EXPECT_LT(shown->xMin(), parisNow->x());
    EXPECT_GT(shown->xMax(), parisNow->x());
    EXPECT_LT(shown->yMin(), parisNow->y());
    EXPECT_GT(shown->yMax(), parisNow->y());
    // An extent left in degrees could be no wider than 360, so a width above 1000 km shows that
    // the extent itself was converted and not just relabelled.
    EXPECT_GT(shown->xMax() - shown->xMin(), 1e6);
    // The countries are drawn in the new system: land and sea lie where their
    // longitude and latitude fall in it.
    program.view->mapControl()->drawNow();
    const QImage drawn = program.view->mapControl()->picture();
    struct Place {
        const char* name;
        double lon, lat;
        bool land;
    };
    // Three places on land and three at sea, so that neither an all-blue picture nor one without
    // any sea can pass. The sea points lie well away from the coasts, where the sample's coarse
    // outlines do not matter.
    const Place places[] = {{"Paris", 2.35, 48.85, true}, {"Madrid", -3.7, 40.4, true}, {"Warsaw", 21.0, 52.2, true}, {"North Sea", 3.0, 56.0, false}, {"Bay of Biscay", -5.0, 45.5, false}, {"Tyrrhenian Sea", 11.5, 40.0, false}};
    for (const Place& p : places) {
        auto at = kv::engine::makePoint(p.lon, p.lat, kv::engine::spatialReferenceFromCode(4326).get())
                      ->project(dt->spatialReference().get())
                      .query<IPoint>();
        const QPointF device = dt->mapToDevice(at->x(), at->y());
        // Reading a pixel outside a QImage gives an undefined value, so the test stops here if a
        // place falls off the picture.
        ASSERT_TRUE(drawn.rect().contains(device.toPoint())) << p.name;
        // The background was set as a COLORREF, with blue in the high byte (0xFF0000), while
        // QImage::pixel gives alpha, red, green, blue. The same opaque blue therefore reads
        // 0xFF0000FF here.
        const bool blue = drawn.pixel(device.toPoint()) == 0xFF0000FF;
        EXPECT_EQ(!blue, p.land) << p.name;
    }
    EXPECT_TRUE(program.doc->IsModified());
    // The favourite went to the user's file.
    const auto favourites = LoadFavoriteSystems(FavoriteSystemsPath());
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0].system->code(), 3035);
    // And it stays with the document.
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/laea.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // The pane is emptied so that the text checked at the end must have been written by opening
    // the document, and is not left over from before.
    program.frame->SetPaneText(1, {});
    ASSERT_TRUE(program.app->OnFileNew());
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    // The map is asked for anew from the view, since the fixture's own pointer still refers to the
    // map of the document that was closed.
    EXPECT_EQ(program.view->GetActiveMap()->spatialReference()->code(), 3035);
    EXPECT_EQ(program.view->displayTransformation()->spatialReference()->code(), 3035);
    EXPECT_EQ(program.frame->statusPane(1)->text().toStdString(), "EPSG : 3035");
}

TEST(CoordinateSystemLabel, NamesTheAuthorityCodeOrElseTheName)
{
    auto twd97 = kv::engine::spatialReferenceFromCode(3826);
    EXPECT_EQ(FormatCoordinateSystemLabel(twd97.get()).toStdString(), "EPSG : 3826");
    // A system given by its parameters has no authority code, so the label falls back on its name.
    // That name is whatever the engine gives it, so the check compares with name() instead of a
    // fixed text.
    auto own = kv::engine::spatialReferenceFromText("+proj=merc +lon_0=10 +datum=WGS84 +units=m +no_defs");
    ASSERT_TRUE(own);
    EXPECT_EQ(FormatCoordinateSystemLabel(own.get()).toStdString(), own->name());
    EXPECT_TRUE(FormatCoordinateSystemLabel(nullptr).isEmpty());
}

TEST_F(CoordinateSystemPageTest, CancelLeavesTheFavouritesFileAndTheMapAsTheyWere)
{
    add("world.shp");
    settle();
    // The faulty entries make this a strict check. Any rewriting of the file would drop the bad
    // text and the second WGS 84, so equal bytes at the end show that Cancel saved nothing at all.
    const QByteArray before = favouritesWithFaults();
    writeAll(FavoriteSystemsPath(), before);
    // Holding the reference keeps the object alive, so the pointers compared at the end can match
    // only if the map still has this very object, not an equal one put in its place.
    auto system = map->spatialReference();
    openPage([&](QDialog& d) {
        auto* tree = child<QTreeWidget>(d, "systemTree");
        // The bad text and the second "WGS 84" are left out; the page opens.
        QTreeWidgetItem* favourites = root(tree, 0);
        EXPECT_EQ(favourites->childCount(), 2);
        tree->setCurrentItem(favourites->child(1));
        EXPECT_TRUE(child<QPlainTextEdit>(d, "description")->toPlainText().contains(QStringLiteral("LAEA")));
        child<QPushButton>(d, "removeFavorite")->click();
        EXPECT_EQ(favourites->childCount(), 1);
        child<QPushButton>(d, "clearButton")->click();
        return IDCANCEL;
    });
    EXPECT_EQ(readAll(FavoriteSystemsPath()), before);
    EXPECT_EQ(map->spatialReference().get(), system.get());
}

TEST_F(CoordinateSystemPageTest, RemovingAFavouriteAndOkRewritesTheFileWithoutIt)
{
    add("world.shp");
    settle();
    writeAll(FavoriteSystemsPath(), favouritesWithFaults());
    openPage([&](QDialog& d) {
        auto* tree = child<QTreeWidget>(d, "systemTree");
        // The favourites start as WGS 84 and LAEA Europe. Removing child 0 leaves LAEA Europe as
        // the new child 0, which is then selected and added again, so the count must stay 1. OK
        // writes that one entry, and the unreadable text and the second WGS 84 leave the file as
        // well.
        tree->setCurrentItem(root(tree, 0)->child(0));
        child<QPushButton>(d, "removeFavorite")->click();
        // Adding a system listed already selects it instead.
        tree->setCurrentItem(root(tree, 0)->child(0));
        child<QPushButton>(d, "addFavorite")->click();
        EXPECT_EQ(root(tree, 0)->childCount(), 1);
        return IDOK;
    });
    const auto left = LoadFavoriteSystems(FavoriteSystemsPath());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].system->code(), 3035);
    // The map took the favourite selected last.
    EXPECT_EQ(map->spatialReference()->code(), 3035);
}

TEST_F(CoordinateSystemPageTest, EditingALayersSystemMakesANewOneAndLeavesTheLayersAlone)
{
    auto world = add("world.shp");
    settle();
    auto layerSystem = world.query<IVovDataset>()->spatialReference();
    ASSERT_TRUE(layerSystem);
    // The text is copied now because the pointer alone would not show an edit made in place: the
    // layer would keep the same object with a changed ellipsoid. The test therefore compares both
    // the object and its text.
    const std::string layerWkt = layerSystem->wkt();
    openPage([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("coordinateSystemEditor")) {
            auto& editor = static_cast<kv::engine::CoordinateSystemEditorDialog&>(d);
            editor.setName(QStringLiteral("Edited sphere"));
            editor.setField("semiMajor", QStringLiteral("6371000"));
            // An inverse flattening of 0 is the convention for a sphere, whose true value would be
            // infinite.
            editor.setField("inverseFlattening", QStringLiteral("0"));
            return IDOK;
        }
        auto* tree = child<QTreeWidget>(d, "systemTree");
        QTreeWidgetItem* layers = root(tree, 1);
        EXPECT_EQ(layers->childCount(), 1);
        tree->setCurrentItem(layers->child(0));
        child<QPushButton>(d, "editButton")->click();
        EXPECT_TRUE(child<QPlainTextEdit>(d, "description")->toPlainText().contains(QStringLiteral("Edited sphere")));
        return IDOK;
    });
    // The layer keeps its own object, unchanged; the map has the edited system.
    EXPECT_EQ(world.query<IVovDataset>()->spatialReference().get(), layerSystem.get());
    EXPECT_EQ(layerSystem->wkt(), layerWkt);
    ASSERT_TRUE(map->spatialReference());
    EXPECT_EQ(map->spatialReference()->name(), "Edited sphere");
    auto edited = map->spatialReference().query<IGeographicCoordinateSystem>();
    ASSERT_TRUE(edited);
    EXPECT_DOUBLE_EQ(edited->horizontalDatum()->ellipsoid()->semiMajorAxis(), 6371000);
}

TEST_F(CoordinateSystemPageTest, ADatumOperationChosenInTheTransformationsIsUsedByTheConverter)
{
    add("world.shp");
    settle();
    auto nad27 = kv::engine::spatialReferenceFromCode(4267);
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326);
    // A new transformer is made at each call, so each result reflects the datum operation in force
    // at that moment. The array is converted in place, longitude first.
    const auto convert = [&] {
        auto t = kv::engine::makeCoordinateTransformer();
        t->setSource(nad27.get());
        t->setTarget(wgs84.get());
        double xy[] = {-98.0, 38.5};
        EXPECT_EQ(t->transform(1, xy), 0);
        return std::pair(xy[0], xy[1]);
    };
    // This must be taken before the page opens, because the operation chosen there then applies to
    // conversions all over the program.
    const auto byDefault = convert();
    int operations = 0;
    // Three dialogs nest here: the page opens the transformations list, and the list opens the new
    // transformation. Each is confirmed from the inside out, so the choice passes through the list
    // before it reaches the document.
    openPage([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("newTransformationDialog")) {
            auto& dialog = static_cast<CDlgNewTrans&>(d);
            dialog.setSourceSystem(nad27.get());
            dialog.setTargetSystem(wgs84.get());
            operations = dialog.operationCount();
            EXPECT_TRUE(dialog.chooseOperation(QStringLiteral("EPSG:1172")));
            return IDOK;
        }
        if (d.objectName() == QStringLiteral("transformationsDialog")) {
            // With nothing selected in the list there is nothing to modify or delete, so only New
            // can be used.
            EXPECT_FALSE(child<QPushButton>(d, "modifyTransformation")->isEnabled());
            EXPECT_FALSE(child<QPushButton>(d, "deleteTransformation")->isEnabled());
            child<QPushButton>(d, "newTransformation")->click();
            return IDOK;
        }
        child<QPushButton>(d, "transformationsButton")->click();
        return IDOK;
    });
    EXPECT_GT(operations, 3);
    ASSERT_EQ(program.doc->transformations.size(), 1u);
    auto chosen = program.doc->transformations[0];
    EXPECT_EQ(chosen->name(), "NAD27 to WGS 84 (3)");
    EXPECT_EQ(chosen->code(), 1172);
    EXPECT_FALSE(chosen->operation().empty());
    // Every projection of the program now goes through it.
    const auto byChoice = convert();
    // A millionth of a degree is about 0.1 m on the ground. Without this check the comparison
    // below would prove little, since the default might already be the chosen operation.
    EXPECT_GT(std::hypot(byChoice.first - byDefault.first, byChoice.second - byDefault.second), 1e-6);
    double expected[] = {-98.0, 38.5};
    ASSERT_TRUE(chosen->transformPoints(true, 1, expected));
    EXPECT_NEAR(byChoice.first, expected[0], 1e-9);
    EXPECT_NEAR(byChoice.second, expected[1], 1e-9);
}

TEST_F(CoordinateSystemPageTest, TheTransformationsListAsksBeforeReplacingAndDeletesSeveral)
{
    auto nad27 = kv::engine::spatialReferenceFromCode(4267);
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326);
    CDlgTransformations dialog(program.frame);
    for (const char* name : {"One", "Two"}) {
        auto t = kv::engine::makeGeographicTransform();
        t->setName(name);
        t->setSourceGCS(nad27.query<IGeographicCoordinateSystem>().get());
        t->setTargetGCS(wgs84.query<IGeographicCoordinateSystem>().get());
        dialog.transformations.push_back(t);
    }
    int asked = 0;
    // The answers go by order: No to the first question, Yes to any later one. The list goes from
    // One, Two to the same after No, and to Two and the new entry after Yes.
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest&) {
        ++asked;
        return asked == 1 ? kv::framework::IDNO : kv::framework::IDYES;
    });
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("newTransformationDialog")) {
            auto& n = static_cast<CDlgNewTrans&>(d);
            n.setSourceSystem(nad27.get());
            n.setTargetSystem(wgs84.get());
            EXPECT_TRUE(n.chooseOperation(QStringLiteral("EPSG:1173")));
            return IDOK;
        }
        auto& t = static_cast<CDlgTransformations&>(d);
        t.OnNew();  // No: nothing added
        EXPECT_EQ(t.transformations.size(), 2u);
        t.OnNew();  // Yes: the first of the same two systems goes, the new one is last
        EXPECT_EQ(t.transformations.size(), 2u);
        EXPECT_EQ(t.transformations.back()->code(), 1173);
        auto* list = child<QListWidget>(d, "transformationList");
        // Delete works on several entries at once, while Modify needs exactly one, so selecting
        // both turns Modify off.
        list->selectAll();
        EXPECT_TRUE(child<QPushButton>(d, "deleteTransformation")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(d, "modifyTransformation")->isEnabled());
        t.OnDelete();
        EXPECT_TRUE(t.transformations.empty());
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // One question for each OnNew, although both entries stood for the same two systems the first
    // time, and none for OnDelete.
    EXPECT_EQ(asked, 2);
}

TEST_F(CoordinateSystemPageTest, ANewTransformationStartsFromTheBestOperationAndAChangedOneKeepsItsOwn)
{
    auto etrs89 = kv::engine::spatialReferenceFromCode(4258);
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326);
    // No operation is chosen here, so what a new transformation gets is what the dialog picks
    // itself once both systems are set. The same function answers the second dialog, where it sets
    // the very systems the transformation already has.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        auto& n = static_cast<CDlgNewTrans&>(d);
        n.setSourceSystem(etrs89.get());
        n.setTargetSystem(wgs84.get());
        return IDOK;
    });
    // A null transformation asks for a new one, which is read from the dialog's member after OK.
    // Given an existing one, as below, the dialog works on that object.
    CDlgNewTrans made(nullptr, 0, program.frame);
    ASSERT_EQ(made.DoModal(), IDOK);
    ASSERT_TRUE(made.transformation);
    EXPECT_EQ(made.transformation->code(), 1149);
    EXPECT_EQ(made.transformation->name(), "ETRS89 to WGS 84 (1)");
    EXPECT_FALSE(made.transformation->operation().empty());
    // Seven parameters of the user's stay when the dialog is confirmed untouched.
    auto seven = ParseDatumTransformation("1,2,3,0,0,0,0");
    seven->setName("Mine");
    seven->setSourceGCS(etrs89.query<IGeographicCoordinateSystem>().get());
    seven->setTargetGCS(wgs84.query<IGeographicCoordinateSystem>().get());
    CDlgNewTrans changed(seven.get(), 1, program.frame);
    ASSERT_EQ(changed.DoModal(), IDOK);
    // An empty operation and code 0 mark a transformation made from parameters. Had the dialog
    // picked the best operation here too, the code would have become 1149.
    EXPECT_TRUE(seven->operation().empty());
    EXPECT_EQ(seven->name(), "Mine");
    EXPECT_EQ(seven->code(), 0);
}

TEST_F(CoordinateSystemPageTest, AFrameInAnEditSessionShowsTheSystemButDoesNotChangeIt)
{
    add("world.shp");
    settle();
    CMapFrameData* frame = program.view->GetMapFrame(program.view->FindMapFrameIndex(map.get()));
    ASSERT_TRUE(frame);
    // The flag is set directly, without starting an edit session, and must be up before the page
    // opens. It is lowered again so that the rest of the test and the tear-down meet an ordinary
    // frame.
    frame->IsEditing = true;
    openPage([&](QDialog& d) {
        EXPECT_FALSE(child<QTreeWidget>(d, "systemTree")->isEnabled());
        for (const char* b : {"selectButton", "newButton", "editButton", "clearButton"})
            EXPECT_FALSE(child<QPushButton>(d, b)->isEnabled()) << b;
        // The transformations are kept by the document and not by the map, so they stay open to
        // change while the map's own system is locked.
        EXPECT_TRUE(child<QPushButton>(d, "transformationsButton")->isEnabled());
        return IDOK;
    });
    frame->IsEditing = false;
    EXPECT_EQ(map->spatialReference()->code(), 4326);
}

TEST_F(CoordinateSystemPageTest, ThePickerReadsPrjFilesAndSaysWhichFileHoldsNone)
{
    kv::engine::SpatialReferenceDialog picker(program.frame);
    EXPECT_TRUE(picker.importPrj(QString::fromStdString(kv::test::samplePath("nc.prj"))));
    EXPECT_EQ(picker.GetPickedCoordinateSystem()->name(), "NAD27");
    // The log is emptied so that the single message expected below can only come from the failed
    // import.
    kv::framework::UiSeam::clearLog();
    const QString bad = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/bad.prj");
    writeAll(bad, "PROJCS[nonsense");
    EXPECT_FALSE(picker.importPrj(bad));
    ASSERT_EQ(kv::framework::UiSeam::messages().size(), 1u);
    EXPECT_TRUE(kv::framework::UiSeam::messages()[0].text.contains(QStringLiteral("bad.prj")));
    // Geographic only: a projected search hit is not offered.
    kv::engine::SpatialReferenceDialog geographic(program.frame, true);
    geographic.search(QStringLiteral("3035"));
    EXPECT_FALSE(geographic.choose("EPSG:3035"));
    // The search is emptied before a geographic system is chosen. That this choice succeeds shows
    // that 3035 was turned down for being projected, and not because this picker refuses
    // everything.
    geographic.search(QString());
    EXPECT_TRUE(geographic.choose("EPSG:4267"));
}

TEST_F(CoordinateSystemPageTest, NewProjectedSystemFromTheMenuBecomesTheMapsSystem)
{
    add("world.shp");
    settle();
    kv::framework::UiSeam::setMenuResponder([](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text().startsWith(QStringLiteral("Projected"))) return a;
        return nullptr;
    });
    // Every message is kept and must not occur: build() called by the test returns null without a
    // message box, and the values confirmed with OK are good. A refusal would show its text in the
    // failing check.
    std::string refused;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        refused = m.text.toStdString();
        return IDOK;
    });
    int editors = 0;
    openPage([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("coordinateSystemEditor")) {
            auto& editor = static_cast<kv::engine::CoordinateSystemEditorDialog&>(d);
            // The faulty values are tried at the first opening only. An editor opened again would
            // get just the good values, and the count of 1 at the end shows that they were
            // accepted at once.
            if (++editors == 1) {
                // A value that is no number keeps the editor open with a word on it.
                editor.setField("metersPerUnit", QStringLiteral("many"));
                EXPECT_FALSE(editor.build());
                // The unit is put right before the next fault is tried, so the second refusal can
                // only come from the latitude of 200, which lies outside -90 to 90.
                editor.setField("metersPerUnit", QStringLiteral("1"));
                // Nor does a centre beyond the pole make a system.
                editor.setMethod(QStringLiteral("Lambert_Azimuthal_Equal_Area"));
                editor.setParameter(QStringLiteral("latitude_of_center"), 200);
                EXPECT_FALSE(editor.build());
            }
            editor.setName(QStringLiteral("Europe equal area"));
            editor.setMethod(QStringLiteral("Lambert_Azimuthal_Equal_Area"));
            editor.setParameter(QStringLiteral("latitude_of_center"), 52);
            editor.setParameter(QStringLiteral("longitude_of_center"), 10);
            editor.setParameter(QStringLiteral("false_easting"), 4321000);
            editor.setParameter(QStringLiteral("false_northing"), 3210000);
            return IDOK;
        }
        child<QPushButton>(d, "newButton")->click();
        return IDOK;
    });
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(refused.empty()) << refused;
    auto made = map->spatialReference().query<IProjectedCoordinateSystem>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Europe equal area");
    // The check looks for a part of the text, which ties each parameter to its PROJ key: latitude
    // and longitude of centre to lat_0 and lon_0, false easting and northing to x_0 and y_0. Datum
    // and unit may follow in any form.
    const std::string proj = made->projString();
    EXPECT_NE(proj.find("+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000"), std::string::npos) << proj;
}

TEST_F(CoordinateSystemPageTest, TheEditorGivesBackAnUneditedSystemAsItWas)
{
    // An equal-area projection, a UTM zone and a geographic system on another datum than WGS 84,
    // so that method, parameters and datum each have to survive the editor.
    for (int code : {3035, 25832, 4267}) {
        auto start = kv::engine::spatialReferenceFromCode(code);
        // The second argument says whether the editor works on a projected system and must match
        // the kind of start. The dialog is never shown: build() works from the fields as the
        // constructor filled them.
        kv::engine::CoordinateSystemEditorDialog editor(start.get(), start.query<IProjectedCoordinateSystem>() != nullptr,
                                                        program.frame);
        std::string error;
        auto again = editor.build(&error);
        ASSERT_TRUE(again) << code << ": " << error;
        // The same coordinates (EPSG's northing-first axis order of 3035 is not
        // kept: data are easting first anyway).
        auto wgs84 = kv::engine::spatialReferenceFromCode(4326);
        auto place = kv::engine::makePoint(9.5, 50.25, wgs84.get());
        auto a = place->project(start.get()).query<IPoint>(), b = place->project(again.get()).query<IPoint>();
        // The tolerance is in the system's own unit: a micrometre for the two projected systems,
        // about 0.1 m for the geographic one in degrees.
        EXPECT_NEAR(a->x(), b->x(), 1e-6) << code;
        EXPECT_NEAR(a->y(), b->y(), 1e-6) << code;
        EXPECT_EQ(again->name(), start->name());
    }
}
