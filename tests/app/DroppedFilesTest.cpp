// Files dropped on the main frame and the map view: data into an empty map
// comes in whole, into a map with layers only redraws; one document opens, a
// document dropped with other files is not opened but named with the files
// that could not be added; layer files bring their layers.
#include <QDir>
#include <QFile>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/carto/LayerFile.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using namespace kv::framework;

namespace {

// GoogleTest makes a new fixture object for each test, so each one starts with its own running
// program and no layers left over from another.
struct DroppedFiles : AppTest {
    kv::test::ShownProgram p;
    void SetUp() override
    {
        AppTest::SetUp();
        // A fatal failure here keeps GoogleTest from running the test body, so the tests can use
        // the program without checking it again.
        ASSERT_TRUE(p.start());
    }
    // Counted anew from the active map at each call, so the number stays right after a new or an
    // opened document.
    int layers() const
    {
        LayerArray all;
        CollectLayers(p.view->GetActiveMap().query<ILayerGroup>().get(), all, true, false, true);
        return int(all.size());
    }
    // Drops the files on the frame outside the map view, as on its toolbars.
    void dropOnFrame(const QStringList& files) const
    {
        // A failed ASSERT leaves only this helper. The calling test goes on, and its own checks on
        // the layers or messages then fail too.
        ASSERT_TRUE(kv::test::dropFiles(p.frame, QPoint(5, 5), files)) << "the frame takes files";
    }
    WKSEnvelope shown() const { return p.view->displayTransformation()->visibleBounds(); }
    static QString sample(const char* name) { return QString::fromStdString(kv::test::samplePath(name)); }
};

}  // namespace

TEST_F(DroppedFiles, AnEmptyMapShowsTheDataWholeAMapWithLayersKeepsItsExtent)
{
    dropOnFrame({sample("world.gpkg")});
    ASSERT_EQ(layers(), 1);
    WKSEnvelope e = shown();
    // The extent has to contain the data, not fit it exactly, so the limits stay ten degrees
    // inside the full range of 180 and 90.
    EXPECT_LE(e.minx, -170);
    EXPECT_GE(e.maxx, 170);
    EXPECT_LE(e.miny, -80);
    EXPECT_GE(e.maxy, 80);

    // A view ten degrees wide is far from the whole world, so a second zoom to the data could not
    // go unnoticed.
    p.view->ZoomToExtent({0, 0, 10, 10}, false);
    // Read back instead of taken as 0 to 10, so the check does not depend on how the view fits the
    // requested box to its window.
    const WKSEnvelope before = shown();
    dropOnFrame({sample("rivers.geojson")});
    ASSERT_EQ(layers(), 2);
    e = shown();
    EXPECT_NEAR(e.minx, before.minx, 1e-9);
    EXPECT_NEAR(e.maxx, before.maxx, 1e-9);
    EXPECT_TRUE(UiSeam::messages().empty());
}

TEST_F(DroppedFiles, ADocumentDroppedWithOtherFilesIsNotOpenedButNamed)
{
    const QString document = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("dropped-with-data.kvd");
    QString error;
    // A real document that can be opened, so that the refusal below is due to its company and not
    // to its content. The last step proves it by dropping the same file alone.
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), document, &error))
        << error.toStdString();
    UiSeam::clearLog();
    dropOnFrame({document, sample("world.gpkg")});
    // An untitled document has no path; a path here would mean that the dropped document had been
    // opened.
    EXPECT_TRUE(p.doc->GetPathName().isEmpty()) << "the open document stays";
    EXPECT_EQ(layers(), 1);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(
        QStringLiteral("dropped-with-data.kvd: a document opens only when it is dropped alone")))
        << UiSeam::messages()[0].text.toStdString();

    // Dropping data marks the document as changed, as the next test checks. The flag is cleared so
    // that no unsaved changes stand in the way of opening another.
    p.doc->SetModifiedFlag(false);
    dropOnFrame({document});
    EXPECT_EQ(p.doc->GetPathName(), document) << "alone, the document opens";
}

