// Add Data of the shown program: stand-alone tables (a dBase file alone, a
// CSV file, a GeoPackage table without geometry) are listed in the table
// contents and open in a table window instead of becoming layers without
// shapes; a source of several layers (a TopoJSON file, a GeoPackage) lets
// the user choose which of its layers to add.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeWidget>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CDlgChooseDataLayers.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/Fields.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "panes/CKvTableContent.h"
#include "panes/CWorkSpaceTableBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/RegisterTableWindows.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

// Three objects of three geometry kinds, coordinates without a transform.
const char* const kTopology = R"({"type":"Topology",
 "arcs":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[20,20],[30,30]]],
 "objects":{
  "counties":{"type":"GeometryCollection","geometries":[{"type":"Polygon","arcs":[[0]],"properties":{"NAME":"a"}}]},
  "states":{"type":"GeometryCollection","geometries":[{"type":"LineString","arcs":[1],"properties":{"NAME":"b"}}]},
  "nation":{"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[5,5],"properties":{"NAME":"c"}}]}}})";

// Runs the whole program for each test and drives Add Data through its command, with the file
// dialog, the chooser and messages answered by responders. Results are read back from the map's
// layers and from the table contents pane.
class AddDataTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests can use pane and map
    // without checking them.
    void SetUp() override
    {
        kv::tables::RegisterTableWindows();
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        ASSERT_TRUE(program.start());
        pane = kv::panes::TableContentsPane();
        ASSERT_TRUE(pane);
        map = program.view->GetActiveMap().query<ILayerGroup>();
        ASSERT_TRUE(map);
        dir = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/adddata-%1").arg(++serial);
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        UiSeam::clearLog();
        // Each message is answered with OK so that none waits for a user; the tests check at their
        // end that the log stayed empty.
        UiSeam::setMessageResponder([](const MessageRequest&) { return int(IDOK); });
    }
    // The program folder is static state and would carry over into the next test.
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    // Add Data with these files chosen; the chooser of layers gets `choose`
    // (none: it must not be shown).
    void addData(const QStringList& files, std::function<int(CDlgChooseDataLayers&)> choose = {})
    {
        // Counted afresh for each call, so a test compares it with the dialogs of its latest Add
        // Data alone.
        chooserShown = 0;
        UiSeam::setFileResponder([files](const FileDialogRequest&) { return FileDialogResult{true, files, 1}; });
        // Without a `choose`, or for a dialog of another type, the test fails and the dialog is
        // cancelled, so the command still comes to its end.
        UiSeam::setDialogResponder([this, choose](QDialog& d) {
            auto* chooser = dynamic_cast<CDlgChooseDataLayers*>(&d);
            EXPECT_TRUE(chooser && choose) << "an unexpected dialog";
            ++chooserShown;
            return chooser && choose ? choose(*chooser) : int(IDCANCEL);
        });
        ASSERT_TRUE(program.frame->router()->execute(ID_FILE_ADD_LAYER));
        // The lambdas passed as `choose` may refer to locals of the test, so the responder goes as
        // soon as the command has run.
        UiSeam::setDialogResponder(nullptr);
    }

    // Sorted, so that the expected lists do not depend on the order in which the map stacks its
    // layers.
    std::vector<std::string> layerNames() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < map->count(); ++i) out.push_back(map->layer(i)->name());
        std::sort(out.begin(), out.end());
        return out;
    }
    // In the pane's own order, unsorted: the tests look names up with find instead of comparing
    // whole lists.
    std::vector<std::string> tableNames() const
    {
        std::vector<std::string> out;
        for (const auto& ts : pane->tree()->ListedTableSources()) out.push_back(ts->name());
        return out;
    }
    // Opens the listed table of that name in its window.
    CDlgDBTable* openTable(const std::string& name)
    {
        // The walk does not stop at a match, so with two tables of one name the last one is
        // opened.
        QTreeWidgetItem* found = nullptr;
        kv::panes::ForEachTreeItem(pane->tree(), nullptr, [&](QTreeWidgetItem* item) {
            auto ts = pane->tree()->GetItemTableSource(item, pane->tree());
            if (ts && ts->name() == name) found = item;
        });
        if (!found) return nullptr;
        // The command is given no item; the marked one tells it which table to open, so older
        // marks are cleared first.
        kv::panes::ClearMarks(pane->tree());
        kv::panes::MarkItem(found);
        pane->RunCommand(ID_TABLES_OPEN_TABLE);
        // RunCommand hands back no window, so it is looked up among the visible top-level ones by
        // the end of its title. Null means that the table was not listed or no such window opened.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<CDlgDBTable*>(w); t && t->isVisible() && t->windowTitle().endsWith(QString::fromStdString(name)))
                return t;
        return nullptr;
    }
    // The chooser's rows as "name: geometry".
    static QStringList rows(CDlgChooseDataLayers& d)
    {
        QStringList out;
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i)
            out << d.list()->topLevelItem(i)->text(0) + QStringLiteral(": ") + d.list()->topLevelItem(i)->text(1);
        return out;
    }
    // A GeoPackage of county polygons, city points and a table of countries.
    QString writeGeoPackage(const QString& name, bool withLayers)
    {
        using namespace kv::engine;
        const std::string path = (dir + QLatin1Char('/') + name).toStdString();
        struct Part {
            const char* sample;
            const char* name;
        };
        // Without layers the file holds the single table "owners"; with them, "counties" and
        // "cities" are written ahead of it. Every part is created at the same path, so they all
        // end up in one GeoPackage.
        std::vector<Part> parts = {{"world.dbf", "owners"}};
        if (withLayers) parts.insert(parts.begin(), {{"nc.shp", "counties"}, {"naturalearth_cities.shp", "cities"}});
        for (const Part& part : parts) {
            auto source = openFeatureClass(kv::test::samplePath(part.sample));
            NewClass spec;
            spec.path = path;
            spec.name = part.name;
            // The dBase file of a shapefile: written as a table without shapes.
            spec.kind = std::string(part.sample).ends_with(".dbf") ? kGeometryNone : source->geometryKind();
            spec.fields = source->fields().get();
            auto dataset = kv::com::query<IVovDataset>(source);
            // Null when the source is no dataset. Held in a local because spec is given a bare
            // pointer, which must stay valid until create has run.
            auto sr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>();
            spec.sr = sr.get();
            auto created = dataFormats().byId("gpkg")->create(spec);
            auto edit = created.query<IFeatureClassEdit>();
            auto cursor = source->search(nullptr);
            while (auto feature = cursor->next()) edit->insert(feature.get());
            edit->flush();
        }
        return QString::fromStdString(path);
    }

    // Declared before the program, so it is constructed first and destroyed after it.
    ScopedResponders responders;
    kv::test::ShownProgram program;
    CWorkSpaceTableBar* pane = nullptr;
    ComPtr<ILayerGroup> map;
    QString dir;
    int chooserShown = 0;
    // Shared by all tests of the process, so that the folders are named adddata-1, adddata-2 and
    // so on.
    static inline int serial = 0;
};

}  // namespace

