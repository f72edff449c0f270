// A geodatabase another program made is added to the map through Add Data,
// its table opened from the map contents, a value edited in an edit session
// and saved; ogrinfo then reads the change from the files. The library is
// registered and loaded as an installed one is.
#include "tests/editing/TableInSessionFixture.h"

#include <QProcess>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/carto/CartoClassIds.h"
#include "engine/data/Fields.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IFieldsAlter.h"
#include "engine/formats/IGdbWorkspace.h"
#include "platform/com/Activation.h"
#include "platform/com/InprocServer.h"
#include "platform/registry/Registry.h"
#include "tables/CDlgTable.h"
#include "tests/filegdb/layer/GdbFixture.h"

using namespace kv::ids;

namespace {

// Gives each test its own temporary geodatabase, written by GDAL, with one point class of three
// wells, and the geodatabase library registered for the program. A test adds the folder to the map
// through the program, changes something in an edit session, a table window or a saved document,
// and then judges the result by what the files or the reopened document hold. The order matters:
// GDAL closes its dataset before the program opens the folder, and checks on the files open them
// anew. The helpers find layers by name inside groups, or the geodatabase's own group by its path.
class GeodatabaseRoadTest : public TableInSessionTest {
protected:
    void SetUp() override
    {
        TableInSessionTest::SetUp();
        // Registered for the user, as its installer does.
        auto server = kv::com::InprocServer::load(KV_FILEGDB_MODULE_PATH);
        ASSERT_EQ(server->registerServer(), S_OK);
        // The library wrote the registration with its own registry layer; the
        // program reads the hive anew, as it does when it starts after an install.
        kv::registry::reloadAll();
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("survey.gdb").toStdString();
        // GetDriverByName finds only registered drivers, so this comes before the lookup.
        GDALAllRegister();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("OpenFileGDB")->Create(folder.c_str(), 0, 0, 0,
                                                                                         GDT_Unknown, nullptr);
        ASSERT_TRUE(ds);
        OGRSpatialReference srs;
        srs.importFromEPSG(4326);
        OGRLayer* wells = ds->CreateLayer("wells", &srs, wkbPoint, nullptr);
        OGRFieldDefn name("NAME", OFTString), depth("DEPTH", OFTReal);
        ASSERT_EQ(wells->CreateField(&name), OGRERR_NONE);
        ASSERT_EQ(wells->CreateField(&depth), OGRERR_NONE);
        // Gives "well 1" to "well 3" with depths 10, 20 and 30 at (7, 46), (8, 47) and (9, 48).
        // Later tests rely on the count of three.
        for (int i = 0; i < 3; ++i) {
            OGRFeature f(wells->GetLayerDefn());
            f.SetField("NAME", ("well " + std::to_string(i + 1)).c_str());
            f.SetField("DEPTH", 10.0 * (i + 1));
            // The feature takes ownership of the point, so nothing here deletes it.
            f.SetGeometryDirectly(new OGRPoint(7.0 + i, 46.0 + i));
            ASSERT_EQ(wells->CreateFeature(&f), OGRERR_NONE);
        }
        // Closing writes out what GDAL still holds and lets go of the files. Without it the
        // program could open an unfinished geodatabase.
        GDALClose(ds);
    }

    // The layer of class `name` in the map, searched through its groups.
    kv::com::ComPtr<IMapLayer> layerNamed(ILayerGroup* group, const std::string& name)
    {
        // Goes depth first in layer order and returns the first match. A group whose own name
        // matches is searched but not returned, so the result is a layer that holds no others; it
        // is null when nothing matches.
        for (int i = 0; i < group->count(); ++i) {
            auto l = group->layer(i);
            if (l->name() == name && !l.query<ILayerGroup>()) return l;
            if (auto inner = l.query<ILayerGroup>())
                if (auto found = layerNamed(inner.get(), name)) return found;
        }
        return {};
    }

