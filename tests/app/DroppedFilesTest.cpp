// Files dropped on the main frame: data into an empty map comes in whole,
// into a map with layers only redraws, and a document dropped with other
// files is not opened but named with the files that could not be added.
#include <QDir>

#include "app/CMainFrame.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using namespace kv::framework;

namespace {

struct DroppedFiles : AppTest {
    kv::test::ShownProgram p;
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(p.start());
    }
    int layers() const
    {
        LayerArray all;
        CollectLayers(p.view->GetActiveMap().query<ILayerGroup>().get(), all, true, false, true);
        return int(all.size());
    }
    // Drops the files on the frame outside the map view, as on its toolbars.
    void dropOnFrame(const QStringList& files) const
    {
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
    EXPECT_LE(e.minx, -170);
    EXPECT_GE(e.maxx, 170);
    EXPECT_LE(e.miny, -80);
    EXPECT_GE(e.maxy, 80);

    p.view->ZoomToExtent({0, 0, 10, 10}, false);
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
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), document, &error))
        << error.toStdString();
    UiSeam::clearLog();
    dropOnFrame({document, sample("world.gpkg")});
    EXPECT_TRUE(p.doc->GetPathName().isEmpty()) << "the open document stays";
    EXPECT_EQ(layers(), 1);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(
        QStringLiteral("dropped-with-data.kvd: a document opens only when it is dropped alone")))
        << UiSeam::messages()[0].text.toStdString();

    p.doc->SetModifiedFlag(false);
    dropOnFrame({document});
    EXPECT_EQ(p.doc->GetPathName(), document) << "alone, the document opens";
}
