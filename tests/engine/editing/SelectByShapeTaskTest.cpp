// Select Features by Polyline and by Polygon: the features the sketch meets,
// combined with the selection as the view's method says; no data changes.
#include "tests/engine/editing/EditTaskFixture.h"

using namespace kv::test;
using kv::com::ComPtr;
namespace clsid = kv::engine::clsid;

namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class SelectByShapeTask : public EditTaskFixture {};

std::vector<int32_t> selectedIds(const ComPtr<kv::engine::FeatureLayer>& layer)
{
    return kv::engine::selectedFeatureIds(static_cast<IFeatureLayer*>(layer.get()));
}

}  // namespace

TEST_F(SelectByShapeTask, SelectsWhatTheSketchMeetsUnderTheMethod)
{
    // The cases below refer to the squares by feature id: a is 1, b is 2 and c is 3. Gaps of 10
    // lie between them.
    const std::string path = makeData("squares.gpkg", wkbPolygon,
                                      {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "a"},
                                       {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))", "b"},
                                       {"POLYGON ((40 0, 50 0, 50 10, 40 10, 40 0))", "c"}});
    auto layer = addLayer(path);
    auto events = kv::com::make<EditEventCounter>();
    kv::com::Connection link = kv::com::Connection::to(asLayer(layer), _IFeatureEditTaskEvents::iid, events.get());
    struct Case {
        const CLSID* task;
        int32_t method;
        const char* sketch;
        // The ids selected before the sketch is finished and those expected after it.
        std::vector<int32_t> before, after;
    } cases[] = {
        {&clsid::SelectByPolylineTask, kSelectReplace, "LINESTRING (5 5, 25 5)", {3}, {1, 2}},
        {&clsid::SelectByPolylineTask, kSelectAdd, "LINESTRING (45 5, 45 20)", {1}, {1, 3}},
        {&clsid::SelectByPolylineTask, kSketchSelectRemove, "LINESTRING (5 5, 25 5)", {1, 2, 3}, {3}},
        {&clsid::SelectByPolylineTask, kSelectKeepCommon, "LINESTRING (5 5, 25 5)", {2, 3}, {2}},
        {&clsid::SelectByPolygonTask, kSelectReplace, "POLYGON ((25 -5, 45 -5, 45 5, 25 5, 25 -5))", {}, {2, 3}},
        {&clsid::SelectByPolygonTask, kSelectReplace, "POLYGON ((12 2, 18 2, 18 8, 12 2))", {1}, {}},
    };
    // The line from (5, 5) to (25, 5) meets 1 and 2. Replacing drops the earlier 3, removing
    // leaves 3 of all three, and keeping the common ones leaves 2 of {2, 3}. The last sketch lies
    // in the gap between two squares: meeting nothing, it empties the selection under the replace
    // method.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sketch);
        auto task = useTask(*c.task, nullptr);
        auto selecting = task.query<ISketchSelectionTask>();
        ASSERT_TRUE(selecting);
        selecting->setSelectionMethod(c.method);
        // The selection has to be set before finish, which combines what the sketch meets with
        // what is selected at that moment.
        select(layer, c.before);
        ASSERT_TRUE(finish(c.sketch));
        EXPECT_EQ(selectedIds(layer), c.after);
    }
    // A layer that is not selectable keeps its selection.
    kv::com::query<IFeatureSelection>(asLayer(layer))->setSelectable(false);
    select(layer, {3});
    useTask(clsid::SelectByPolylineTask, nullptr);
    // The sketch meets 1 and 2, yet 3 stays selected; finishing still succeeds.
    ASSERT_TRUE(finish("LINESTRING (5 5, 25 5)"));
    EXPECT_EQ(selectedIds(layer), std::vector<int32_t>{3});
    // The counter has been connected since before the first case, so it covers every sketch
    // finished above.
    EXPECT_EQ(events->count, 0);
    EXPECT_EQ(layer->pendingEdits(), 0);
}
