// Create New Feature and Modify Feature on shapefiles and GeoPackages: what
// is saved is what was sketched, in the form the layer stores; each action
// is one operation of its layer, which undo takes back exactly; a failure
// half-way leaves the layer as it was.
#include "tests/engine/editing/EditTaskFixture.h"

#include "engine/data/IEditOperationAbort.h"
#include "engine/editing/TaskEditOperations.h"
#include "platform/com/ComError.h"

using namespace kv::test;
using kv::com::ComPtr;
namespace clsid = kv::engine::clsid;

namespace {

class CreateModifyTask : public EditTaskFixture {};

int32_t selectedCount(IFeatureLayer* layer) { return kv::com::query<IFeatureSelection>(layer)->count(); }

}  // namespace

TEST_F(CreateModifyTask, NewFeaturesAreSavedAsTheLayerStoresThem)
{
    struct Case {
        const char* file;
        OGRwkbGeometryType type;
        const char* sketch;
        const char* saved;
    } cases[] = {
        {"points.shp", wkbPoint, "POINT (3 4)", "POINT (3 4)"},
        {"lines.shp", wkbLineString, "LINESTRING (0 0, 5 5, 10 0)", "LINESTRING (0 0,5 5,10 0)"},
        {"polygons.shp", wkbPolygon, "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", "POLYGON ((0 0,0 10,10 10,10 0,0 0))"},
        {"pointsz.gpkg", wkbPoint25D, "POINT Z (1 2 3)", "POINT Z (1 2 3)"},
        {"points.gpkg", wkbPoint, "POINT (3 4)", "POINT (3 4)"},
        {"lines.gpkg", wkbLineString, "LINESTRING (0 0, 5 5, 10 0)", "LINESTRING (0 0,5 5,10 0)"},
        // A single shape in a layer of multi-shapes.
        {"multipolygons.gpkg", wkbMultiPolygon, "POLYGON ((0 0, 10 0, 10 10, 0 0))",
         "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))"},
        {"multipoints.gpkg", wkbMultiPoint, "POINT (1 2)", "MULTIPOINT ((1 2))"},
        // Z and M as the layer keeps them.
        {"linesz.gpkg", wkbLineString25D, "LINESTRING (0 0, 1 1)", "LINESTRING Z (0 0 0,1 1 0)"},
        {"linesm.gpkg", wkbLineStringM, "LINESTRING ZM (0 0 5 1, 1 1 6 2)", "LINESTRING M (0 0 1,1 1 2)"},
        {"linesxy.gpkg", wkbLineString, "LINESTRING M (0 0 1, 1 1 2)", "LINESTRING (0 0,1 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = makeData(c.file, c.type, {});
        auto layer = addLayer(path);
        useTask(clsid::CreateNewFeatureTask, asLayer(layer));
        ASSERT_TRUE(finish(c.sketch));
        // The sketch was taken: empty again, of the same kind.
        EXPECT_EQ(editor->partCount(), 0);
        EXPECT_EQ(layer->saveEdits(), S_OK);
        const auto features = stored(path);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].wkt, c.saved);
        // Attributes are left to the data: its default where it keeps one, else null.
        EXPECT_TRUE(features[0].nameNull);
        const bool gpkg = std::string(c.file).find(".gpkg") != std::string::npos;
        EXPECT_EQ(features[0].code, gpkg ? "7" : "null");
        dropLayers();
    }
}

// On copies of the sample data: one operation, the new feature selected.
TEST_F(CreateModifyTask, CreatesInCopiesOfTheSampleDataAsOneOperation)
{
    for (const char* sample : {"world.shp", "nc.gpkg"}) {
        SCOPED_TRACE(sample);
        const std::string path = copySample(sample);
        const size_t before = stored(path).size();
        auto layer = addLayer(path);
        auto counter = kv::com::make<EditEventCounter>();
        kv::com::Connection link = kv::com::Connection::to(static_cast<IFeatureLayer*>(layer.get()),
                                                           _IFeatureEditTaskEvents::iid, counter.get());
        useTask(clsid::CreateNewFeatureTask, asLayer(layer));
        ASSERT_TRUE(finish("POLYGON ((-80 35, -80 35.5, -79.5 35.5, -79.5 35, -80 35))"));
        EXPECT_EQ(counter->count, 1);
        EXPECT_EQ(layer->pendingEdits(), 1);
        EXPECT_EQ(selectedCount(asLayer(layer)), 1);
        ASSERT_EQ(layer->saveEdits(), S_OK);
        const auto features = stored(path);
        ASSERT_EQ(features.size(), before + 1);
        EXPECT_NE(features.back().wkt.find("-80 35"), std::string::npos) << features.back().wkt;
        dropLayers();
    }
}

