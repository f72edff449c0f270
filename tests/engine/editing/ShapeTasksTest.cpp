// Reshape, Cut, Mirror, Extend/Trim and Auto-Complete Polygon on small
// fixtures: the shapes saved, the pieces and their attributes, one
// operation per layer changed, and nothing written where the sketch does
// not apply.
#include "tests/engine/editing/EditTaskFixture.h"

#include "engine/geometry/GeometryOps.h"

using namespace kv::test;
using kv::com::ComPtr;
namespace clsid = kv::engine::clsid;

namespace {

class ShapeTasks : public EditTaskFixture {};

double areaOf(const std::string& wkt)
{
    kv::engine::GeometryBuffer b;
    kv::engine::readWkt(wkt, b);
    return kv::engine::ops::area(b);
}

}  // namespace

// Each row gets a file of its own with one feature, and the result is read back from that file
// after saving. A row without a result expects the finish to report false, no pending edit and the
// stored shape unchanged.
TEST_F(ShapeTasks, ReshapeReplacesTheStretchBetweenTheCrossings)
{
    // In the first row the sketch crosses the bottom edge at (3, 0) and (7, 0). The edge between
    // them gives way to the sketch between them, and the sketch's loose ends inside the square are
    // dropped. In the Z row the crossings have Z 4 and 16, and the sketch between them is 3 + 12 +
    // 3 = 18 long, so its corners get 4 + 12 * 3 / 18 = 6 and 4 + 12 * 15 / 18 = 14.
    struct Case {
        const char* what;
        OGRwkbGeometryType type;
        const char* shape;
        const char* sketch;
        const char* result;  // none: nothing written
    } cases[] = {
        {"out of a polygon", wkbPolygon, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (3 1, 3 -5, 7 -5, 7 1)",
         "POLYGON ((0 0,3 0,3 -5,7 -5,7 0,10 0,10 10,0 10,0 0))"},
        // Into the polygon: the larger side stays.
        {"into a polygon", wkbPolygon, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (3 -1, 3 4, 7 4, 7 -1)",
         "POLYGON ((0 0,3 0,3 4,7 4,7 0,10 0,10 10,0 10,0 0))"},
        {"a line, twice", wkbLineString, "LINESTRING (0 0, 10 0, 20 0)", "LINESTRING (4 -2, 4 3, 16 3, 16 -2)",
         "LINESTRING (0 0,4 0,4 3,16 3,16 0,20 0)"},
        {"a line, drawn the other way", wkbLineString, "LINESTRING (0 0, 10 0, 20 0)",
         "LINESTRING (16 -2, 16 3, 4 3, 4 -2)", "LINESTRING (0 0,4 0,4 3,16 3,16 0,20 0)"},
        {"a line, once", wkbLineString, "LINESTRING (0 0, 10 0, 20 0)", "LINESTRING (18 -1, 18 1, 25 5)",
         "LINESTRING (0 0,10 0,18 0,18 1,25 5)"},
        // Z runs evenly along a sketch without Z between the line's values.
        {"a line with Z", wkbLineString25D, "LINESTRING Z (0 0 0, 20 0 20)", "LINESTRING (4 -2, 4 3, 16 3, 16 -2)",
         "LINESTRING Z (0 0 0,4 0 4,4 3 6,16 3 14,16 0 16,20 0 20)"},
        {"missing a polygon", wkbPolygon, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "LINESTRING (20 20, 30 30)",
         nullptr},
        {"missing a line", wkbLineString, "LINESTRING (0 0, 10 0)", "LINESTRING (0 5, 10 5)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = makeData("reshape.gpkg", c.type, {{c.shape, "kept"}});
        auto layer = addLayer(path);
        useTask(clsid::ReshapeFeatureTask, nullptr);
        select(layer, {1});
        EXPECT_EQ(finish(c.sketch), c.result != nullptr);
        EXPECT_EQ(layer->pendingEdits(), c.result ? 1 : 0);
        ASSERT_EQ(layer->saveEdits(), S_OK);
        const auto features = stored(path);
        ASSERT_EQ(features.size(), 1u);
        const std::string expected = c.result ? c.result : std::string(c.shape);
        // Lines are compared byte for byte, which includes vertex order: a sketch drawn against
        // the line's direction must still leave the line running its own way.
        if (c.type == wkbPolygon) EXPECT_TRUE(sameShape(features[0].wkt, expected)) << features[0].wkt;
        else
            EXPECT_EQ(features[0].wkb, isoWkb(expected)) << features[0].wkt;
        EXPECT_EQ(features[0].name, "kept");
        // The next row creates the same file name again, so the layers are let go first and the
        // file is removed after them.
        dropLayers();
        std::filesystem::remove(path);
    }
}

// The largest piece keeps the feature; the others are new features with its
// attributes, selected with it; one operation per layer, which undo takes
// back whole.
TEST_F(ShapeTasks, CutSplitsSelectedPolygonsAndLines)
{
    for (const char* ext : {".shp", ".gpkg"}) {
        SCOPED_TRACE(ext);
        const std::string polygons = makeData(std::string("cut_polygons") + ext, wkbPolygon,
                                              {{"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))", "sq"},
                                               {"POLYGON ((20 0, 20 10, 30 10, 30 0, 20 0))", "apart"}});
        const std::string lines = makeData(std::string("cut_lines") + ext, wkbLineString,
                                           {{"LINESTRING (0 -2, 10 -2)", "ln"}, {"LINESTRING (0 12, 10 12)", "crossed twice"}});
        auto polygonLayer = addLayer(polygons);
        auto lineLayer = addLayer(lines);
        auto polygonEvents = kv::com::make<EditEventCounter>();
        auto lineEvents = kv::com::make<EditEventCounter>();
        kv::com::Connection l1 = kv::com::Connection::to(asLayer(polygonLayer), _IFeatureEditTaskEvents::iid, polygonEvents.get());
        kv::com::Connection l2 = kv::com::Connection::to(asLayer(lineLayer), _IFeatureEditTaskEvents::iid, lineEvents.get());
        const auto polygonIds = stored(polygons);
        const auto lineIds = stored(lines);
        // The ids are read from the file because the formats number differently: shapefile
        // features start at 0, GeoPackage features usually at 1.
        select(polygonLayer, {static_cast<int32_t>(polygonIds[0].fid), static_cast<int32_t>(polygonIds[1].fid)});
        select(lineLayer, {static_cast<int32_t>(lineIds[0].fid), static_cast<int32_t>(lineIds[1].fid)});
        useTask(clsid::CutFeaturesTask, nullptr);
        // The sketch goes up x = 3 through the square and both lines, then over and down x = 7,
        // where it meets only the line at y = 12 again. It passes left of the hole, which starts
        // at x = 4, and never comes near the polygon at x = 20.
        ASSERT_TRUE(finish("LINESTRING (3 -5, 3 13, 7 13, 7 11)"));
        EXPECT_EQ(polygonEvents->count, 1);
        EXPECT_EQ(lineEvents->count, 1);
        // The new pieces join the selection.
        EXPECT_EQ(kv::com::query<IFeatureSelection>(asLayer(polygonLayer))->count(), 3);
        EXPECT_EQ(kv::com::query<IFeatureSelection>(asLayer(lineLayer))->count(), 5);

        ASSERT_EQ(polygonLayer->saveEdits(), S_OK);
        ASSERT_EQ(lineLayer->saveEdits(), S_OK);
        const auto cutPolygons = stored(polygons);
        ASSERT_EQ(cutPolygons.size(), 3u);
        // The right piece keeps the feature and its hole: its area is 70 - 4 = 66 against 30 for
        // the left one.
        EXPECT_TRUE(sameShape(cutPolygons[0].wkt, "POLYGON ((3 0,3 10,10 10,10 0,3 0),(4 4,6 4,6 6,4 6,4 4))"))
            << cutPolygons[0].wkt;
        EXPECT_EQ(cutPolygons[0].name, "sq");
        // Selected but not crossed, so this polygon must come back exactly as it was stored.
        EXPECT_EQ(cutPolygons[1].wkt, polygonIds[1].wkt);
        EXPECT_TRUE(sameShape(cutPolygons[2].wkt, "POLYGON ((0 0,0 10,3 10,3 0,0 0))")) << cutPolygons[2].wkt;
        EXPECT_EQ(cutPolygons[2].name, "sq");
        EXPECT_EQ(cutPolygons[2].code, "1");

        const auto cutLines = stored(lines);
        ASSERT_EQ(cutLines.size(), 5u);
        EXPECT_EQ(cutLines[0].wkt, "LINESTRING (3 -2,10 -2)");
        // Cuts at x = 3 and x = 7 leave lengths 3, 4 and 3, so here the middle piece is the one
        // that keeps the feature.
        EXPECT_EQ(cutLines[1].wkt, "LINESTRING (3 12,7 12)");
        std::vector<std::string> rest;
        for (size_t i = 2; i < 5; ++i) rest.push_back(cutLines[i].wkt + " " + cutLines[i].name);
        // The order in which the new pieces are stored is not part of the test, so they are sorted
        // before comparing.
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (std::vector<std::string>{"LINESTRING (0 -2,3 -2) ln", "LINESTRING (0 12,3 12) crossed twice",
                                                  "LINESTRING (7 12,10 12) crossed twice"}));
        dropLayers();
    }
}

