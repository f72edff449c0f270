/*
 * Checks that layers saved to a layer file load again with their settings, and that files which
 * cannot be read or replaced are refused with their path in the message. The round trip and the
 * failed save both start from the map that twoLayerMap builds. The round trip compares settings
 * one by one and then whole pictures, which would also show a difference that the single checks do
 * not ask for. The refusal cases write small files into a temporary folder and expect the target
 * map to stay empty.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

#include "CartoTestSupport.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/Labels.h"
#include "engine/carto/LayerFile.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
ComPtr<Map> twoLayerMap()
{
    kv::test::registerClassesOnce();
    auto map = kv::com::make<Map>();
    auto world = kv::test::featureLayer("world.gpkg", kv::test::fillSymbol(0x20C020, true).get());
    world->setDefinitionQuery("continent <> 'Antarctica'");
    map->add(world.get());
    auto cities = kv::test::featureLayer("naturalearth_cities.shp", kv::test::squareMarker(0xFF0000, 5).get());
    cities->setTitle("Cities");
    // Labels set up the way the Labels page leaves them.
    auto props = cities->labels()->properties();
    props->setEnabled(true);
    props->setFieldName("name");
    auto placement = makeLabelPlacement(1);
    placement.query<IPointLabelPlacement>()->setPosition(kPointLabelTopRight);
    placement.query<IPointLabelPlacement>()->setOffset(3);
    props->setPlacement(placement.get());
    // The labels get scale limits of their own instead of the layer's, so that the flag and both
    // numbers can be checked after loading.
    props->setUsesLayerScaleRange(false);
    props->setMaximumScale(5e8);
    props->setMinimumScale(2e4);
    map->add(cities.get());
    return map;
}
}  // namespace

TEST(LayerFile, SavedLayersComeBackInOrderAndDrawTheSame)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("layers.kly").toStdString();
    auto map = twoLayerMap();
    saveLayerFile(path, map.get());
    // An outside parser judges the file, so the engine's reader is not its own witness. It needs
    // xmllint on the machine: without it the shell returns non-zero and the check fails.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0) << "not well-formed XML";

    auto loaded = kv::com::make<Map>();
    loadLayerFile(path, loaded.get());
    ASSERT_EQ(loaded->count(), 2);
    // The cities were added second and come back at index 0, with the world layer at 1.
    EXPECT_EQ(loaded->layer(0)->title(), "Cities");
    auto labels = loaded->layer(0).query<IFeatureLayer>()->labels()->properties();
    EXPECT_TRUE(labels->enabled());
    EXPECT_EQ(labels->fieldName(), "name");
    // The query gives null for a placement of another kind, so this also checks that the kind was
    // kept.
    auto point = labels->placement().query<IPointLabelPlacement>();
    ASSERT_TRUE(point);
    EXPECT_EQ(point->position(), kPointLabelTopRight);
    EXPECT_EQ(point->offset(), 3);
    EXPECT_FALSE(labels->usesLayerScaleRange());
    EXPECT_EQ(labels->maximumScale(), 5e8);
    EXPECT_EQ(labels->minimumScale(), 2e4);
    auto world = loaded->layer(1).query<IFeatureLayer>();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->definitionQuery(), "continent <> 'Antarctica'");
    const WKSEnvelope extent{-180, -90, 180, 90};
    EXPECT_TRUE(kv::test::drawMap(map.get(), 300, 150, extent) == kv::test::drawMap(loaded.get(), 300, 150, extent));

    // Loading into a group adds to what the group already holds.
    auto group = kv::com::make<GroupLayer>();
    loadLayerFile(path, group.get());
    loadLayerFile(path, group.get());
    // Two layers from each of the two loads.
    EXPECT_EQ(group->count(), 4);
}

TEST(LayerFile, BadFilesAreRefusedByNameAndAddNothing)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    // A null content means that no file is written, which gives the case of a missing file. The
    // others are two class ids to be refused, a document cut short and a wrong root element.
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"outside.kly", "<LayerFile><Layers><Layer clsid=\"Shell.Application\"/></Layers></LayerFile>"},
        {"guid.kly",
         "<LayerFile><Layers><Layer clsid=\"{00000000-0000-0000-0000-00000000ABCD}\"/></Layers></LayerFile>"},
        {"broken.kly", "<LayerFile><Layers>"},
        {"other.kly", "<Map/>"},
        {"missing.kly", nullptr},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (c.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        auto map = kv::com::make<Map>();
        try {
            loadLayerFile(path.toStdString(), map.get());
            ADD_FAILURE() << c.name << " was taken";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find(path.toStdString()), std::string::npos) << e.text();
        }
        EXPECT_EQ(map->count(), 0) << c.name;
    }
}

TEST(LayerFile, FailedSaveIsReportedByName)
{
    QTemporaryDir dir;
    // A folder where the file should go cannot be replaced.
    const QString path = dir.filePath("taken.kly");
    ASSERT_TRUE(QDir().mkdir(path));
    auto map = twoLayerMap();
    try {
        saveLayerFile(path.toStdString(), map.get());
        ADD_FAILURE() << "the save reported success";
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(e.text().find(path.toStdString()), std::string::npos) << e.text();
    }
    // The failed save must leave what stood at the path as it was.
    EXPECT_TRUE(QFileInfo(path).isDir());
}
