/*
 * Drives the split, rotate, scale, extend and trim tools with mouse events on a map control and
 * checks what they do to layers being edited. A test opens its layers in an edit session with one
 * feature selected in each, makes a tool current, clicks or drags, and then looks at the number of
 * pending edits. Where the stored shapes matter, it saves the edits first and then opens the data
 * source again through GDAL, so the result is judged from the file. Clicks land on whole device
 * pixels, each one map unit wide here, which sets the looser tolerances.
 */
#include <cmath>

#include "engine/data/IEditOperation.h"
#include "engine/data/SpatialFilter.h"
#include "engine/editing/TransformFeatureTools.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ConnectionPoint.h"
#include "tests/engine/editing/EditTaskFixture.h"
#include "tests/engine/editing/EditToolFixture.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {


// The features of a data source as another program would read them.
std::vector<std::pair<std::string, std::unique_ptr<OGRGeometry>>> readBack(const std::string& path)
{
    std::vector<std::pair<std::string, std::unique_ptr<OGRGeometry>>> out;
    // Opened read-only and apart from the layer under test, so edits show up here only after
    // saveEdits has written them.
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    EXPECT_TRUE(ds) << path;
    if (!ds) return out;
    OGRLayer* layer = ds->GetLayer(0);
    for (auto& f : *layer) {
        OGRGeometry* g = f->GetGeometryRef();
        // The feature owns its geometry and goes at the end of each pass, so the list keeps a
        // clone. A feature without a geometry stays in the list with a null pointer, which keeps
        // the indices in step with the features.
        out.emplace_back(f->GetFieldAsString("NAME"), std::unique_ptr<OGRGeometry>(g ? g->clone() : nullptr));
    }
    return out;
}

// Adds edit sessions, a selection and drags to the fixture's map, editor and mouse helpers.
class FeatureToolsTest : public kv::test::EditToolTest {
protected:
    // A layer of shapes in an edit session, with the features named select selected.
    ComPtr<FeatureLayer> editedLayer(const std::string& driver, const std::string& file, OGRwkbGeometryType type,
                                     const std::vector<std::string>& wkts, const std::string& select)
    {
        auto layer = addLayer(driver, file, type, wkts);
        bool started = false;
        // The result code and the started flag are checked apart, since the call reports through
        // both whether the session is open.
        EXPECT_EQ(kv::com::query<IEditOperation>(static_cast<IFeatureLayer*>(layer.get()))->startEditing(started), S_OK);
        EXPECT_TRUE(started) << file;
        auto query = kv::com::make<AttributeQuery>();
        // The name goes into the clause as it stands, so it must hold no single quote.
        query->setWhereClause("NAME = '" + select + "'");
        kv::com::query<IFeatureSelection>(static_cast<IFeatureLayer*>(layer.get()))
            ->select(static_cast<IFeatureFilter*>(query.get()), kSelectReplace);
        return layer;
    }
    // The pointer returned holds no reference of its own, because the temporary that queried it is
    // gone on return. The caller has to keep the layer for as long as it uses the operation.
    IEditOperation* operation(FeatureLayer* layer)
    {
        return kv::com::query<IEditOperation>(static_cast<IFeatureLayer*>(layer)).get();
    }
    // Sends a whole left-button drag: a move to the start, the press, two moves with the button
    // held, the release. With equal end points the moves stay in place, which is how a press and
    // release without a change is made.
    void drag(QPoint from, QPoint to)
    {
        move(from);
        press(from);
        const QPoint mid = (from + to) / 2;
        move(mid, true);
        move(to, true);
        release(to);
    }
};

}  // namespace