    // Adds the geodatabase to the map and finds its class's layer.
    void addWells(kv::com::ComPtr<IMapLayer>& wells)
    {
        // The layer comes back through the parameter because ASSERT macros need a function
        // returning void. A failure here ends only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        QString reason;
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(folder), false, &reason))
            << reason.toStdString();
        wells = layerNamed(map.query<ILayerGroup>().get(), "wells");
        ASSERT_TRUE(wells);
        added.push_back(wells);
    }

    // The geodatabase's own group layer among the map's layers.
    kv::com::ComPtr<IMapLayer> geodatabaseLayer(const std::string& gdb)
    {
        auto group = map.query<ILayerGroup>();
        // Looks only at the map's direct children and compares paths as exact text, so the caller
        // must spell the path as the layer keeps it. Other kinds of layer give a null query and
        // are passed over.
        for (int i = 0; i < group->count(); ++i)
            if (auto g = group->layer(i).query<IGDBGroupLayer>(); g && g->filePath() == gdb) return group->layer(i);
        return {};
    }

    // Deletes the folder and the geodatabase in it when the fixture is destroyed.
    QTemporaryDir dir;
    std::string folder;
};

}  // namespace

TEST_F(GeodatabaseRoadTest, AddedTableEditedInASessionAndSavedReachesTheFiles)
{
    kv::com::ComPtr<IMapLayer> wells;
    ASSERT_NO_FATAL_FAILURE(addWells(wells));
    // The layer's data is the library's class, not a reader of its own.
    auto fc = wells.query<IFeatureLayer>()->featureClass();
    ASSERT_TRUE(fc);
    EXPECT_EQ(fc.query<ILayerDataSource>()->typeText(), "FileGDB Feature Class (Point)");
    EXPECT_EQ(fc->featureCount(nullptr), 3);

    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(wells.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->IsEditable());
    CKvgrid* grid = window->grid();
    // Row 0 holds the headings, so the column is found by its text and not by a fixed position. It
    // stays -1 when the heading is missing, which the check after the loop catches.
    int nameColumn = -1;
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("NAME")) nameColumn = c;
    ASSERT_GT(nameColumn, 0);
    // Row 2 is the second data row, as row 0 is the heading. Its row data is the feature id, which
    // ogrinfo is given below to read back exactly the row edited here.
    const int32_t key = grid->GetRowData(2);
    grid->SetCellText(2, nameColumn, QStringLiteral("deep well"));
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));

    QProcess ogrinfo;
    // A separate process reads the folder, so a value held only in this program's memory would not
    // pass.
    ogrinfo.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-q"),
                                              QStringLiteral("-fid"), QString::number(key),
                                              QString::fromStdString(folder)});
    ASSERT_TRUE(ogrinfo.waitForFinished(60000));
    const QString out = QString::fromUtf8(ogrinfo.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("NAME (String) = deep well"))) << out.toStdString();
    // The other rows kept their values.
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    // Counts the features that carry the new name: 1 means the edit reached one row, 0 that it was
    // lost, 3 that it spread to all.
    int renamed = 0;
    for (auto& f : *ds->GetLayerByName("wells")) renamed += std::string(f->GetFieldAsString("NAME")) == "deep well";
    EXPECT_EQ(renamed, 1);
}

TEST_F(GeodatabaseRoadTest, StartEditingATableAnotherProgramHoldsSaysWhy)
{
    kv::com::ComPtr<IMapLayer> wells;
    ASSERT_NO_FATAL_FAILURE(addWells(wells));
    // Another program editing the table holds its write lock.
    const std::string lockPath = folder + "/_wells.kvwritelock";
    // An flock lock belongs to the open file description, so a lock taken through this descriptor
    // conflicts with one the library tries through its own, even within one process. O_CLOEXEC
    // keeps child processes from inheriting the descriptor, which would hold the lock beyond the
    // close below.
    const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the call fail at once if the lock is already taken, where the test would
    // otherwise hang.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    // The command's result is left aside; the test goes by what the user is told.
    run(ID_EDITOR_START_EDITING);
    ASSERT_FALSE(messages.empty());
    // The messages are joined, so it does not matter which of them names the table and which gives
    // the reason.
    std::string told;
    for (const auto& m : messages) told += m + "\n";
    EXPECT_NE(told.find("wells"), std::string::npos) << told;
    EXPECT_NE(told.find("being edited in another window or program"), std::string::npos) << told;
    ::close(held);
}

