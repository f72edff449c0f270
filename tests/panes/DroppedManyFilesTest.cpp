// Many files dropped on the frame at once: the map contents show every new
// layer in drawing order, rebuilt once, and follow single layers again after.
#include <QAbstractItemModel>

#include "app/CMainFrame.h"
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