TEST_F(ShapeTasks, CutUndoneAndCutThatCutsNothing)
{
    const std::string path = makeData("cut.gpkg", wkbPolygon, {{"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", "sq"}});
    const auto before = stored(path);
    auto layer = addLayer(path);
    select(layer, {1});
    useTask(clsid::CutFeaturesTask, nullptr);
    // A sketch that ends inside does not cut.
    EXPECT_FALSE(finish("LINESTRING (5 -5, 5 5)"));
    EXPECT_EQ(layer->pendingEdits(), 0);
    ASSERT_TRUE(finish("LINESTRING (5 -5, 5 15)"));
    // The cut is already visible through the feature class before anything is saved.
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 2);
    // A single undo step has to take back both the shrunken original and the added piece. Saving
    // afterwards must then leave the stored bytes as they were before the cut.
    layer->undo(1);
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 1);
    ASSERT_EQ(layer->saveEdits(), S_OK);
    const auto after = stored(path);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].wkb, before[0].wkb);
}

// The axis runs from the sketch's first point to its last; the vertices between do not count. The
// first row shows it: (0, -5) to (0, 5) is the line x = 0 in spite of the corner at (7, 0). Its
// expected ring is also listed in reverse, because mirroring alone would turn a counter-clockwise
// ring clockwise.
TEST_F(ShapeTasks, MirrorTurnsSelectedFeaturesOverTheSketchLine)
{
    struct Case {
        const char* what;
        OGRwkbGeometryType type;
        const char* shape;
        const char* sketch;
        const char* result;
    } cases[] = {
        {"polygon about a vertical line", wkbPolygon, "POLYGON ((1 1, 3 1, 3 2, 1 1))", "LINESTRING (0 -5, 7 0, 0 5)",
         "POLYGON ((-1 1,-3 2,-3 1,-1 1))"},
        {"point with Z and M about the diagonal", wkbPointZM, "POINT ZM (2 0 7 9)", "LINESTRING (0 0, 5 5)",
         "POINT ZM (0 2 7 9)"},
        {"line far from the axis", wkbLineString, "LINESTRING (1000000.25 0, 1000001.25 1)", "LINESTRING (0 -1, 0 1)",
         "LINESTRING (-1000000.25 0,-1000001.25 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = makeData("mirror.gpkg", c.type, {{c.shape, "m"}});
        auto layer = addLayer(path);
        select(layer, {1});
        useTask(clsid::MirrorFeaturesTask, nullptr);
        ASSERT_TRUE(finish(c.sketch));
        ASSERT_EQ(layer->saveEdits(), S_OK);
        const auto features = stored(path);
        ASSERT_EQ(features.size(), 1u);
        // The byte comparison also covers Z and M, which mirroring must not touch. It can be exact
        // because the fixtures use coordinates such as 1000000.25 that a double holds without
        // rounding.
        EXPECT_EQ(features[0].wkb, isoWkb(c.result)) << features[0].wkt;
        dropLayers();
        std::filesystem::remove(path);
    }
}

// The sketch is the line x = 10 from y = -5 to 5. An extended line keeps its old end as a vertex
// and gains a new one on the sketch, as in (4, 0) followed by (10, 0). The trimmed line is cut at
// (10, 1) and keeps its longer part, 10 against 4. The fourth line would only reach x = 10 at y =
// 30, beyond the sketch's end.
TEST_F(ShapeTasks, ExtendTrimMeetsTheSketchLine)
{
    const std::string path = makeData("extend.gpkg", wkbLineString,
                                      {{"LINESTRING (0 0, 4 0)", "extended at its end"},
                                       {"LINESTRING (0 1, 14 1)", "trimmed"},
                                       {"LINESTRING (14 3, 18 3)", "extended at its start"},
                                       {"LINESTRING (0 20, 5 25)", "out of reach"},
                                       {"LINESTRING (0 30, 4 30)", "not selected"}});
    auto layer = addLayer(path);
    select(layer, {1, 2, 3, 4});
    useTask(clsid::ExtendTrimFeaturesTask, nullptr);
    ASSERT_TRUE(finish("LINESTRING (10 -5, 10 5)"));
    // Three lines change, yet they count as one operation.
    EXPECT_EQ(layer->pendingEdits(), 1);
    ASSERT_EQ(layer->saveEdits(), S_OK);
    std::vector<std::string> shapes;
    for (const auto& f : stored(path)) shapes.push_back(f.wkt);
    EXPECT_EQ(shapes, (std::vector<std::string>{"LINESTRING (0 0,4 0,10 0)", "LINESTRING (0 1,10 1)",
                                                "LINESTRING (10 3,14 3,18 3)", "LINESTRING (0 20,5 25)",
                                                "LINESTRING (0 30,4 30)"}));
    // Nothing in reach: nothing written.
    select(layer, {4});
    EXPECT_FALSE(finish("LINESTRING (10 -5, 10 5)"));
    EXPECT_EQ(layer->pendingEdits(), 0);
}

// A U of three polygons closed at the top by the sketch.
TEST_F(ShapeTasks, AutoCompleteClosesAPolygonAgainstItsNeighbours)
{
    const std::string path = makeData("complete.gpkg", wkbPolygon,
                                      {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "left"},
                                       {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))", "right"},
                                       {"POLYGON ((0 -10, 30 -10, 30 0, 0 0, 0 -10))", "bottom"}});
    auto layer = addLayer(path);
    // The task is given its target layer here, and nothing is selected: the neighbours are found
    // without a selection.
    useTask(clsid::AutoCompletePolygonTask, asLayer(layer));
    // Touching one polygon only closes nothing.
    EXPECT_FALSE(finish("LINESTRING (10 10, 15 15)"));
    EXPECT_EQ(layer->pendingEdits(), 0);
    // Both ends of the sketch now rest on corners of existing polygons, (10, 10) on the left one
    // and (20, 10) on the right one, so the gap between the three is enclosed.
    ASSERT_TRUE(finish("LINESTRING (10 10, 15 14, 20 10)"));
    EXPECT_EQ(kv::com::query<IFeatureSelection>(asLayer(layer))->count(), 1);
    ASSERT_EQ(layer->saveEdits(), S_OK);
    const auto features = stored(path);
    ASSERT_EQ(features.size(), 4u);
    EXPECT_TRUE(sameShape(features[3].wkt, "POLYGON ((10 0,20 0,20 10,15 14,10 10,10 0))")) << features[3].wkt;
    // The gap is 10 by 10 and the sketch adds a triangle of base 10 and height 4: 100 + 20 = 120.
    EXPECT_DOUBLE_EQ(areaOf(features[3].wkt), 120.0);
    // The new polygon takes no name from the neighbours that enclose it.
    EXPECT_TRUE(features[3].nameNull);
}

