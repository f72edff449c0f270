// Files dropped on the frame and on the map contents: many at once are shown
// in drawing order, rebuilt once, and single layers are followed again after;
// one document dropped on the contents opens.
#include <QAbstractItemModel>

#include "app/CMainFrame.h"
#include "document/SampleDocument.h"
#include "tests/app/AppTestSupport.h"
#include "tests/panes/MapContentsFixture.h"

namespace {

QStringList samples(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names) out << QString::fromStdString(kv::test::samplePath(n));
    return out;
}

}  // namespace

TEST_F(MapContentsTest, ElevenDroppedFilesAreListedOnceTheyAreAllIn)
{
    const QStringList eleven = samples({"world.shp", "naturalearth_cities.shp", "rivers.geojson", "cities.gpkg",
                                        "columbus.shp", "nc.shp", "nc.gpkg", "naturalearth_lowres.shp", "world.gpkg",
                                        "elev.tif", "olinda_dem_utm25s.tif"});
    ASSERT_EQ(eleven.size(), 11);
    // The tree changes first when every layer is in: it did not follow each.
    int layersAtFirstChange = -1;
    QObject::connect(tree->model(), &QAbstractItemModel::rowsInserted, tree, [&] {
        if (layersAtFirstChange < 0) layersAtFirstChange = layers->count();
    });
    EXPECT_EQ(program.frame->OpenDroppedFiles(eleven), 1);
    EXPECT_EQ(layersAtFirstChange, 11);
    ASSERT_EQ(layers->count(), 11);
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
    EXPECT_TRUE(tree->followingLayerChanges());
    // A single layer afterwards is followed as it comes.
    add("L7_ETMs.tif");
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
}

TEST_F(MapContentsTest, FilesDroppedOnTheContentsBecomeLayersAndOneDocumentOpens)
{
    const QStringList two = samples({"rivers.geojson", "columbus.shp"});
    ASSERT_TRUE(kv::test::dropFiles(tree->viewport(), QPoint(20, 20), two));
    EXPECT_EQ(layers->count(), 2);
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));

    program.doc->SetModifiedFlag(false);
    const QString document = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/on-contents.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), document, &error))
        << error.toStdString();
    ASSERT_TRUE(kv::test::dropFiles(tree->viewport(), QPoint(20, 20), {document}));
    EXPECT_EQ(program.doc->GetPathName(), document);
    program.doc->SetModifiedFlag(false);
}