// A multipoint sketch in a layer of single points gives a feature per point,
// all in one operation.
TEST_F(CreateModifyTask, MultipointSketchInAPointLayerMakesOneFeaturePerPoint)
{
    const std::string path = makeData("points.gpkg", wkbPoint, {});
    auto layer = addLayer(path);
    auto counter = kv::com::make<EditEventCounter>();
    kv::com::Connection link =
        kv::com::Connection::to(asLayer(layer), _IFeatureEditTaskEvents::iid, counter.get());
    useTask(clsid::CreateNewFeatureTask, asLayer(layer));
    ASSERT_TRUE(finish("MULTIPOINT ((1 1), (2 2), (3 3))"));
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(selectedCount(asLayer(layer)), 3);
    layer->undo(1);
    EXPECT_EQ(layer->featureClass()->featureCount(nullptr), 0);
}

// A sketch the task cannot use writes nothing, opens nothing and stays.
TEST_F(CreateModifyTask, ASketchOfAnotherKindWritesNothing)
{
    const std::string path = makeData("polygons.gpkg", wkbPolygon, {});
    auto layer = addLayer(path);
    auto counter = kv::com::make<EditEventCounter>();
    kv::com::Connection link =
        kv::com::Connection::to(asLayer(layer), _IFeatureEditTaskEvents::iid, counter.get());
    useTask(clsid::CreateNewFeatureTask, asLayer(layer));
    for (const char* sketch : {"LINESTRING (0 0, 1 1)", "POINT (1 1)", "POLYGON ((0 0, 1 1, 2 2, 0 0))"}) {
        SCOPED_TRACE(sketch);
        EXPECT_FALSE(finish(sketch));
        EXPECT_GT(editor->partCount(), 0);
    }
    EXPECT_EQ(counter->count, 0);
    EXPECT_EQ(layer->pendingEdits(), 0);
    // A layer not being edited takes nothing either.
    layer->stopEditing();
    EXPECT_FALSE(finish("POLYGON ((0 0, 10 0, 10 10, 0 0))"));
    // Nor does a task without an environment's editor or task.
    environment->setCurrentTask(nullptr);
    EXPECT_FALSE(environment->finishSketch());
}

// The sketch of the modified feature, changed vertex by vertex, is its new
// shape; its attributes stay.
TEST_F(CreateModifyTask, ModifiedVerticesAreWrittenBack)
{
    for (const char* file : {"lines.shp", "lines.gpkg"}) {
        SCOPED_TRACE(file);
        const std::string path =
            makeData(file, wkbLineString, {{"LINESTRING (0 0, 10 0, 20 0)", "a"}, {"LINESTRING (0 5, 10 5)", "b"}});
        auto layer = addLayer(path);
        const auto before = stored(path);
        auto task = useTask(clsid::ModifyFeatureTask, asLayer(layer));
        // The view loads the selected feature into the editor.
        const int32_t id = static_cast<int32_t>(before[0].fid);
        kv::engine::selectFeatureIds(asLayer(layer), {id}, kSelectReplace);
        auto feature = kv::engine::featureById(layer->featureClass().get(), id);
        editor->setGeometry(feature->geometry().get());
        editor->moveVertex(0, 1, {10, 3, 0, 0});
        editor->insertVertex(0, 1, {5, -2, 0, 0});
        editor->removeVertex(0, 3);
        ASSERT_TRUE(environment->finishSketch());
        ASSERT_EQ(layer->saveEdits(), S_OK);
        const auto after = stored(path);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].wkt, "LINESTRING (0 0,5 -2,10 3)");
        EXPECT_EQ(after[0].name, "a");
        EXPECT_EQ(after[1].wkt, before[1].wkt);

        // The feature named to the task wins over the selection.
        kv::engine::selectFeatureIds(asLayer(layer), {}, kSelectReplace);
        auto modify = task.query<IModifyFeatureTask>();
        ASSERT_TRUE(modify);
        modify->setModifiedFeature(asLayer(layer), static_cast<int32_t>(after[1].fid));
        ASSERT_TRUE(finish("LINESTRING (0 6, 10 6)"));
        ASSERT_EQ(layer->saveEdits(), S_OK);
        EXPECT_EQ(stored(path)[1].wkt, "LINESTRING (0 6,10 6)");
        // Without a named feature and with two selected, nothing is modified.
        modify->setModifiedFeature(nullptr, -1);
        kv::engine::selectFeatureIds(asLayer(layer), {static_cast<int32_t>(after[0].fid), static_cast<int32_t>(after[1].fid)},
                                     kSelectReplace);
        EXPECT_FALSE(finish("LINESTRING (0 7, 10 7)"));
        EXPECT_EQ(layer->pendingEdits(), 0);
        dropLayers();
    }
}