// The geometry engine carries no M: the pieces take Z and M from the
// feature, interpolated where the cut made a new vertex.
TEST_F(ShapeTasks, CutPiecesKeepZAndM)
{
    const std::string path = makeData("cut_zm.gpkg", wkbPolygonZM,
                                      {{"POLYGON ZM ((0 0 1 10, 10 0 3 20, 10 10 3 30, 0 10 1 40, 0 0 1 10))", "zm"}});
    auto layer = addLayer(path);
    select(layer, {1});
    useTask(clsid::CutFeaturesTask, nullptr);
    ASSERT_TRUE(finish("LINESTRING (4 -1, 4 11)"));
    ASSERT_EQ(layer->saveEdits(), S_OK);
    const auto features = stored(path);
    ASSERT_EQ(features.size(), 2u);
    // The expected outline is given without Z and M; those are looked for in the text below.
    EXPECT_TRUE(sameShape(features[0].wkt, "POLYGON ((4 0,10 0,10 10,4 10,4 0))")) << features[0].wkt;
    for (const auto& f : features) {
        SCOPED_TRACE(f.wkt);
        // x = 4 lies 0.4 along the bottom edge, so Z is 1 + 0.4 * 2 = 1.8 and M is 10 + 0.4 * 10 =
        // 14. The top edge runs the other way, 0.6 along from (10, 10): Z is 3 - 1.2 = 1.8 and M
        // is 30 + 6 = 36. Both pieces share these two vertices.
        EXPECT_NE(f.wkt.find("4 0 1.8 14"), std::string::npos);
        EXPECT_NE(f.wkt.find("4 10 1.8 36"), std::string::npos);
    }
}