// Sends three files with one table each through the same steps: added without a chooser, no layer
// in the map, the name listed, the document modified, and a window whose status text shows the
// record count.
TEST_F(AddDataTest, StandAloneTablesGoToTheTableContentsAndOpenInATableWindow)
{
    const QString dbf = dir + QStringLiteral("/parcels.dbf");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("columbus.dbf")), dbf));
    // QFile::copy takes over the sample's permissions, which may be read-only.
    QFile::setPermissions(dbf, QFile::ReadOwner | QFile::WriteOwner);
    const QString csv = dir + QStringLiteral("/owners.csv");
    {
        // The inner block closes the file, and so writes it out, before Add Data reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID,NAME\n1,Ada\n2,Bo\n3,Cy\n");
    }
    const QString gpkg = writeGeoPackage(QStringLiteral("register.gpkg"), false);

    struct Case {
        QString file;
        std::string name;
        int records;
    };
    // The only table of a GeoPackage is listed under the file's name: "register", although the
    // table inside is called "owners". The CSV counts 3 records because its first line holds the
    // field names.
    const Case cases[] = {{dbf, "parcels", 49}, {csv, "owners", 3}, {gpkg, "register", 177}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Cleared for each file, so that IsModified below shows the effect of this Add Data and
        // not of an earlier one.
        program.doc->SetModifiedFlag(false);
        addData({c.file});
        EXPECT_EQ(chooserShown, 0);
        EXPECT_EQ(map->count(), 0) << "no layer without shapes";
        const auto names = tableNames();
        EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end());
        EXPECT_TRUE(program.doc->IsModified());
        CDlgDBTable* window = openTable(c.name);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->statusText(), QStringLiteral("In %1 record(s), 0 record(s) selected").arg(c.records));
        // Closed before the next case, as openTable picks among visible windows.
        window->close();
    }
    EXPECT_TRUE(UiSeam::messages().empty());
}