// The selected line splits where clicked: the feature keeps the first part, a
// new one with its attributes takes the rest; one edit operation; saved files read back.
TEST_F(FeatureToolsTest, SplitCutsTheSelectedLineWhereClicked)
{
    for (const std::string driver : {"ESRI Shapefile", "GPKG"}) {
        SCOPED_TRACE(driver);
        // Each driver gets a map of its own, so the layer of the pass before is neither drawn nor
        // open to the clicks. The new map needs its extent set again for the device points to come
        // out the same.
        map = kv::com::make<Map>();
        ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
        ctrl->setExtent({0, 0, 400, 400});
        const std::string file = driver == "GPKG" ? "split.gpkg" : "split.shp";
        auto layer = editedLayer(driver, file, wkbLineString,
                                 {"LINESTRING (100 200, 200 200, 300 200)", "LINESTRING (100 100, 300 100)"}, "f1");
        useTool(clsid::SplitTool);
        // The click is 5 units from the line at y = 100 but 95 from the selected one at y = 200,
        // so a tool that took the nearest line whatever its selection would fail here.
        clickMap(250, 105);  // near the other line, which is not selected
        clickMap(305, 200);  // beyond the end: the nearest point is the end, nothing to split
        EXPECT_EQ(operation(layer.get())->pendingEdits(), 0);
        clickMap(250, 203);
        EXPECT_EQ(operation(layer.get())->pendingEdits(), 1) << "one edit operation";
        ASSERT_EQ(operation(layer.get())->saveEdits(), S_OK);
        // The click was rounded to a pixel, so the expected cut takes the same way to the device
        // and back. The line is horizontal, so its nearest point has the x of the click.
        const double cut = mapAt(device(250, 203)).x;
        auto features = readBack(paths[file]);
        // The two lines written at the start and the one new piece.
        ASSERT_EQ(features.size(), 3u);
        int pieces = 0;
        for (auto& [name, shape] : features) {
            auto* line = dynamic_cast<OGRLineString*>(shape.get());
            ASSERT_TRUE(line);
            // Leaves out the line at y = 100, which was never selected; only the pieces of the
            // split line are counted.
            if (line->getY(0) == 100) continue;
            ++pieces;
            EXPECT_EQ(name, "f1") << "both pieces keep the attributes";
            // The first piece runs 100, 200, cut and keeps the middle vertex; the rest runs from
            // the cut to 300. Which of them comes first in the file does not matter.
            if (line->getX(0) == 100) {
                ASSERT_EQ(line->getNumPoints(), 3);
                EXPECT_EQ(line->getX(1), 200);
                EXPECT_NEAR(line->getX(2), cut, 1e-9);
                EXPECT_EQ(line->getY(2), 200);
            } else {
                ASSERT_EQ(line->getNumPoints(), 2);
                EXPECT_NEAR(line->getX(0), cut, 1e-9);
                EXPECT_EQ(line->getX(1), 300);
            }
        }
        EXPECT_EQ(pieces, 2);
        // The tool is let go before the next pass puts another map in the control.
        ctrl->setCurrentTool(nullptr);
    }
}

// Rotation of the selected features of two edited layers about their common
// centre, exact in doubles far from the origin; one operation per layer,
// undone by one undo of each.
TEST_F(FeatureToolsTest, RotateTurnsTheSelectedFeaturesExactly)
{
    // An offset of a million makes lost digits show: single precision has steps of 0.0625 there,
    // far above the 1e-6 allowed below.
    const double o = 1e6;
    ctrl->setExtent({o, o, o + 400, o + 400});
    auto roads = editedLayer("ESRI Shapefile", "roads.shp", wkbLineString,
                             {"LINESTRING (1000100 1000200, 1000300 1000200)", "LINESTRING (1000000 1000000, 1000050 1000000)"},
                             "f1");
    // Together the two selected shapes span 100..300 by 180..220 from the offset, so their common
    // centre is (200, 200), the same as the centre of either alone.
    auto parcels = editedLayer("GPKG", "parcels.gpkg", wkbPolygon,
                               {"POLYGON ((1000180 1000180, 1000220 1000180, 1000220 1000220, 1000180 1000220, 1000180 1000180))"},
                               "f1");
    auto tool = useTool(clsid::RotateFeaturesTool);
    // The angle and the centre are not part of the interface useTool returns, so the test needs
    // the class itself.
    auto* rotate = dynamic_cast<RotateFeaturesTool*>(tool.get());
    ASSERT_TRUE(rotate);
    // A release where the press was changes nothing.
    drag(device(o + 300, o + 200), device(o + 300, o + 200));
    EXPECT_EQ(operation(roads.get())->pendingEdits(), 0);
    // A quarter turn: from east of the centre to north of it.
    move(device(o + 300, o + 200));
    // The events are sent one by one instead of through drag, because the angle and centre have to
    // be read while the button is still down.
    press(device(o + 300, o + 200));
    move(device(o + 200, o + 300), true);
    const double angle = rotate->angle();
    const WKSPoint centre = rotate->centre();
    release(device(o + 200, o + 300));
    // One pixel at a radius of 100 units is about 0.01 radians, so the angle is only near a
    // quarter turn.
    EXPECT_NEAR(angle, M_PI / 2, 0.02);
    EXPECT_DOUBLE_EQ(centre.x, o + 200);
    EXPECT_DOUBLE_EQ(centre.y, o + 200);
    EXPECT_EQ(operation(roads.get())->pendingEdits(), 1);
    EXPECT_EQ(operation(parcels.get())->pendingEdits(), 1);
    ASSERT_EQ(operation(roads.get())->saveEdits(), S_OK);
    ASSERT_EQ(operation(parcels.get())->saveEdits(), S_OK);
    // Works out where a point should land from the angle the tool really used, in long double, so
    // pixel rounding drops out and the shapes can be held to 1e-6. For a full quarter turn, (300,
    // 200) has dx = 100 and dy = 0 and lands on (200, 300).
    auto turned = [&](double x, double y) {
        const long double dx = x - centre.x, dy = y - centre.y;
        return std::pair<double, double>(double(centre.x + dx * std::cos((long double)angle) - dy * std::sin((long double)angle)),
                                         double(centre.y + dx * std::sin((long double)angle) + dy * std::cos((long double)angle)));
    };
    auto lines = readBack(paths["roads.shp"]);
    ASSERT_EQ(lines.size(), 2u);
    auto* line = dynamic_cast<OGRLineString*>(lines[0].second.get());
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->getX(0), turned(o + 100, o + 200).first, 1e-6);
    EXPECT_NEAR(line->getY(0), turned(o + 100, o + 200).second, 1e-6);
    EXPECT_NEAR(line->getX(1), turned(o + 300, o + 200).first, 1e-6);
    EXPECT_NEAR(line->getY(1), o + 300, 2.0) << "about a quarter turn";
    auto* other = dynamic_cast<OGRLineString*>(lines[1].second.get());
    EXPECT_EQ(other->getX(0), o) << "an unselected feature stays";
    auto polygons = readBack(paths["parcels.gpkg"]);
    ASSERT_EQ(polygons.size(), 1u);
    auto* ring = dynamic_cast<OGRPolygon*>(polygons[0].second.get())->getExteriorRing();
    EXPECT_NEAR(ring->getX(0), turned(o + 180, o + 180).first, 1e-6);
    EXPECT_NEAR(ring->getY(0), turned(o + 180, o + 180).second, 1e-6);
}