TEST_F(GeodatabaseRoadTest, AddDataTakesAGeodatabaseFolderAsOneDataSet)
{
    // The file dialog is told which folders are data sets: entering the
    // geodatabase (typing its path) chooses it; its parent stays a folder.
    kv::framework::FileDialogRequest asked;
    // Stands in for the file dialog and answers with the geodatabase folder. The request is copied
    // out so that its folder test can be called after the dialog is over. If no dialog is asked
    // for, the copy stays as it was made and the check on choosesFolder fails.
    kv::framework::UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& r) {
        asked = r;
        return kv::framework::FileDialogResult{true, {QString::fromStdString(folder)}, 1};
    });
    ASSERT_TRUE(run(ID_FILE_ADD_LAYER));
    // The responder refers to locals of this test, so it is taken away before they go out of
    // scope.
    kv::framework::UiSeam::setFileResponder(nullptr);
    ASSERT_TRUE(asked.choosesFolder);
    EXPECT_TRUE(asked.choosesFolder(QString::fromStdString(folder)));
    EXPECT_FALSE(asked.choosesFolder(dir.path()));
    auto wells = layerNamed(map.query<ILayerGroup>().get(), "wells");
    ASSERT_TRUE(wells);
    added.push_back(wells);
}

TEST_F(GeodatabaseRoadTest, AGeodatabaseShowsAsItsGroupLayerWithItsDatasetsAndComesBackWithTheDocument)
{
    // This test uses a geodatabase of its own and not the fixture's, because it needs feature
    // datasets beside the class at the root.
    QTemporaryDir here;
    const std::string gdb = kv::test::makeSurveyGeodatabase(here, true);
    ASSERT_FALSE(gdb.empty());
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(gdb), false, &reason))
        << reason.toStdString();
    auto group = geodatabaseLayer(gdb);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), "survey.gdb");
    auto list = group.query<ILayerGroup>();
    // The class at the root, and one group per feature dataset holding its class.
    std::vector<std::string> titles;
    for (int i = 0; i < list->count(); ++i) titles.push_back(list->layer(i)->title());
    // Sorted because the order of the children is not what is tested.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"hydro", "transport", "wells"}));
    // A class inside a feature dataset has the dataset in its name, hydro\rivers, while its title
    // is only the last part, rivers.
    auto rivers = layerNamed(list.get(), "hydro\\rivers");
    ASSERT_TRUE(rivers);
    EXPECT_EQ(rivers->title(), "rivers");
    // Adding it again shows nothing new.
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(gdb), false, &reason));
    int shown = 0;
    for (int i = 0; i < map.query<ILayerGroup>()->count(); ++i)
        shown += map.query<ILayerGroup>()->layer(i).query<IGDBGroupLayer>() != nullptr;
    EXPECT_EQ(shown, 1);
    // Switched off before saving so that the last check can tell a restored layer from one built
    // afresh from the folder.
    rivers->setVisible(false);

    const QString saved = here.filePath(QStringLiteral("survey.kvd"));
    ASSERT_TRUE(program.doc->OnSaveDocument(saved));
    ASSERT_TRUE(program.doc->OnOpenDocument(saved));
    // The map, the group and the rivers layer are all fetched again after loading, as the earlier
    // pointers belong to the document before it was reopened.
    map = program.view->GetActiveMap();
    group = geodatabaseLayer(gdb);
    ASSERT_TRUE(group);
    // A workspace shows that the group is connected to its geodatabase again and did not merely
    // keep its name and path.
    EXPECT_TRUE(group.query<IGDBGroupLayer>()->workspace());
    EXPECT_EQ(group.query<ILayerGroup>()->count(), 3);
    rivers = layerNamed(group.query<ILayerGroup>().get(), "hydro\\rivers");
    ASSERT_TRUE(rivers);
    EXPECT_FALSE(rivers->visible());
}