// Adds one file of three objects twice per ending: first with the chooser cancelled, then with
// "states" unticked. The other two rows are left as they come, so their layers also show that rows
// start ticked.
TEST_F(AddDataTest, ASourceOfSeveralLayersAddsTheLayersTheUserChooses)
{
    // A TopoJSON file is read as such whichever ending it has.
    for (const char* ending : {".topojson", ".json"}) {
        // The pass before leaves "counties" and "nation" in the map; without emptying it the count
        // of 0 after the cancelled chooser would fail.
        SCOPED_TRACE(ending);
        while (map->count() > 0) map->remove(map->layer(0).get());
        const QString file = dir + QStringLiteral("/us") + QLatin1String(ending);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTopology);
        // Closed here so that the text is on disk before the program opens the file.
        f.close();

        // Cancelled: nothing added, nothing reported.
        addData({file}, [](CDlgChooseDataLayers&) { return int(IDCANCEL); });
        EXPECT_EQ(chooserShown, 1);
        EXPECT_EQ(map->count(), 0);

        QStringList listed;
        addData({file}, [&](CDlgChooseDataLayers& d) {
            // Copied while the dialog is open and compared after addData has returned.
            listed = rows(d);
            for (QTreeWidgetItem* row : d.list()->findItems(QStringLiteral("states"), Qt::MatchExactly))
                row->setCheckState(0, Qt::Unchecked);
            return int(IDOK);
        });
        listed.sort();
        // Each object is a row with its own geometry kind; the LineString of "states" is shown as
        // Polyline.
        EXPECT_EQ(listed, (QStringList{"counties: Polygon", "nation: Point", "states: Polyline"}));
        EXPECT_EQ(layerNames(), (std::vector<std::string>{"counties", "nation"}));
    }
    EXPECT_TRUE(UiSeam::messages().empty());
}

// Confirms the chooser unchanged, so all three parts are added: the two with shapes become layers,
// and "owners" goes to the table contents. In a file of several parts the table keeps its own
// name, unlike the single table of register.gpkg, which is listed under the file's name.
TEST_F(AddDataTest, AGeoPackageOfSeveralTablesAddsTheChosenLayersAndListsItsTable)
{
    const QString gpkg = writeGeoPackage(QStringLiteral("atlas.gpkg"), true);
    QStringList listed;
    addData({gpkg}, [&](CDlgChooseDataLayers& d) {
        listed = rows(d);
        return int(IDOK);
    });
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"cities: Point", "counties: Polygon", "owners: None (table)"}));
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"cities", "counties"}));
    const auto names = tableNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "owners"), names.end());
    CDlgDBTable* window = openTable("owners");
    ASSERT_TRUE(window);
    // 177 is the record count of world.dbf, the sample "owners" is written from.
    EXPECT_EQ(window->statusText(), QStringLiteral("In 177 record(s), 0 record(s) selected"));

    // Nothing ticked: nothing added.
    addData({gpkg}, [&](CDlgChooseDataLayers& d) {
        d.setAllChosen(false);
        return int(IDOK);
    });
    // Still the two layers of the first Add Data: OK with no row ticked adds nothing, and no
    // message is shown for it.
    EXPECT_EQ(map->count(), 2);
    EXPECT_TRUE(UiSeam::messages().empty());
}