// Undoing a single step must bring back the line as it was. It is read through the feature class,
// not the file, as nothing has been saved, and compared exactly, so rounding left over from the
// turn would show.
TEST_F(FeatureToolsTest, RotateIsOneOperationPerLayerThatUndoTakesBack)
{
    auto roads = editedLayer("GPKG", "undo.gpkg", wkbLineString, {"LINESTRING (100 200, 300 200)"}, "f1");
    useTool(clsid::RotateFeaturesTool);
    drag(device(300, 200), device(200, 300));
    EXPECT_EQ(operation(roads.get())->pendingEdits(), 1);
    operation(roads.get())->undo(1);
    auto feature = roads->featureClass()->search(nullptr)->next();
    GeometryBuffer b;
    ASSERT_TRUE(geometryToBuffer(feature->geometry().get(), b));
    EXPECT_EQ(b.xy, (std::vector<double>{100, 200, 300, 200}));
}

// A change over two layers that fails on the second (its feature was deleted
// while the tool held it) is dropped whole: the layer written first keeps its
// shape, records no operation and tells of no edit; the other keeps what it had.
TEST_F(FeatureToolsTest, ATransformThatFailsOnTheSecondLayerLeavesEveryLayerAsItWas)
{
    struct Case {
        CLSID tool;
        WKSPoint to;  // the drag runs from (300, 200) to here
    };
    // From the centre at (200, 200), the first drag is a quarter turn and the second halves the
    // distance from 100 to 50, so both tools have a real change to write.
    for (const auto& [tool, to] : {Case{clsid::RotateFeaturesTool, {200, 300}}, Case{clsid::ScaleTool, {250, 200}}}) {
        SCOPED_TRACE(tool == clsid::ScaleTool ? "scale" : "rotate");
        map = kv::com::make<Map>();
        ctrl->setCurrentMap(static_cast<IMap*>(map.get()));
        ctrl->setExtent({0, 0, 400, 400});
        // Gives each pass its own file names, so the second does not write over data sources of
        // the first.
        const std::string suffix = tool == clsid::ScaleTool ? "s" : "r";
        // The tools write the top layer (added last) first.
        auto roads = editedLayer("ESRI Shapefile", "failing" + suffix + ".shp", wkbLineString,
                                 {"LINESTRING (100 200, 300 200)"}, "f1");
        // Added after the roads, so it is written first and has a finished change to take back
        // when the roads fail.
        auto parcels = editedLayer("GPKG", "written" + suffix + ".gpkg", wkbPolygon,
                                   {"POLYGON ((180 180, 220 180, 220 220, 180 220, 180 180))"}, "f1");
        // The counters are linked after the sessions and selections are set up, and the links last
        // to the end of the pass.
        auto parcelEvents = kv::com::make<kv::test::EditEventCounter>();
        auto roadEvents = kv::com::make<kv::test::EditEventCounter>();
        kv::com::Connection parcelLink = kv::com::Connection::to(static_cast<IFeatureLayer*>(parcels.get()),
                                                                 _IFeatureEditTaskEvents::iid, parcelEvents.get());
        kv::com::Connection roadLink = kv::com::Connection::to(static_cast<IFeatureLayer*>(roads.get()),
                                                               _IFeatureEditTaskEvents::iid, roadEvents.get());
        useTool(tool);
        move(device(300, 200));
        press(device(300, 200));
        move(device(to.x, to.y), true);
        // The tool holds the selected features; the road goes meanwhile.
        roads->featureClass()->search(nullptr)->next()->deleteFeature();
        // The deletion is itself one edit and one event on the roads. The checks after the release
        // compare with this 1, not with 0.
        ASSERT_EQ(operation(roads.get())->pendingEdits(), 1);
        ASSERT_EQ(roadEvents->count, 1);
        // The release is what writes the change: the parcels take it, then the deleted road makes
        // it fail.
        release(device(to.x, to.y));
        EXPECT_EQ(operation(parcels.get())->pendingEdits(), 0) << "no operation left on the layer written first";
        EXPECT_EQ(parcelEvents->count, 0) << "no edit told of";
        GeometryBuffer b;
        ASSERT_TRUE(geometryToBuffer(parcels->featureClass()->search(nullptr)->next()->geometry().get(), b));
        EXPECT_EQ(b.xy, (std::vector<double>{180, 180, 220, 180, 220, 220, 180, 220, 180, 180})) << "its shape as it was";
        EXPECT_EQ(operation(roads.get())->pendingEdits(), 1);
        EXPECT_EQ(roadEvents->count, 1);
        // The failed change must not bring the deleted road back either.
        EXPECT_EQ(roads->featureClass()->featureCount(nullptr), 0);
        // The next change is an operation of its own.
        drag(device(300, 200), device(to.x, to.y));
        // With no road left to fail on, the same drag now goes through on the parcels alone, and
        // the count of 1 shows that nothing of the dropped change was kept.
        EXPECT_EQ(operation(parcels.get())->pendingEdits(), 1);
        EXPECT_EQ(parcelEvents->count, 1);
        ctrl->setCurrentTool(nullptr);
    }
}