// Undo of the operation brings back the stored feature exactly.
TEST_F(CreateModifyTask, UndoRestoresTheStoredFeatureByteForByte)
{
    for (const char* file : {"polygons.shp", "polygons.gpkg"}) {
        SCOPED_TRACE(file);
        const std::string path = makeData(file, wkbPolygon,
                                          {{"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", "square"},
                                           {"POLYGON ((20 0, 20 5, 25 5, 20 0))", "triangle"}});
        const auto before = stored(path);
        auto layer = addLayer(path);
        useTask(clsid::ModifyFeatureTask, asLayer(layer));
        kv::engine::selectFeatureIds(asLayer(layer), {static_cast<int32_t>(before[0].fid)}, kSelectReplace);
        ASSERT_TRUE(finish("POLYGON ((0 0, 0 12, 12 12, 12 0, 0 0))"));
        EXPECT_EQ(layer->pendingEdits(), 1);
        layer->undo(1);
        ASSERT_EQ(layer->saveEdits(), S_OK);
        const auto after = stored(path);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].wkb, before[i].wkb);
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].code, before[i].code);
        }
        dropLayers();
    }
}

// A task action that fails half-way leaves no operation open and nothing
// written: the layer holds what it held, records no operation, and the next
// action is an operation of its own.
TEST_F(CreateModifyTask, AFailureHalfWayLeavesTheLayerAsItWas)
{
    const std::string path = makeData("points.gpkg", wkbPoint, {{"POINT (1 1)", "p"}});
    auto layer = addLayer(path);
    auto counter = kv::com::make<EditEventCounter>();
    kv::com::Connection link =
        kv::com::Connection::to(asLayer(layer), _IFeatureEditTaskEvents::iid, counter.get());
    auto featureClass = layer->featureClass();
    EXPECT_THROW(
        {
            kv::engine::TaskEditOperations operations;
            operations.begin(asLayer(layer));
            auto added = featureClass->newFeature();
            added->setGeometry(shape("POINT (5 5)").get());
            added->store();
            auto existing = kv::engine::featureById(featureClass.get(), 1);
            existing->setGeometry(shape("POINT (9 9)").get());
            existing->store();
            throw kv::com::ComError(E_FAIL, IEditTask::iid, "the second layer could not be written");
        },
        kv::com::ComError);
    EXPECT_EQ(counter->count, 0);
    EXPECT_EQ(layer->pendingEdits(), 0);
    EXPECT_EQ(featureClass->featureCount(nullptr), 1);
    auto kept = kv::engine::featureById(featureClass.get(), 1);
    EXPECT_EQ(kv::com::query<IWks>(kept->geometry().get())->exportToWkt(), "POINT (1 1)");

    useTask(clsid::CreateNewFeatureTask, asLayer(layer));
    ASSERT_TRUE(finish("POINT (2 2)"));
    EXPECT_EQ(counter->count, 1);
    layer->undo(1);
    EXPECT_EQ(featureClass->featureCount(nullptr), 1);
    ASSERT_EQ(layer->saveEdits(), S_OK);
    const auto features = stored(path);
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].wkt, "POINT (1 1)");
}

TEST_F(CreateModifyTask, EveryClassIsMadeByItsIdentifier)
{
    for (const CLSID& id : {clsid::CreateNewFeatureTask, clsid::ModifyFeatureTask}) {
        auto task = kv::com::createInstance<IEditTask>(id);
        ASSERT_TRUE(task);
        EXPECT_TRUE(task.query<ISketchTask>());
        // A command target must be one.
        EXPECT_THROW(task->bind(editor.get(), editor.get()), kv::com::ComError);
    }
    auto env = kv::com::createInstance<IEditEnvironment>(kv::engine::clsid::EditEnvironment);
    ASSERT_TRUE(env);
    EXPECT_FALSE(env->currentTask());
}