TEST_F(GeodatabaseRoadTest, AGeodatabaseAnOlderDocumentKeptAsAPlainGroupComesBackAsItsGroupLayer)
{
    kv::com::ComPtr<IMapLayer> wells;
    ASSERT_NO_FATAL_FAILURE(addWells(wells));
    // geodatabaseLayer compares text, so links in the temporary path are resolved first; otherwise
    // the same folder could be missed under another spelling.
    const std::string gdb = QFileInfo(QString::fromStdString(folder)).canonicalFilePath().toStdString();
    auto root = map.query<ILayerGroup>();
    // As older documents kept it: a plain group named after the folder.
    auto plain = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    plain->setName("survey.gdb");
    // Title and scale limit differ from what a newly added geodatabase shows, whose title is the
    // folder name, so finding them after loading proves they were carried over.
    plain->setTitle("Survey data");
    plain->setMaximumScale(250000);
    // Runs backwards because removing a child moves the later ones down. The wells layer outlives
    // its removed group through the pointer held here and goes into the plain group next.
    for (int i = root->count() - 1; i >= 0; --i)
        if (root->layer(i).query<IGDBGroupLayer>()) root->remove(root->layer(i).get());
    plain.query<ILayerGroup>()->add(wells.get());
    root->add(plain.get());
    // Makes sure that the document is saved without a geodatabase group; with one left, the checks
    // after loading would prove nothing.
    ASSERT_FALSE(geodatabaseLayer(gdb));

    QTemporaryDir here;
    const QString saved = here.filePath(QStringLiteral("older.kvd"));
    ASSERT_TRUE(program.doc->OnSaveDocument(saved));
    ASSERT_TRUE(program.doc->OnOpenDocument(saved));
    map = program.view->GetActiveMap();
    root = map.query<ILayerGroup>();
    auto group = geodatabaseLayer(gdb);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group.query<IGDBGroupLayer>()->workspace());
    // Its title, limits and children are the plain group's.
    EXPECT_EQ(group->title(), "Survey data");
    EXPECT_EQ(group->maximumScale(), 250000);
    ASSERT_EQ(group.query<ILayerGroup>()->count(), 1);
    EXPECT_EQ(group.query<ILayerGroup>()->layer(0)->name(), "wells");
    // The plain group must have been replaced, not left standing beside the new one.
    for (int i = 0; i < root->count(); ++i)
        EXPECT_FALSE(root->layer(i)->name() == "survey.gdb" && !root->layer(i).query<IGDBGroupLayer>());
    added.push_back(group.query<ILayerGroup>()->layer(0));
    // Adding the geodatabase again finds it.
    const int shown = root->count();
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(folder), false, &reason));
    EXPECT_EQ(root->count(), shown);
    EXPECT_EQ(group.query<ILayerGroup>()->count(), 1);
}

TEST_F(GeodatabaseRoadTest, AFieldAddedToAnAddedClassWithItsTableOpenReachesTheFiles)
{
    kv::com::ComPtr<IMapLayer> wells;
    ASSERT_NO_FATAL_FAILURE(addWells(wells));
    CDlgTable* window = openTable(wells.get());
    ASSERT_TRUE(window);
    // The map, its layer and the table window read one handle of the table,
    // so its fields may change.
    auto alter = wells.query<IFieldsAlter>();
    ASSERT_TRUE(alter);
    auto field = kv::com::make<kv::engine::FieldDefinition>("YIELD", kv::engine::kFieldTypeInt32, 9);
    ASSERT_EQ(alter->addField(field.get()), S_OK);
    // Opened anew so that the field list comes from the files. GetFieldIndex gives -1 for a field
    // that is not there.
    GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    EXPECT_GE(ds->GetLayerByName("wells")->GetLayerDefn()->GetFieldIndex("YIELD"), 0);
    // The class that was open during the change must still read its three rows.
    EXPECT_EQ(wells.query<IFeatureLayer>()->featureClass()->featureCount(nullptr), 3);
}