// The factor is the distance from the centre at the release over that at the press: from (200,
// 200), 50 / 100 = 0.5, so a square 100 wide becomes 50 wide.
TEST_F(FeatureToolsTest, ScaleGrowsOrShrinksAboutTheCentre)
{
    auto parcels = editedLayer("ESRI Shapefile", "scale.shp", wkbPolygon,
                               {"POLYGON ((150 150, 150 250, 250 250, 250 150, 150 150))"}, "f1");
    useTool(clsid::ScaleTool);
    drag(device(300, 200), device(250, 200));
    EXPECT_EQ(operation(parcels.get())->pendingEdits(), 1);
    ASSERT_EQ(operation(parcels.get())->saveEdits(), S_OK);
    auto shapes = readBack(paths["scale.shp"]);
    ASSERT_EQ(shapes.size(), 1u);
    OGREnvelope e;
    shapes[0].second->getEnvelope(&e);
    EXPECT_NEAR((e.MinX + e.MaxX) / 2, 200, 1e-9) << "the centre stays";
    EXPECT_NEAR((e.MinY + e.MaxY) / 2, 200, 1e-9);
    // The width follows the pixel the drag ended on, hence the wide tolerance; centre and
    // proportions do not depend on it and are held to 1e-9.
    EXPECT_NEAR(e.MaxX - e.MinX, 50, 2.0) << "half the size";
    EXPECT_NEAR(e.MaxX - e.MinX, e.MaxY - e.MinY, 1e-9) << "the same factor both ways";
}

