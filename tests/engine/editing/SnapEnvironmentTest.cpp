/*
 * Checks which place a snap environment picks for a point, using feature layers read from small
 * GeoJSON files. The fixture writes and opens three one-feature layers, then makes an empty
 * environment and a display transformation of 100 pixels over 100 map units. A test gives layers a
 * mask of snap types and a tolerance, sets the tolerance's unit and asks for a snap, which answers
 * through its return value and a hit record. Layer visibility and the shown bounds are changed
 * between calls, and the next snap has to follow them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "engine/sources/DataClasses.h"
#include "engine/formats/DataFormats.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/editing/SnapEnvironment.h"
#include "engine/geometry/GeometryClasses.h"
#include "platform/com/Activation.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// A layer of one GeoJSON feature written into the scratch folder.
ComPtr<IFeatureLayer> layerOf(const std::string& name, const std::string& geometry)
{
    // The name ends up in the file path as well as in the layer, so two layers alive in one test
    // need different names: a repeated one would overwrite the earlier layer's file.
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/snap_%1.geojson").arg(QString::fromStdString(name));
    QFile f(path);
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"id\":1},\"geometry\":" +
             geometry + "}]}")
                .c_str());
    // Closing flushes what QFile has buffered. The feature class opens the same path next and
    // would otherwise find an incomplete file.
    f.close();
    auto layer = kv::com::createInstance<IFeatureLayer>(CLSID_FeatureLayer);
    layer->setFeatureClass(openFeatureClass(path.toStdString()).get());
    layer.query<IMapLayer>()->setName(name);
    return layer;
}

class SnapEnvironmentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The classes have to be registered before SetUp creates the first object by its class id.
        // Once for the suite is enough.
        registerGeometryClasses();
        registerDataClasses();
        registerCartoClasses();
        registerSnapEnvironment();
    }
    void SetUp() override
    {
        // An L of two segments: its ends are (0,0) and (10,10), its one inner vertex is (10,0),
        // and its segment midpoints are (5,0) and (10,5).
        line = layerOf("line", R"({"type":"LineString","coordinates":[[0,0],[10,0],[10,10]]})");
        point = layerOf("point", R"({"type":"Point","coordinates":[20,20]})");
        // Square whose last vertex returns to the first: the west side is the closing segment.
        square = layerOf("square", R"({"type":"Polygon","coordinates":[[[30,0],[40,0],[40,10],[30,10],[30,0]]]})");
        snapping = kv::com::createInstance<ISnapEnvironment>(clsid::SnapEnvironment);
        transformation = kv::com::make<DisplayTransformation>();
        // One pixel covers one map unit until a test sets other bounds.
        transformation->setDeviceFrame(QRect(0, 0, 100, 100));
        transformation->setVisibleBounds({0, 0, 100, 100});
    }

public:
    // Public: the case table points at them.
    ComPtr<IFeatureLayer> line, point, square;
    ComPtr<ISnapEnvironment> snapping;
    ComPtr<DisplayTransformation> transformation;
};

TEST_F(SnapEnvironmentTest, KeepsOneEntryPerLayer)
{
    // Both outputs start at -1 to show that the call writes them even for a layer that is not
    // listed: it reports type 0 and tolerance 0.
    int32_t type = -1;
    double tolerance = -1;
    snapping->layerSnap(line.get(), type, tolerance);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(tolerance, 0.0);
    snapping->addLayer(line.get());
    // Setting the snap of a layer that is not listed adds it, while doing so for the listed line
    // changes its entry. With the repeated addLayer below, the count still ends at 2.
    snapping->setLayerSnap(point.get(), kSnapVertex | kSnapEdge, 4.5);
    snapping->setLayerSnap(line.get(), kSnapEnd, 2);
    snapping->addLayer(line.get());
    ASSERT_EQ(snapping->layerCount(), 2);
    EXPECT_TRUE(kv::com::sameObject(snapping->layer(0), line));
    snapping->layerSnap(point.get(), type, tolerance);
    EXPECT_EQ(type, kSnapVertex | kSnapEdge);
    EXPECT_EQ(tolerance, 4.5);
    snapping->removeLayer(line.get());
    EXPECT_EQ(snapping->layerCount(), 1);
    snapping->removeAllLayers();
    EXPECT_EQ(snapping->layerCount(), 0);
}

// Tolerances in map units; each case lists the layers' entries and a point.
TEST_F(SnapEnvironmentTest, SnapsToTheNearestPlaceOfTheListedLayers)
{
    struct Entry {
        // A pointer to member lets the table name a layer of the fixture; it is resolved against
        // the running test in the loop below.
        ComPtr<IFeatureLayer> SnapEnvironmentTest::*layer;
        int32_t type;
        double tolerance;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        double x, y;
        int32_t type;  // 0: nothing snaps
        double sx, sy;
        const char* layer;
    };
    using T = SnapEnvironmentTest;
    // Distances decide first, then the kind of place. From (9, 0.4) the vertex (10,0) is 1.08 away
    // and out of reach, so the edge wins; from (10.2, -0.2) vertex and edge are both 0.28 away and
    // the vertex wins. From (12,12) the line's end is 2.83 away and the point 11.31: a line
    // tolerance of 1 leaves the point, one of 5 gives the line.
    const Case cases[] = {
        {"a vertex within the tolerance", {{&T::line, kSnapVertex, 1}}, 10.3, 0.2, kSnapVertex, 10, 0, "line"},
        {"nothing beyond the tolerance", {{&T::line, kSnapVertex, 1}}, 11.2, 0.2, 0, 0, 0, ""},
        {"a layer without snap types", {{&T::line, 0, 5}}, 10.3, 0.2, 0, 0, 0, ""},
        {"the nearest point of an edge", {{&T::line, kSnapVertex | kSnapEdge, 1}}, 9, 0.4, kSnapEdge, 9, 0, "line"},
        {"a vertex beats an edge at equal distance",
         {{&T::line, kSnapVertex | kSnapEdge, 1}}, 10.2, -0.2, kSnapVertex, 10, 0, "line"},
        {"an end point beats a vertex at the same place",
         {{&T::line, kSnapVertex | kSnapEnd, 1}}, 0.1, 0.1, kSnapEnd, 0, 0, "line"},
        {"a middle vertex is no end point", {{&T::line, kSnapEnd, 1}}, 10.1, 0.1, 0, 0, 0, ""},
        {"a midpoint", {{&T::line, kSnapMidpoint, 1}}, 5.2, 0.3, kSnapMidpoint, 5, 0, "line"},
        {"a midpoint beats the edge through it", {{&T::line, kSnapMidpoint | kSnapEdge, 1}}, 5, 0.5, kSnapMidpoint, 5, 0, "line"},
        {"a ring's closing segment", {{&T::square, kSnapEdge, 1}}, 30.2, 5, kSnapEdge, 30, 5, "square"},
        {"a ring has no end points", {{&T::square, kSnapEnd, 1}}, 30.1, 0.1, 0, 0, 0, ""},
        {"a point feature as a vertex", {{&T::point, kSnapVertex, 1}}, 20.5, 19.5, kSnapVertex, 20, 20, "point"},
        {"each layer within its own tolerance",
         {{&T::line, kSnapVertex, 1}, {&T::point, kSnapVertex, 50}}, 12, 12, kSnapVertex, 20, 20, "point"},
        {"the nearest of several layers",
         {{&T::line, kSnapVertex, 5}, {&T::point, kSnapVertex, 50}}, 12, 12, kSnapVertex, 10, 10, "line"},
    };
    // Unit 1 reads tolerances as map units, unit 0 as pixels.
    snapping->setToleranceUnit(1);
    for (const Case& c : cases) {
        snapping->removeAllLayers();
        for (const Entry& e : c.entries) snapping->setLayerSnap((this->*e.layer).get(), e.type, e.tolerance);
        // A new hit for each case, so that nothing left by the case before can satisfy the checks.
        // On a miss its type must read 0; the coordinates are then not looked at.
        SnapHit hit;
        const bool snapped = snapping->snap(c.x, c.y, transformation.get(), hit);
        EXPECT_EQ(snapped, c.type != 0) << c.what;
        EXPECT_EQ(hit.type, c.type) << c.what;
        if (!snapped) continue;
        EXPECT_NEAR(hit.x, c.sx, 1e-9) << c.what;
        EXPECT_NEAR(hit.y, c.sy, 1e-9) << c.what;
        EXPECT_EQ(hit.layerName, c.layer) << c.what;
    }
}

TEST_F(SnapEnvironmentTest, HiddenLayersAreNotSnappedTo)
{
    snapping->setToleranceUnit(1);
    snapping->setLayerSnap(point.get(), kSnapVertex, 5);
    point.query<IMapLayer>()->setVisible(false);
    SnapHit hit;
    // The place is half a unit away with a tolerance of 5, so visibility alone explains the miss.
    // The entry stays listed: showing the layer again is enough to snap to it.
    EXPECT_FALSE(snapping->snap(20.5, 20, transformation.get(), hit));
    point.query<IMapLayer>()->setVisible(true);
    EXPECT_TRUE(snapping->snap(20.5, 20, transformation.get(), hit));
}

// A tolerance in pixels reaches as far as those pixels cover at the scale shown.
TEST_F(SnapEnvironmentTest, PixelToleranceFollowsTheScale)
{
    struct Case {
        double shownWidth;  // map units across the 100 pixels of the frame
        double y;           // distance above the vertex (10, 0)
        bool snaps;
    };
    // Ten pixels reach 10 map units when 100 are shown, so 5 snaps and 50 does not; with 1000
    // shown they reach 100, so 50 snaps and 150 does not.
    const Case cases[] = {{100, 5, true}, {100, 50, false}, {1000, 50, true}, {1000, 150, false}};
    snapping->setToleranceUnit(0);
    snapping->setLayerSnap(line.get(), kSnapVertex, 10);
    for (const Case& c : cases) {
        // Square bounds in a square frame give both axes the same scale.
        transformation->setVisibleBounds({-c.shownWidth / 2, -c.shownWidth / 2, c.shownWidth / 2, c.shownWidth / 2});
        SnapHit hit;
        EXPECT_EQ(snapping->snap(10, c.y, transformation.get(), hit), c.snaps) << c.shownWidth << " " << c.y;
    }
    // Without a display there is nothing to measure pixels in.
    SnapHit hit;
    EXPECT_FALSE(snapping->snap(10, 1, nullptr, hit));
}

}  // namespace