TEST_F(DroppedFiles, OneDocumentOpensManyFilesBecomeLayersWhereverTheyAreDropped)
{
    // The ending is in capitals on purpose: a document must be recognised in any case.
    const QString document = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("dropped.KVD");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), document, &error))
        << error.toStdString();
    struct Target {
        const char* name;
        QWidget* widget;
        QPoint at;
    };
    // Both targets go through the same steps and must behave alike. Each round ends with a
    // document open, so the next begins with a new one.
    const Target targets[] = {{"map view", p.view, QPoint(200, 200)}, {"frame", p.frame, QPoint(5, 5)}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        p.doc->SetModifiedFlag(false);
        ASSERT_TRUE(p.app->OnFileNew());
        ASSERT_EQ(layers(), 0);
        UiSeam::clearLog();
        ASSERT_TRUE(kv::test::dropFiles(t.widget, t.at, {sample("naturalearth_cities.shp"), sample("elev.tif")}));
        EXPECT_EQ(layers(), 2) << "a shapefile and a raster: two layers";
        EXPECT_TRUE(p.doc->GetPathName().isEmpty());
        EXPECT_TRUE(p.doc->IsModified());

        p.doc->SetModifiedFlag(false);
        ASSERT_TRUE(kv::test::dropFiles(t.widget, t.at, {document}));
        EXPECT_EQ(p.doc->GetPathName(), document) << "one document, in any case of its ending, opens";
        EXPECT_GT(layers(), 0);
        EXPECT_TRUE(UiSeam::messages().empty());
    }
}

TEST_F(DroppedFiles, FilesThatAreNoDataAreNamedAndTheRestIsAdded)
{
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    // This file exists but holds no map data, while gone.shp below does not exist at all; both
    // kinds of failure must be named.
    QFile notes(scratch.filePath("notes.bin"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("\x01\x02 not a map");
    notes.close();
    const QString missing = scratch.filePath("gone.shp");

    // The good file stands between the two bad ones, so a failure must neither stop the files
    // after it nor undo those already added.
    dropOnFrame({scratch.filePath("notes.bin"), sample("world.gpkg"), missing});
    EXPECT_EQ(layers(), 1) << "the data among them is added";
    // One message for the whole drop, naming both files, not one message for each.
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    const QString text = UiSeam::messages()[0].text;
    EXPECT_TRUE(text.contains("notes.bin")) << text.toStdString();
    EXPECT_TRUE(text.contains("gone.shp")) << text.toStdString();

    // Nothing usable: the map and the document stay as they were.
    UiSeam::clearLog();
    p.doc->SetModifiedFlag(false);
    dropOnFrame({scratch.filePath("notes.bin")});
    // Still the one layer from the first drop.
    EXPECT_EQ(layers(), 1);
    EXPECT_FALSE(p.doc->IsModified());
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.startsWith(LoadLocalizedString(kv::ids::IDS_FILE_OPEN_FAILED)));
    EXPECT_TRUE(UiSeam::messages()[0].text.contains("notes.bin"));
    // The mask leaves out the other bits of the flags, such as the choice of buttons.
    EXPECT_EQ(UiSeam::messages()[0].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
}

TEST_F(DroppedFiles, ALayerFileBringsItsLayersAsTheyWereSaved)
{
    dropOnFrame({sample("world.gpkg"), sample("rivers.geojson")});
    ASSERT_EQ(layers(), 2);
    const std::string file = kv::test::scratchDir() + "/two.kly";
    // The map itself is saved as a layer group, so one file holds both layers and the single drop
    // below must bring back two.
    kv::engine::saveLayerFile(file, p.view->GetActiveMap().query<ILayerGroup>().get());
    p.doc->SetModifiedFlag(false);
    ASSERT_TRUE(p.app->OnFileNew());
    ASSERT_EQ(layers(), 0);
    dropOnFrame({QString::fromStdString(file)});
    EXPECT_EQ(layers(), 2);
    EXPECT_TRUE(UiSeam::messages().empty());
}