TEST_F(GeodatabaseRoadTest, AValueEditedInTheTableWindowLeavesArcsAndMultipatchesAsStored)
{
    // Two shapes that plain rings cannot hold: a full circle of radius 1 round (1, 0), made of
    // arcs, and two triangles stored as a multipatch. Writing a row back through simple polygons
    // would lose the arcs or the triangles.
    const struct {
        const char* name;
        OGRwkbGeometryType type;
        const char* wkt;
        const char* options;
    } cases[] = {
        {"parcels", wkbMultiPolygon, "CURVEPOLYGON (CIRCULARSTRING (0 0,1 1,2 0,1 -1,0 0))", nullptr},
        {"roofs", wkbGeometryCollection25D, "TIN Z (((0 0 5,4 0 5,0 2 9,0 0 5)),((4 0 5,4 2 9,0 2 9,4 0 5)))",
         "CREATE_MULTIPATCH=YES"},
    };
    std::map<std::string, std::string> before;
    {
        // The block ends before anything is read back, which closes the dataset and puts the new
        // classes in the files.
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
        for (const auto& c : cases) {
            CPLStringList options;
            if (c.options) options.AddString(c.options);
            OGRLayer* layer = ds->CreateLayer(c.name, nullptr, c.type, options.List());
            ASSERT_TRUE(layer) << c.name;
            OGRFieldDefn owner("OWNER", OFTString);
            ASSERT_EQ(layer->CreateField(&owner), OGRERR_NONE);
            OGRGeometry* g = nullptr;
            ASSERT_EQ(OGRGeometryFactory::createFromWkt(c.wkt, nullptr, &g), OGRERR_NONE);
            OGRFeature f(layer->GetLayerDefn());
            f.SetField("OWNER", "Ayşe");
            // The feature owns the geometry from here on.
            f.SetGeometryDirectly(g);
            ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
    }
    // Opens the geodatabase at each call, so it gives the shape as stored at that moment. Feature
    // 1 is the only one in each class; a missing feature or shape gives an empty text. The ISO
    // variant writes the Z into the type name, which the check for TIN Z below relies on.
    const auto shapeText = [this](const char* name) {
        GDALDatasetUniquePtr ds(GDALDataset::Open(folder.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        std::unique_ptr<OGRFeature> f(ds->GetLayerByName(name)->GetFeature(1));
        char* text = nullptr;
        if (f && f->GetGeometryRef()) f->GetGeometryRef()->exportToWkt(&text, wkbVariantIso);
        const std::string out = text ? text : "";
        CPLFree(text);
        return out;
    };
    // The shapes are compared with what GDAL reads back before the edit, not with the text above,
    // which may be written differently.
    for (const auto& c : cases) before[c.name] = shapeText(c.name);
    kv::com::ComPtr<IMapLayer> wells;
    // Added only after the two classes were made, so this one step brings their layers into the
    // map along with wells.
    ASSERT_NO_FATAL_FAILURE(addWells(wells));
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    for (const auto& c : cases) {
        auto layer = layerNamed(map.query<ILayerGroup>().get(), c.name);
        ASSERT_TRUE(layer) << c.name;
        added.push_back(layer);
        CDlgTable* window = openTable(layer.get());
        ASSERT_TRUE(window) << c.name;
        ASSERT_TRUE(window->IsEditable()) << c.name;
        CKvgrid* grid = window->grid();
        int ownerColumn = -1;
        for (int col = 1; col < grid->GetColumnCount(); ++col)
            if (grid->GetCellText(0, col) == QStringLiteral("OWNER")) ownerColumn = col;
        ASSERT_GT(ownerColumn, 0) << c.name;
        // Only the text changes, yet the row is saved with its shape, which is where a shape could
        // be altered.
        grid->SetCellText(1, ownerColumn, QStringLiteral("Zeynep"));
    }
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(run(ID_EDITOR_SAVE_EDITS));
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    for (const auto& c : cases) {
        QProcess ogrinfo;
        ogrinfo.start(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-q"), QString::fromStdString(folder),
                                                  QString::fromLatin1(c.name)});
        ASSERT_TRUE(ogrinfo.waitForFinished(60000));
        const std::string out = QString::fromUtf8(ogrinfo.readAllStandardOutput()).toStdString();
        EXPECT_NE(out.find("OWNER (String) = Zeynep"), std::string::npos) << out;
        EXPECT_EQ(shapeText(c.name), before[c.name]) << c.name;
    }
    // Guards the comparison above: two empty texts, or shapes already simplified when first
    // stored, would also be equal.
    EXPECT_NE(before["parcels"].find("CIRCULARSTRING"), std::string::npos);
    EXPECT_EQ(before["roofs"].rfind("TIN Z", 0), 0u) << before["roofs"];
}

TEST_F(GeodatabaseRoadTest, AddDataOfADamagedTableTellsTheUser)
{
    // The table's rows file cut short: the library, loaded beside the
    // program, finds it as the table opens, and the program says so.
    const std::string table = folder + "/a00000009.gdbtable";
    // Checked first because resizing a file that does not exist throws.
    ASSERT_TRUE(std::filesystem::exists(table));
    // Cuts only the last 8 bytes, so a file of 1000 bytes would keep 992 and its beginning stays
    // readable.
    std::filesystem::resize_file(table, std::filesystem::file_size(table) - 8);
    kv::framework::UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest&) {
        return kv::framework::FileDialogResult{true, {QString::fromStdString(folder)}, 1};
    });
    // Drops earlier messages so that the text searched below comes from this add alone.
    messages.clear();
    ASSERT_TRUE(run(ID_FILE_ADD_LAYER));
    kv::framework::UiSeam::setFileResponder(nullptr);
    std::string told;
    for (const auto& m : messages) told += m + "\n";
    EXPECT_NE(told.find(folder + "/wells is damaged"), std::string::npos) << told;
    EXPECT_NE(told.find("the table is opened read-only"), std::string::npos) << told;
    // Whether a layer appears is not asserted, as the test is about the message; one that does is
    // recorded like those of the other tests.
    if (auto wells = layerNamed(map.query<ILayerGroup>().get(), "wells")) added.push_back(wells);
}