// The end nearer the click runs on to the selected feature ahead of it.
TEST_F(FeatureToolsTest, ExtendRunsTheClickedEndOnToTheSelectedFeature)
{
    // Only the vertical line at x = 300 is selected. It is the line to run up to, while the
    // clicked lines are not selected.
    auto lines = editedLayer("GPKG", "extend.gpkg", wkbLineString,
                             {"LINESTRING (300 0, 300 400)", "LINESTRING (100 200, 200 200)", "LINESTRING (150 100, 250 100)"},
                             "f1");
    useTool(clsid::ExtendTool);
    // The third line would meet x = 300 from its east end, but the click is nearer the west end at
    // 150, and that end decides the direction.
    clickMap(160, 102);  // the west end of the third line: nothing lies west of it
    EXPECT_EQ(operation(lines.get())->pendingEdits(), 0);
    // Ten units from the east end at x = 200, so that end runs on along y = 200 and meets the
    // selected line at (300, 200).
    clickMap(190, 203);
    EXPECT_EQ(operation(lines.get())->pendingEdits(), 1);
    ASSERT_EQ(operation(lines.get())->saveEdits(), S_OK);
    auto features = readBack(paths["extend.gpkg"]);
    ASSERT_EQ(features.size(), 3u);
    auto* line = dynamic_cast<OGRLineString*>(features[1].second.get());
    // Still two points: the end vertex itself has moved, with none added at the old end.
    ASSERT_EQ(line->getNumPoints(), 2);
    EXPECT_EQ(line->getX(0), 100);
    EXPECT_DOUBLE_EQ(line->getX(1), 300);
    EXPECT_DOUBLE_EQ(line->getY(1), 200);
    EXPECT_EQ(dynamic_cast<OGRLineString*>(features[2].second.get())->getX(0), 150);
}

// The piece between the crossings either side of the click goes.
TEST_F(FeatureToolsTest, TrimCutsAwayTheClickedPiece)
{
    auto lines = editedLayer("ESRI Shapefile", "trim.shp", wkbLineString,
                             {"LINESTRING (200 0, 200 400)", "LINESTRING (100 300, 300 300)", "LINESTRING (250 0, 250 400)",
                              "LINESTRING (100 250, 300 250)", "LINESTRING (100 50, 150 50)"},
                             "f1");
    useTool(clsid::TrimTool);
    // This line stops at x = 150, short of the selected one at x = 200.
    clickMap(120, 52);  // crossed by nothing: left alone
    EXPECT_EQ(operation(lines.get())->pendingEdits(), 0);
    // Only the line at x = 200 cuts at this point, so the piece from 200 to 300 goes. The line at
    // x = 250 crosses too but is not selected; if it counted, the line would end at 250 instead.
    clickMap(280, 302);  // beyond the last crossing: the end piece goes
    auto query = kv::com::make<AttributeQuery>();
    // Now the lines at x = 200 and x = 250 both cut, which gives the next click at x = 225 a
    // crossing on either side.
    query->setWhereClause("NAME IN ('f1', 'f3')");
    kv::com::query<IFeatureSelection>(static_cast<IFeatureLayer*>(lines.get()))
        ->select(static_cast<IFeatureFilter*>(query.get()), kSelectReplace);
    clickMap(225, 252);  // between two crossings: the line is left in two parts
    // One operation for each click that cut something; the click on the uncrossed line added none.
    EXPECT_EQ(operation(lines.get())->pendingEdits(), 2);
    ASSERT_EQ(operation(lines.get())->saveEdits(), S_OK);
    auto features = readBack(paths["trim.shp"]);
    ASSERT_EQ(features.size(), 5u);
    auto* end = dynamic_cast<OGRLineString*>(features[1].second.get());
    ASSERT_TRUE(end);
    ASSERT_EQ(end->getNumPoints(), 2);
    EXPECT_EQ(end->getX(0), 100);
    EXPECT_DOUBLE_EQ(end->getX(1), 200);
    // The line stays one feature, now with 100..200 and 250..300 as its parts, so the layer still
    // has five features.
    auto* parts = dynamic_cast<OGRMultiLineString*>(features[3].second.get());
    ASSERT_TRUE(parts) << "two parts";
    ASSERT_EQ(parts->getNumGeometries(), 2);
    EXPECT_DOUBLE_EQ(parts->getGeometryRef(0)->getX(1), 200);
    EXPECT_DOUBLE_EQ(parts->getGeometryRef(1)->getX(0), 250);
    EXPECT_EQ(parts->getGeometryRef(1)->getX(1), 300);
}
