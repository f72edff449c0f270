// Adding data as a user does: the Add Data dialog, geodatabases and their
// classes found again by where they lie, and files dropped on the map.
#include <QDir>
#include <QLabel>
#include <gdal_priv.h>

#include "app/CMainFrame.h"
#include "app/ViewSwitching.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ShownProgram.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

QString scratch() { return QString::fromStdString(kv::test::scratchDir()); }

// A file geodatabase with one point class "roads" in a folder of its own.
QString makeGeodatabase(const QString& parent)
{
    QDir().mkpath(parent);
    const QString path = QDir(parent).filePath(QStringLiteral("x.gdb"));
    kv::engine::ensureGdal();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    if (!driver) return {};
    kv::engine::GdalDatasetPtr ds(driver->Create(path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds || !ds->CreateLayer("roads", nullptr, wkbPoint, nullptr)) return {};
    return path;
}

struct AddData : AppTest {
    kv::test::ShownProgram p;
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(p.start());
    }
    int layers(bool groups = true) const
    {
        LayerArray all;
        CollectLayers(p.view->GetActiveMap().query<ILayerGroup>().get(), all, true, groups, true);
        return int(all.size());
    }
    void drop(const QStringList& files) const
    {
        QWidget* map = p.view->mapControl()->widget();
        ASSERT_TRUE(kv::test::dropFiles(p.view, map->rect().center(), files)) << "the view takes files";
    }
};

}  // namespace

TEST_F(AddData, GeodatabasesAndTheirClassesAreFoundByPathNotByName)
{
    const QString a = makeGeodatabase(scratch() + QStringLiteral("/one")), b = makeGeodatabase(scratch() + QStringLiteral("/two"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, a + QStringLiteral("/roads"), false));
    const int afterFirst = layers();
    EXPECT_EQ(afterFirst, 2) << "the geodatabase's group and its class";

    // The same class again: shown already, the document stays as it was.
    p.doc->SetModifiedFlag(false);
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, a + QStringLiteral("/roads"), true));
    EXPECT_EQ(layers(), afterFirst);
    EXPECT_FALSE(p.doc->IsModified());

    // Another geodatabase of the same name is another source.
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, b + QStringLiteral("/roads"), false));
    EXPECT_EQ(layers(), afterFirst + 2);
    EXPECT_TRUE(p.doc->IsModified());
    // And its folder added whole goes to its own group, not the first one.
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, b, false));
    EXPECT_EQ(layers(), afterFirst + 2) << "its group exists: nothing new";
}

TEST_F(AddData, TheFirstLayerOfAnEmptyMapNamesItsSystemInTheStatusBar)
{
    ASSERT_EQ(layers(), 0);
    ASSERT_TRUE(p.view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    EXPECT_EQ(p.frame->statusPane(1)->text().toStdString(), "EPSG : 4326");
}

TEST_F(AddData, TheDialogOpensWhereTheLastDataWasChosen)
{
    QStringList asked;
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        asked << r.directory;
        FileDialogResult result;
        result.accepted = true;
        result.files = {QString::fromStdString(kv::test::samplePath("world.gpkg"))};
        return result;
    });
    ASSERT_TRUE(p.frame->router()->execute(ID_FILE_ADD_LAYER));
    ASSERT_TRUE(p.frame->router()->execute(ID_FILE_ADD_LAYER));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QString::fromStdString(kv::test::samplesDir()));
}

TEST_F(AddData, FilesDroppedOnTheMapBecomeLayersAndADocumentOpens)
{
    const QString world = QString::fromStdString(kv::test::samplePath("world.gpkg"));
    const QString rivers = QString::fromStdString(kv::test::samplePath("rivers.geojson"));
    drop({world, rivers});
    EXPECT_EQ(layers(), 2);
    EXPECT_TRUE(UiSeam::messages().empty());

    // A file that is no data is named; the others are still added.
    const QString junk = scratch() + QStringLiteral("/broken.tif");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a raster at all");
    }
    UiSeam::clearLog();
    drop({junk, world});
    EXPECT_EQ(layers(), 3);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.startsWith(QStringLiteral("File Open Failed!")));
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(QStringLiteral("broken.tif")));

    // One document dropped on its own opens.
    const QString sample = scratch() + QStringLiteral("/dropped.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), sample, &error)) << error.toStdString();
    p.doc->SetModifiedFlag(false);
    drop({sample});
    EXPECT_EQ(p.doc->GetPathName(), sample);
    EXPECT_EQ(p.view->frameCount(), 2);
}
