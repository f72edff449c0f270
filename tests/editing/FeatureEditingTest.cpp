// The edit target and its box, Delete of the selected features, the frame
// that the commands on whole features run in, and the move workers, driven
// through the shown program.
#include "tests/editing/EditSessionFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "document/CKestrava3View.h"
#include "document/IFrameEditing.h"
#include "common/layers/LayerFunctions.h"
#include "editing/CDlgAngle.h"
#include "editing/CDlgClip.h"
#include "editing/CDlgCopyParallel.h"
#include "editing/CDlgMaxOffset.h"
#include "editing/CDlgDivide.h"
#include "editing/CDlgMerge.h"
#include "editing/CDlgSplit.h"
#include "editing/CDlgXY.h"
#include "editing/CEditTarget.h"
#include "editing/CLayToolbarComboBoxButton.h"
#include "editing/CommandShapes.h"
#include "editing/FeatureCommands.h"
#include "editing/FeatureEditCommand.h"
#include "editing/FeatureHelpers.h"
#include "editing/MoveSelectedFeatures.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/WindowMessages.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Drives the commands that change whole features through the running program and checks what they
// leave behind. A typical test adds small layers, starts an edit session, selects features,
// installs an answer for the command's dialog and runs the command by its identifier. It then
// compares the undo step count, the shapes the program reads and often the saved file read back
// with OGR. Layers must be in the map before the session starts to belong to it, and edits must be
// saved before a file is read back. The dialog answer is shared by the whole process, so tests
// that install one set it back to null.
class FeatureEditingTest : public EditSessionTest {
protected:
    // The same as the program reads it: shape bytes and values by feature.
    static std::vector<std::string> shown(const Layer& l)
    {
        // Rows come in cursor order and start with the feature's identifier, so two equal results
        // mean the same features in the same order, not merely the same set of shapes.
        std::vector<std::string> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) {
            const std::vector<uint8_t> wkb = f->shapeWkb();
            // The shape goes in as raw bytes through the iterator constructor, which keeps
            // embedded zero bytes. Comparing two rows is therefore an exact comparison of the
            // geometry, without the rounding a text form could bring.
            std::string row = std::to_string(f->oid()) + "|" + std::string(wkb.begin(), wkb.end());
            for (int32_t i = 0; i < f->fields()->count(); ++i) row += "|" + kv::engine::toText(f->value(i));
            out.push_back(std::move(row));
        }
        return out;
    }
    // Looked up anew on each call rather than kept, so a test sees the box the frame holds at that
    // moment. The result can be null, which the first test asserts against before using it.
    CLayToolbarComboBoxButton* box() { return FindEditTargetCombo(program.frame); }
    // Counts exact matches in a list that keeps growing until a test clears it, so expected
    // numbers are running totals: 1 after the first target, 2 after the second.
    int count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
};

// Follows the target through one session: nothing listed before it, the first entry chosen at the
// start, another picked by hand, and all of it released at the end. The multipoint layer is added
// second but listed first, which is why index 0 stands for points and index 1 for polygons below.
TEST_F(FeatureEditingTest, TheEditTargetBoxListsTheEditableLayersAndSetsTheTargetAndItsKind)
{
    auto polygons = addCopy("nc.gpkg", "alpha");
    auto points = addNew("beta", wkbMultiPoint, {"MULTIPOINT ((1 1), (2 2))"}, "ESRI Shapefile");
    ASSERT_TRUE(box()) << "the box takes the Edit Target button's place on the Editor toolbar";
    EXPECT_EQ(box()->count(), 0);
    EXPECT_FALSE(enabled(ID_EDITOR_EDIT_TARGET));

    run(ID_EDITOR_START_EDITING);
    ASSERT_TRUE(frame()->IsEditing);
    EXPECT_TRUE(enabled(ID_EDITOR_EDIT_TARGET));
    ASSERT_EQ(box()->count(), 2);
    // The first listed layer (the top one) became the target, and clients
    // heard of it: a multipoint layer is 257.
    EXPECT_TRUE(kv::com::sameObject(box()->GetLayerAt(0).get(), points.get()));
    EXPECT_TRUE(kv::com::sameObject(box()->GetLayerAt(1).get(), polygons.get()));
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), points.get()));
    EXPECT_EQ(box()->currentIndex(), 0);
    EXPECT_EQ(frame()->EditTargetKind, 257);
    EXPECT_EQ(count("CurrentEditLayer(map,layer)"), 1);

    // Picking the other layer makes it the target: a polygon layer is 3.
    box()->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry; setCurrentIndex alone does not. Without
    // this line the box would show the polygons while the edit target stayed with the points.
    Q_EMIT box()->activated(1);
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), polygons.get()));
    EXPECT_EQ(frame()->EditTargetKind, 3);
    EXPECT_EQ(count("CurrentEditLayer(map,layer)"), 2);
    // Picking the target again changes nothing and tells nobody.
    run(ID_EDITOR_EDIT_TARGET);
    // The command takes the entry the box already shows, index 1, which is the current target. The
    // total staying at 2 is what proves that no second notice went out for the same layer.
    EXPECT_EQ(count("CurrentEditLayer(map,layer)"), 2);

    // Stop Editing empties the box and releases the target.
    run(ID_EDITOR_STOP_EDITING);
    ASSERT_FALSE(frame()->IsEditing);
    EXPECT_EQ(box()->count(), 0);
    EXPECT_FALSE(frame()->EditTargetLayer);
    EXPECT_EQ(frame()->EditTargetKind, 0);
    EXPECT_FALSE(enabled(ID_EDITOR_EDIT_TARGET));

    // Automation sets the target also outside a session and tells clients.
    events.clear();
    // The events were cleared just before, so the comparison of the whole list below shows that
    // setting the target sends this one event and no other, not just that the event is somewhere
    // among them.
    frameEditing().setEditTarget(points.get());
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), points.get()));
    EXPECT_EQ(frame()->EditTargetKind, 257);
    EXPECT_EQ(events, std::vector<std::string>{"CurrentEditLayer(map,layer)"});
}

// Membership is settled when the session starts: one layer is there before the start and one comes
// after it. Both a refresh of the box and a repeated choice from it must leave the first as
// target.
TEST_F(FeatureEditingTest, TheBoxListsOnlyTheLayersOfTheSession)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    ASSERT_EQ(box()->count(), 1);
    // A layer added while editing is outside the session (its edits would
    // reach its file at once): after the layers changed the box still lists
    // only the layers being edited.
    auto b = addNew("beta", wkbLineString, {"LINESTRING (0 0, 1 1)"});
    // Sends the message to the windows directly, so the check below sees a refreshed box without
    // depending on when the view itself announces the added layer.
    program.view->BroadcastToWindows(kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(box()->count(), 1);
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), a.get())) << "the target stays";
    // Taking the box's choice again keeps a layer of the session as target.
    run(ID_EDITOR_EDIT_TARGET);
    EXPECT_TRUE(kv::com::sameObject(frame()->EditTargetLayer.get(), a.get()));
}

// Delete on a copy of each stored kind: the features go as one undo step,
// Undo brings them back, and what is saved then is what was stored before.
TEST_F(FeatureEditingTest, DeleteTakesTheSelectedFeaturesAsOneStepAndUndoRestoresWhatWasStored)
{
    for (const std::string sample : {"nc.shp", "nc.gpkg"}) {
        SCOPED_TRACE(sample);
        auto a = addCopy(sample, "alpha");
        auto b = addCopy(sample, "beta");
        // Two snapshots serve two different checks: this one is compared after Save Edits to prove
        // the stored data came through unchanged, while the next one is compared right after Undo,
        // before anything has been saved.
        const auto before = stored(a);
        const auto read = shown(a);
        const auto all = oids(a);
        // The test picks features by position up to index 5 and later deletes another one, so it
        // stops here if the sample is too small instead of reading past the end of the list.
        ASSERT_GE(all.size(), 10u);
        select(a, {all[1], all[3], all[5]});
        select(b, {oids(b)[0]});
        program.view->SelectBuiltInTool(ID_SELECT_FEATURES);
        EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "no session";

        run(ID_EDITOR_START_EDITING);
        ASSERT_TRUE(frame()->IsEditing);
        // The selection is made again after the session has started, so the checks that follow do
        // not depend on what starting a session does to an existing selection.
        select(a, {all[1], all[3], all[5]});
        select(b, {oids(b)[0]});
        // Under a tool that does not edit, Delete is not the features'.
        program.view->SelectBuiltInTool(ID_PAN);
        EXPECT_FALSE(enabled(ID_EDIT_CLEAR));
        // 0x2E is the virtual key code of Delete. The key is sent as well as the command state
        // checked, because the key has a path of its own and must obey the same rule about the
        // current tool.
        program.view->OnMapKeyDown(0x2E, 0);
        EXPECT_EQ(oids(a).size(), all.size());

        program.view->SelectBuiltInTool(ID_SELECT_FEATURES);
        ASSERT_TRUE(enabled(ID_EDIT_CLEAR));
        // Steps are compared with the count taken just before the command, here and in the other
        // tests, so earlier edits of the same session do not disturb the result.
        const int steps = frame()->UndoRedo->stepCount();
        run(ID_EDIT_CLEAR);
        EXPECT_EQ(oids(a).size(), all.size() - 3);
        // The size of the first layer serves for the second too, because both are copies of the
        // same sample. Three features go from one and one from the other, and together they must
        // still make a single step.
        EXPECT_EQ(oids(b).size(), all.size() - 1);
        EXPECT_TRUE(selected(a).empty());
        ASSERT_EQ(frame()->UndoRedo->stepCount(), steps + 1) << "one step for both layers";
        EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "nothing selected now";

        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a), all);
        EXPECT_EQ(oids(b).size(), all.size());
        EXPECT_EQ(shown(a), read) << "each feature back with its shape and values, byte for byte";
        // Saving after the undo puts the restored features through the writer. A feature that came
        // back looking right in memory but was stored differently would show up in the comparison
        // below.
        run(ID_EDITOR_SAVE_EDITS);
        EXPECT_EQ(stored(a), before) << "the stored features come back as they were";

        // Redo deletes them again, the Delete key as well as the menu.
        select(a, {all[2]});
        program.view->OnMapKeyDown(0x2E, 0);
        EXPECT_EQ(oids(a).size(), all.size() - 1);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a).size(), all.size());
        run(ID_EDIT_REDO);
        EXPECT_EQ(oids(a).size(), all.size() - 1);
        run(ID_EDITOR_SAVE_EDITS);
        EXPECT_EQ(stored(a).size(), before.size() - 1);
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
        // The layers of this pass are not removed from the map. A selection left on them would be
        // deleted along with the next pass's features and upset its counts.
        program.view->ClearSelection();
    }
}

// The current tool decides what Delete refers to. A feature is selected and the session is
// running, so the command would be enabled under the feature selection tool; here it must stay
// off, and the key must leave both the selection and the undo list alone.
TEST_F(FeatureEditingTest, DeleteLeavesTheFeaturesToTheGraphicsWithSelectGraphics)
{
    auto a = addCopy("nc.gpkg", "alpha");
    run(ID_EDITOR_START_EDITING);
    select(a, {oids(a)[0]});
    program.view->SelectBuiltInTool(ID_DRAW_SELECT_GRAPHICS);
    EXPECT_FALSE(enabled(ID_EDIT_CLEAR)) << "no graphics selected";
    program.view->OnMapKeyDown(0x2E, 0);
    EXPECT_EQ(selected(a).size(), 1u);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), 0);
}

// A stand-in for a command of the family: each selected feature is written
// again as a new feature with its values and the old one deleted.
void copyThenDelete(CKestrava3View& view, int failAfter)
{
    // The body only describes the edits; the wrapper opens the step and closes it. An exception
    // thrown inside must not reach the caller: the test below expects it to turn into one message
    // and the edits made so far to be dropped.
    RunFeatureEditCommand(&view, [&](FeatureEditCommand& command) {
        int made = 0;
        for (const auto& layer : command.selectedLayers()) {
            std::vector<ComPtr<IFeature>> features;
            // The features are gathered in a list before any is changed, so creating and deleting
            // inside the loop cannot disturb the reading of the selection. The list is new for
            // each layer, so its size must equal the number returned.
            EXPECT_EQ(GetSelectedFeatures(layer.get(), &features), int(features.size()));
            for (const auto& f : features) {
                // The counter runs across layers and is compared before it is raised. With
                // failAfter 1 the first feature (0) is copied and deleted and the second (1)
                // throws, leaving real work to drop. With -1 it never matches, so the command runs
                // through.
                if (made++ == failAfter) throw kv::com::ComError(E_FAIL, IFeature::iid, "the store refused");
                // Create comes before delete because the old feature supplies both the shape and
                // the values of the new one.
                command.createFeature(layer.get(), f->geometry().get(), f.get());
                command.deleteFeature(layer.get(), f.get());
            }
        }
    });
}

// Replaces the work behind one command identifier to test the shared frame apart from what a
// particular command does. It goes through no work, a run over two layers, Undo, a failure
// halfway, and a further run that must not inherit anything from the failed one.
TEST_F(FeatureEditingTest, APluggedCommandRunsAsOneUndoStepAndSelectsWhatItCreated)
{
    auto a = addCopy("nc.gpkg", "alpha");
    auto b = addCopy("nc.shp", "beta");
    run(ID_EDITOR_START_EDITING);
    const auto allA = oids(a), allB = oids(b);
    select(a, {allA[0], allA[1]});
    select(b, {allB[4]});
    const std::string nameA0 = name(a, allA[0]), nameB4 = name(b, allB[4]);
    // No work plugged in: the command is not offered, whatever is selected.
    // (The program's own work is put back at the end.)
    const FeatureCommandWork own = PluggedFeatureCommandWork(ID_EDITOR_SEPARATE_PARTS);
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, nullptr);
    EXPECT_FALSE(enabled(ID_EDITOR_SEPARATE_PARTS));
    // Running the command while it is disabled must do nothing as well: the check is not just
    // about how the menu looks.
    run(ID_EDITOR_SEPARATE_PARTS);
    EXPECT_EQ(oids(a), allA);

    int runs = 0;
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, [&runs](CKestrava3View& view) {
        ++runs;
        copyThenDelete(view, -1);
    });
    ASSERT_TRUE(enabled(ID_EDITOR_SEPARATE_PARTS));
    EXPECT_FALSE(enabled(ID_EDITOR_MERGE)) << "two layers hold the selection";
    const int steps = frame()->UndoRedo->stepCount();
    const int entries = frame()->UndoRedo->operationCount();
    run(ID_EDITOR_SEPARATE_PARTS);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    // A step can hold several operations. One user command makes one step, but each layer it
    // changed adds an operation, so two layers give two entries.
    EXPECT_EQ(frame()->UndoRedo->operationCount(), entries + 2) << "one operation of each layer";
    EXPECT_EQ(op(a)->pendingEdits(), 1);
    // The copies carry the values, and they alone are selected.
    const auto newA = selected(a), newB = selected(b);
    ASSERT_EQ(newA.size(), 2u);
    ASSERT_EQ(newB.size(), 1u);
    // The new identifiers must not be among the old ones, otherwise a feature left in place could
    // pass for a copy. The total stays the same because two features were added and two removed.
    for (int32_t id : newA) EXPECT_EQ(std::count(allA.begin(), allA.end(), id), 0);
    EXPECT_EQ(name(b, *newB.begin()), nameB4);
    EXPECT_EQ(name(a, allA[0]), "<gone>");
    EXPECT_EQ(oids(a).size(), allA.size());

    run(ID_EDIT_UNDO);
    EXPECT_EQ(oids(a), allA);
    EXPECT_EQ(oids(b), allB);
    EXPECT_EQ(name(a, allA[0]), nameA0);

    // A failure in the middle ends the command with a message; what it did
    // so far is dropped: the data is as it was, no step is recorded and no
    // operation stays open (the next command is a step of its own).
    select(a, {allA[0], allA[1]});
    // With the second layer's selection cleared, the two features of the first are the only ones
    // the command meets, so the failure at counter 1 falls on the second of them, after one copy
    // and one deletion have been made.
    b.query<IFeatureSelection>()->clear();
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, [](CKestrava3View& view) { copyThenDelete(view, 1); });
    messages.clear();
    const auto shownA = shown(a);
    // The step count and the position are both kept, because after the Undo above there is an
    // undone step ahead of the position. A failed command must leave that step in place too, so
    // neither number may move.
    const int stepsBefore = frame()->UndoRedo->stepCount(), positionBefore = frame()->UndoRedo->position();
    const int pendingBefore = op(a)->pendingEdits();
    run(ID_EDITOR_SEPARATE_PARTS);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the store refused"), std::string::npos) << messages[0];
    EXPECT_FALSE(frame()->UndoRedo->stepOpen());
    EXPECT_EQ(frame()->UndoRedo->stepCount(), stepsBefore);
    EXPECT_EQ(frame()->UndoRedo->position(), positionBefore);
    EXPECT_EQ(op(a)->pendingEdits(), pendingBefore);
    EXPECT_EQ(name(a, allA[0]), nameA0);
    EXPECT_EQ(shown(a), shownA) << "every feature as it was";
    select(a, {allA[0]});
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, [](CKestrava3View& view) { copyThenDelete(view, -1); });
    run(ID_EDITOR_SEPARATE_PARTS);
    // The position is checked rather than the step count: a new step takes the place of the undone
    // one, so the count can stay the same although a step was recorded, while the position must
    // move on by one.
    EXPECT_EQ(frame()->UndoRedo->position(), positionBefore + 1);
    EXPECT_EQ(op(a)->pendingEdits(), pendingBefore + 1) << "an operation of its own";
    run(ID_EDIT_UNDO);
    EXPECT_EQ(shown(a), shownA);

    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, nullptr);
    EXPECT_FALSE(enabled(ID_EDITOR_SEPARATE_PARTS));
    // The plugged work is held outside the test object, so without this line the command would
    // stay without its work for whatever runs later in the same process.
    PlugFeatureCommand(ID_EDITOR_SEPARATE_PARTS, own);
}

// Checks the enabling rules as a plain function of a state value, with no program, map or session
// behind it. Most rows differ from a neighbour in a single condition, so a failing row points at
// the rule that changed.
TEST(FeatureCommandRules, EnableAsTheSelectionAndTheTargetAllow)
{
    struct Case {
        const char* what;
        int id;
        FeatureCommandState state;
        bool allowed;
    };
    // The count is the number of selected features, while the kinds hold one entry per layer with
    // a selection. So (2, {3}) is two polygons of one layer, which Merge accepts, and (2, {3, 3})
    // is one in each of two layers, which it refuses. Kinds are 1 for points, 2 for lines and 3
    // for polygons; the target is a polygon layer unless given.
    auto editing = [](int count, std::vector<int> kinds, int target = 3) {
        FeatureCommandState s;
        s.editing = true;
        s.count = count;
        s.selectedKinds = std::move(kinds);
        s.targetKind = target;
        return s;
    };
    // Takes a state that is allowed while editing and switches only the session off, so the
    // refusal can have no other cause.
    FeatureCommandState off = editing(1, {2});
    off.editing = false;
    const Case cases[] = {
        {"split tool: one line", ID_EDITOR_SPLIT_TOOL, editing(1, {2}), true},
        {"split tool: editing off", ID_EDITOR_SPLIT_TOOL, off, false},
        {"split tool: two lines of one layer", ID_EDITOR_SPLIT_TOOL, editing(2, {2}), false},
        {"split tool: one polygon", ID_EDITOR_SPLIT_TOOL, editing(1, {3}), false},
        {"split at vertex: lines, line target", ID_EDITOR_SPLIT_AT_VERTEX, editing(3, {2, 2}, 2), true},
        {"split at vertex: polygon target", ID_EDITOR_SPLIT_AT_VERTEX, editing(3, {2}, 3), false},
        {"generalize: lines and polygons", ID_EDITOR_GENERALIZE, editing(4, {2, 3}), true},
        {"smooth: a point layer among them", ID_EDITOR_SMOOTH, editing(4, {2, 1}), false},
        {"move to: one point", ID_EDITOR_MOVE_TO, editing(1, {1}), true},
        {"move to: one line", ID_EDITOR_MOVE_TO, editing(1, {2}), false},
        {"offset: any selection", ID_EDITOR_OFFSET, editing(5, {1, 3}), true},
        {"rotate: nothing selected", ID_EDITOR_ROTATE, editing(0, {}), false},
        {"buffer: polygon target", ID_EDITOR_BUFFER, editing(1, {1}, 3), true},
        {"buffer: multipoint target", ID_EDITOR_BUFFER, editing(1, {1}, 257), false},
        {"buffer: line multi code", ID_EDITOR_BUFFER, editing(1, {1}, 258), true},
        {"copy parallel: line target", ID_EDITOR_COPY_PARALLEL_LINE, editing(1, {2}, 2), true},
        {"copy parallel: polygon target", ID_EDITOR_COPY_PARALLEL_LINE, editing(1, {2}, 3), false},
        {"union: two features", ID_EDITOR_UNION, editing(2, {3, 3}), true},
        {"intersect: one feature", ID_EDITOR_INTERSECT, editing(1, {3}), false},
        {"merge: two of one layer", ID_EDITOR_MERGE, editing(2, {3}), true},
        {"merge: two in two layers", ID_EDITOR_MERGE, editing(2, {3, 3}), false},
        {"clip: one feature", ID_EDITOR_CLIP, editing(1, {3}), true},
        {"clip: two features", ID_EDITOR_CLIP, editing(2, {3}), false},
        {"not of the family", ID_EDIT_UNDO, editing(1, {3}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(FeatureCommandAllowed(c.id, c.state), c.allowed) << c.what;
    // Being checked depends on the current tool and not on being allowed: the split tool would be
    // enabled for this one line, yet it is unchecked because another tool is current.
    FeatureCommandState tool = editing(1, {2});
    tool.currentTool = ID_EDITOR_ROTATE_FEATURES;
    EXPECT_TRUE(FeatureCommandChecked(ID_EDITOR_ROTATE_FEATURES, tool));
    EXPECT_FALSE(FeatureCommandChecked(ID_EDITOR_SPLIT_TOOL, tool));
}

// Covers two helpers the commands build on: the reading of a layer's selection into a list the
// caller owns, and the conversion of a shape to the kind a target layer can store.
TEST_F(FeatureEditingTest, SelectedFeaturesAreAppendedAndGeometriesTurnBetweenLineAndPolygon)
{
    auto a = addCopy("nc.gpkg", "alpha");
    const auto all = oids(a);
    select(a, {all[0], all[1], all[2]});
    // The list starts with two unselected features to show that the call appends. Three are added
    // to give five, the first selected one lands at index 2, and the returned number counts only
    // the three.
    std::vector<ComPtr<IFeature>> features{feature(a, all[5]), feature(a, all[6])};
    EXPECT_EQ(GetSelectedFeatures(a.get(), &features), 3);
    ASSERT_EQ(features.size(), 5u);
    EXPECT_EQ(features[2]->oid(), all[0]);
    // Without a list the call just counts, so a caller can ask for the number without loading
    // features.
    EXPECT_EQ(GetSelectedFeatures(a.get(), nullptr), 3);

    auto geometry = [](const char* wkt) { return kv::engine::makeGeometryFactory()->createFromWkt(wkt, nullptr); };
    auto polygon = geometry("POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))");
    // Pointers are compared, not shapes: when the kind already fits, no copy is made, so a caller
    // must expect the result and the source to be one object.
    EXPECT_EQ(ConvertGeometryType(polygon.get(), 3).get(), polygon.get()) << "the same object";
    auto boundary = ConvertGeometryType(polygon.get(), 258);
    ASSERT_TRUE(boundary) << "258 counts as a line";
    EXPECT_EQ(boundary->dimension(), 1);
    const WKSEnvelope e = boundary->extent2D();
    EXPECT_EQ(e.minx, 0);
    EXPECT_EQ(e.maxy, 4);
    EXPECT_FALSE(ConvertGeometryType(geometry("LINESTRING (0 0, 1 0, 1 1)").get(), 3)) << "three vertices make no ring";
    // Four open vertices are enough: the ring is closed on the way, since the first vertex is not
    // repeated at the end here. With three, as above, the result is null.
    auto ring = ConvertGeometryType(geometry("LINESTRING (0 0, 1 0, 1 1, 0 1)").get(), 3);
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->dimension(), 2);
    // Conversions that make no sense give null instead of an error, so callers have to test the
    // result before they write it to a layer.
    EXPECT_FALSE(ConvertGeometryType(geometry("POINT (1 1)").get(), 2));
    EXPECT_FALSE(ConvertGeometryType(polygon.get(), 1));
}

// The large coordinates are the point of this test: rounding that does not show near the origin
// would show here. It also pins the sense of the turn and the rule that hidden layers are left
// out, even when their features are selected.
TEST_F(FeatureEditingTest, RotateTurnsFarFromTheOriginToTheMillimetreInOneOperationPerLayer)
{
    // Two squares near (1e6, 2e6) and a hidden layer for Offset.
    auto a = addNew("alpha", wkbPolygon,
                    {"POLYGON ((1000000.37 2000000.81, 1000010.37 2000000.81, 1000010.37 2000010.81, 1000000.37 2000010.81, "
                     "1000000.37 2000000.81))",
                     "POLYGON ((1000020.37 2000000.81, 1000030.37 2000000.81, 1000030.37 2000010.81, 1000020.37 2000010.81, "
                     "1000020.37 2000000.81))"});
    auto hidden = addNew("hidden", wkbPoint, {"POINT (5 5)"});
    run(ID_EDITOR_START_EDITING);
    ASSERT_TRUE(frame()->IsEditing);
    const auto ids = oids(a);
    select(a, ids);
    const int steps = frame()->UndoRedo->stepCount();
    const int pending = op(a)->pendingEdits();

    // A quarter turn clockwise about the first square's corner.
    RotateSelectedFeatures(program.view, 3, 90, 1000000.37, 2000000.81);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_EQ(op(a)->pendingEdits(), pending + 1) << "both turns are one operation of the layer";
    auto bounds = [&](int32_t oid) { return feature(a, oid)->geometry()->extent2D(); };
    // Doubles near 2,000,000 are spaced well under a millionth apart, so a tolerance of 1e-6
    // leaves room for rounding in the turn while still failing long before an error reaches a
    // millimetre.
    auto expectBounds = [&](int32_t oid, double minx, double miny, double maxx, double maxy) {
        const WKSEnvelope e = bounds(oid);
        EXPECT_NEAR(e.minx, minx, 1e-6);
        EXPECT_NEAR(e.miny, miny, 1e-6);
        EXPECT_NEAR(e.maxx, maxx, 1e-6);
        EXPECT_NEAR(e.maxy, maxy, 1e-6);
    };
    // What lay east of the centre now lies south of it.
    expectBounds(ids[0], 1000000.37, 1999990.81, 1000010.37, 2000000.81);
    // A clockwise quarter turn takes an offset (dx, dy) from the centre to (dy, -dx). The second
    // square spans dx 20 to 30 and dy 0 to 10, so it ends at dx 0 to 10 and dy -30 to -20, giving
    // y from 1999970.81 to 1999980.81.
    expectBounds(ids[1], 1000000.37, 1999970.81, 1000010.37, 1999980.81);
    run(ID_EDIT_UNDO);
    // The offset further down starts from these restored bounds, so this check is also the basis
    // for its expected numbers.
    expectBounds(ids[1], 1000020.37, 2000000.81, 1000030.37, 2000010.81);

    // Offset moves the visible layers' selection by map units; the hidden
    // layer's features stay.
    select(hidden, oids(hidden));
    // The layer is hidden after its feature has been selected, so the selection is still there and
    // visibility alone keeps the point from moving.
    hidden->setVisible(false);
    OffsetSelectedFeatures(program.view, 0.25, -0.5);
    // Both edges move by the same amounts: 1000020.37 + 0.25 = 1000020.62 and 2000000.81 - 0.5 =
    // 2000000.31.
    expectBounds(ids[1], 1000020.62, 2000000.31, 1000030.62, 2000010.31);
    auto point = feature(hidden, oids(hidden)[0])->geometry().query<IPoint>();
    EXPECT_EQ(point->x(), 5);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1) << "the undone turn gave way to the offset";
}


// The feature commands' dialogs answered as a user would: the controls
// (by their identifiers) set, then OK; the dialog's class is checked.
template <class Dialog>
void answerDialog(std::function<void(Dialog&)> fill, int* shown = nullptr)
{
    // The answer stays installed after this function returns and serves each later dialog until it
    // is replaced. That is why fill and the counter pointer are captured by value; whatever fill
    // itself refers to must still be alive when the dialog opens. A dialog of another class is
    // cancelled, so an unexpected one shows as a command that did nothing.
    kv::framework::UiSeam::setDialogResponder([fill, shown](QDialog& d) {
        auto* dialog = qobject_cast<Dialog*>(&d);
        if (!dialog) return int(kv::framework::IDCANCEL);
        if (shown) ++*shown;
        fill(*dialog);
        // Returning OK is only the user's press of the button. The dialog still runs its own
        // checks and may refuse, which the tests of bad input rely on.
        return int(kv::framework::IDOK);
    });
}
// The control found is used without a check, so the identifier must name a line edit of this
// dialog.
void setText(QWidget* dialog, int id, const QString& text) { kv::framework::findControlAs<QLineEdit>(dialog, id)->setText(text); }
// A real click is used instead of setChecked, because setChecked does not emit the clicked signal
// that a dialog may be listening to.
void click(QWidget* dialog, int id) { kv::framework::findControlAs<QRadioButton>(dialog, id)->click(); }

// Each shape of the layer as the program reads it, as well-known text.
std::vector<std::string> wkts(const ComPtr<IMapLayer>& l)
{
    // Shapes are listed in cursor order, the same way for each call, so two results can be
    // compared directly and entry 1 belongs to the second feature read.
    std::vector<std::string> out;
    auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
    while (auto f = cursor->next()) out.push_back(f->geometry().query<IWks>()->exportToWkt());
    return out;
}
// What the saved file holds read back with OGR: per feature its NAME and its
// shape as ISO well-known text.
std::vector<std::pair<std::string, std::string>> readBack(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> out;
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR));
    // An unreadable file gives one marked row instead of a crash, so the caller's check of the
    // size or the names fails with something to see.
    if (!ds) return {{"<unreadable>", ""}};
    OGRLayer* layer = ds->GetLayer(0);
    while (OGRFeature* raw = layer->GetNextFeature()) {
        // GDAL hands over ownership of each feature it returns, so the pointer is wrapped at once.
        // The geometry taken from it below still belongs to the feature and must not be freed; a
        // feature without a shape leaves the text empty.
        std::unique_ptr<OGRFeature> f(raw);
        std::string wkt;
        if (OGRGeometry* g = f->GetGeometryRef()) {
            OGRWktOptions options;
            // The ISO variant writes the Z and M marks out, as in LINESTRING Z, so the expected
            // texts also prove which extra values were stored.
            options.variant = wkbVariantIso;
            options.precision = 10;
            wkt = g->exportToWkt(options);
        }
        out.emplace_back(f->GetFieldAsString("NAME"), wkt);
    }
    // Sorting frees the tests from the order in which a format stores its rows. It sorts by name
    // and then by text, character by character, so a coordinate of 10 comes before one of 3; the
    // indexes used by the callers follow from that.
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<const char*> kStoredFormats = {"GPKG", "ESRI Shapefile"};

// Split at a quarter from the end: two pieces with the line's values in one
// undo step, the cut's Z interpolated along its segment; saved and read back.
TEST_F(FeatureEditingTest, SplitCutsTheLineIntoTwoFeaturesWithItsValuesAsOneStep)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        // The first letter of the format picks a suffix, because both passes run in one program
        // and the layers need different names.
        auto a = addNew(std::string("split") + (format[0] == 'G' ? "g" : "s"), wkbLineString25D,
                        {"LINESTRING Z (0 0 10, 60 0 10, 100 0 20)", "LINESTRING Z (0 5 1, 9 5 1)"}, format);
        run(ID_EDITOR_START_EDITING);
        ASSERT_TRUE(frame()->IsEditing);
        const auto before = oids(a);
        const auto shapes = wkts(a);
        select(a, {before[0]});
        ASSERT_TRUE(enabled(ID_EDITOR_SPLIT_LINE));
        int shown = 0;
        answerDialog<CDlgSplit>(
            [](CDlgSplit& d) {
                // The length offered is the plain 2D length: 60 + 40 = 100. Had the rise of 10 in
                // the second segment counted, that segment alone would be longer than 41.
                EXPECT_EQ(kv::framework::findControlAs<QLineEdit>(&d, 1162)->text(), QStringLiteral("100"));
                // Three controls work together: 9203 chooses the cut by percentage, 1265 takes the
                // value, and 9206 has it measured from the end of the line instead of its start.
                click(&d, 9203);
                setText(&d, 1265, QStringLiteral("25"));
                click(&d, 9206);
            },
            &shown);
        const int steps = frame()->UndoRedo->stepCount();
        run(ID_EDITOR_SPLIT_LINE);
        EXPECT_EQ(shown, 1);
        ASSERT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
        EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        EXPECT_EQ(name(a, before[0]), "<gone>");
        const auto pieces = selected(a);
        ASSERT_EQ(pieces.size(), 2u);
        for (int32_t id : pieces) EXPECT_EQ(name(a, id), "f1");

        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a), before);
        EXPECT_EQ(wkts(a), shapes);
        // The step is undone and redone before saving, so the file is written from the redone
        // state and a Redo that lost values or Z would be caught.
        run(ID_EDIT_REDO);
        run(ID_EDITOR_SAVE_EDITS);
        const auto saved = readBack(paths[a.get()]);
        ASSERT_EQ(saved.size(), 3u);
        // 25 percent of 100 measured from the end puts the cut at x 75. That is 15 of the 40 units
        // from 60 to 100, or 0.375 of the segment, so Z is 10 + 0.375 * 10 = 13.75. Both pieces
        // carry the same cut point.
        EXPECT_EQ(saved[0], std::make_pair(std::string("f1"), std::string("LINESTRING Z (0 0 10,60 0 10,75 0 13.75)")));
        EXPECT_EQ(saved[1], std::make_pair(std::string("f1"), std::string("LINESTRING Z (75 0 13.75,100 0 20)")));
        EXPECT_EQ(saved[2].first, "f2");
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
        kv::framework::UiSeam::setDialogResponder(nullptr);
    }
}

// The Split dialog refuses cuts outside the line and text that is no
// number (the German decimal comma too), and stays open.
TEST_F(FeatureEditingTest, TheSplitAndDivideDialogsRefuseValuesThatCutNothing)
{
    struct Case {
        int mode;
        const char* length;
        const char* percentage;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{0, "40", "0", true},
                                           {0, "0", "0", false},
                                           {0, "100", "0", false},
                                           {0, "40,5", "0", false},
                                           {0, "nan", "0", false},
                                           {1, "0", "100", false},
                                           {1, "0", "99.5", true},
                                           {1, "0", "0", false}}) {
        SCOPED_TRACE(std::string(c.length) + " / " + c.percentage);
        // The dialog gets only a line length of 100 and needs no map or session. Both limits are
        // outside the allowed range: 0 and 100 would leave one piece empty, while 99.5 percent
        // still cuts.
        CDlgSplit dialog(100);
        answerDialog<CDlgSplit>([&](CDlgSplit& d) {
            // Both fields are filled whichever mode is chosen. In most cases the unused one holds
            // a 0 that would be refused by itself, so the accepted cases also show that only the
            // field of the chosen mode is checked.
            click(&d, c.mode == 0 ? 9202 : 9203);
            setText(&d, 1186, QString::fromLatin1(c.length));
            setText(&d, 1265, QString::fromLatin1(c.percentage));
        });
        EXPECT_EQ(dialog.DoModal() == kv::framework::IDOK, c.accepted);
    }
    struct DivideCase {
        int mode;
        const char* parts;
        const char* length;
        bool accepted;
    };
    // Here 6002 is a number of parts typed as text and too large to be accepted; it has nothing to
    // do with the radio button of the same number used below. A length of 10 equals the whole line
    // and so divides nothing.
    for (const DivideCase& c : std::vector<DivideCase>{{0, "2", "5", true},
                                                       {0, "1", "5", false},
                                                       {0, "6002", "5", false},
                                                       {1, "2", "3", true},
                                                       {1, "2", "10", false},
                                                       {1, "2", "-1", false}}) {
        SCOPED_TRACE(std::string(c.parts) + " / " + c.length);
        CDlgDivide dialog(10);
        answerDialog<CDlgDivide>([&](CDlgDivide& d) {
            // The length field opens with half of the line, 10 / 2, which is read before the
            // case's own values replace it.
            EXPECT_EQ(kv::framework::findControlAs<QLineEdit>(&d, 1187)->text(), QStringLiteral("5.0000"));
            click(&d, c.mode == 0 ? 6002 : 6004);
            setText(&d, 1186, QString::fromLatin1(c.parts));
            setText(&d, 1187, QString::fromLatin1(c.length));
        });
        EXPECT_EQ(dialog.DoModal() == kv::framework::IDOK, c.accepted);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Divide writes parts into the line's own layer with its values (keeping
// the line), points into a point target, and refuses a polygon target.
TEST_F(FeatureEditingTest, DivideWritesPartsOrPointsIntoTheEditTarget)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        const std::string tag = format[0] == 'G' ? "g" : "s";
        auto lines = addNew("dlines" + tag, wkbLineString25D, {"LINESTRING Z (0 0 10, 10 0 20)"}, format);
        auto points = addNew("dpoints" + tag, wkbPoint, {}, format);
        auto areas = addNew("dareas" + tag, wkbPolygon, {"POLYGON ((0 0, 1 0, 1 1, 0 0))"}, format);
        run(ID_EDITOR_START_EDITING);
        // The identifier can be kept for all three calls because Divide leaves its source line in
        // place, unlike Split, which replaces it.
        const int32_t line = oids(lines)[0];
        // Sets up one run: the target first, then a selection of exactly the source line, whatever
        // the previous run left selected. Mode 0 divides by a number of parts and mode 1 by a
        // length, each with its own field.
        auto divide = [&](const Layer& target, int mode, const char* value) {
            frameEditing().setEditTarget(target.get());
            program.view->ClearSelection();
            select(lines, {line});
            answerDialog<CDlgDivide>([mode, value](CDlgDivide& d) {
                click(&d, mode == 0 ? 6002 : 6004);
                setText(&d, mode == 0 ? 1186 : 1187, QString::fromLatin1(value));
            });
            run(ID_EDITOR_DIVIDE);
        };
        const int steps = frame()->UndoRedo->stepCount();
        divide(lines, 1, "3");
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
        // A length of 3 on a line of 10 cuts at 3, 6 and 9. The last part is the remaining unit
        // and is kept as a part of its own, so there are four.
        EXPECT_EQ(oids(lines).size(), 5u) << "four parts and the line";
        divide(points, 0, "4");
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 2);
        messages.clear();
        divide(areas, 0, "2");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Can not write features to target editing layer !");
        // The refused polygon target must not leave an empty step behind, so the count is still
        // that of the two successful runs.
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 2);

        run(ID_EDITOR_SAVE_EDITS);
        const auto parts = readBack(paths[lines.get()]);
        ASSERT_EQ(parts.size(), 5u);
        // In text order.
        EXPECT_EQ(parts[0].second, "LINESTRING Z (0 0 10,10 0 20)") << "the line stays";
        // Z rises from 10 to 20 over ten units, one per unit, so the cuts at 3 and 9 have Z 13 and
        // 19.
        EXPECT_EQ(parts[1].second, "LINESTRING Z (0 0 10,3 0 13)");
        EXPECT_EQ(parts[4].second, "LINESTRING Z (9 0 19,10 0 20)");
        for (const auto& p : parts) EXPECT_EQ(p.first, "f1");
        const auto written = readBack(paths[points.get()]);
        ASSERT_EQ(written.size(), 5u) << "both ends and three division points";
        // Points written into another layer do not take the line's name, in contrast to the parts
        // written into the line's own layer.
        for (const auto& p : written) EXPECT_EQ(p.first, "");
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Merge: the chosen feature keeps its identifier and values and takes the
// union; the other goes; one Undo brings both back as they were.
TEST_F(FeatureEditingTest, MergeKeepsTheChosenFeatureAndUndoRestoresBoth)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        auto a = addNew(std::string("merge") + (format[0] == 'G' ? "g" : "s"), wkbPolygon,
                        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", "POLYGON ((10 0, 20 0, 20 10, 10 10, 10 0))",
                         "POLYGON ((50 50, 51 50, 51 51, 50 50))"},
                        format);
        run(ID_EDITOR_START_EDITING);
        const auto ids = oids(a);
        const auto shapes = wkts(a);
        select(a, {ids[0], ids[1]});
        ASSERT_TRUE(enabled(ID_EDITOR_MERGE));
        QStringList entries;
        answerDialog<CDlgMerge>([&](CDlgMerge& d) {
            auto* list = kv::framework::findControlAs<QListWidget>(&d, 1011);
            for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
            EXPECT_FALSE(kv::framework::findControlAs<QPushButton>(&d, 1)->isEnabled()) << "nothing chosen yet";
            // The second entry is chosen on purpose: a merge that always kept the first feature
            // would pass with row 0, but here must leave ids[1] and drop ids[0].
            list->setCurrentRow(1);
            EXPECT_TRUE(kv::framework::findControlAs<QPushButton>(&d, 1)->isEnabled());
        });
        const int steps = frame()->UndoRedo->stepCount();
        run(ID_EDITOR_MERGE);
        EXPECT_EQ(entries, QStringList({QStringLiteral("%1. ").arg(ids[0]), QStringLiteral("%1. ").arg(ids[1])}));
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
        EXPECT_EQ(oids(a), (std::vector<int32_t>{ids[1], ids[2]}));
        EXPECT_EQ(selected(a), std::set<int32_t>{ids[1]});
        EXPECT_EQ(name(a, ids[1]), "f2");
        const WKSEnvelope e = feature(a, ids[1])->geometry()->extent2D();
        EXPECT_EQ(e.minx, 0);
        // The two squares share the edge at x 10, so the union reaches from 0 to 20. The third
        // polygon was not selected and stays out of both the dialog's list and the result.
        EXPECT_EQ(e.maxx, 20);
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a), ids);
        EXPECT_EQ(wkts(a), shapes);
        run(ID_EDIT_REDO);
        run(ID_EDITOR_SAVE_EDITS);
        const auto saved = readBack(paths[a.get()]);
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[0].first, "f2");
        EXPECT_EQ(saved[1].first, "f3");
        // The file is opened once more because the text read back above holds neither the area nor
        // the stored identifier. The dataset is declared before the feature, so the feature is
        // destroyed first, as it must be.
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[a.get()].c_str(), GDAL_OF_VECTOR));
        OGRLayer* file = ds->GetLayer(0);
        file->SetAttributeFilter("NAME = 'f2'");
        std::unique_ptr<OGRFeature> kept(file->GetNextFeature());
        ASSERT_TRUE(kept);
        EXPECT_DOUBLE_EQ(kept->GetGeometryRef()->toPolygon()->get_Area(), 200);
        // A GeoPackage keeps identifiers on disk (a shapefile renumbers its rows when saved).
        if (std::string(format) == "GPKG") EXPECT_EQ(kept->GetFID(), ids[1]) << "the chosen identifier is the one stored";
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Clip: discard leaves a hole, preserve keeps the inside; the cutter is not
// cut; a visible polygon layer outside the session is left alone, and the
// change is one undo step that Undo takes back.
TEST_F(FeatureEditingTest, ClipCutsTheEditedPolygonLayersOnlyAsOneStep)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        const std::string tag = format[0] == 'G' ? "g" : "s";
        auto a = addNew("clip" + tag, wkbPolygon,
                        {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))", "POLYGON ((40 40, 60 40, 60 60, 40 60, 40 40))",
                         "POLYGON ((45 45, 55 45, 55 55, 45 55, 45 45))"},
                        format);
        run(ID_EDITOR_START_EDITING);
        // Joins the map after the session started: it is shown but not edited.
        auto outside = addNew("outside" + tag, wkbPolygon, {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))"}, format);
        ASSERT_FALSE(IsLayerBeingEdited(outside.get()));
        const auto outsideShapes = wkts(outside);
        const auto ids = oids(a);
        const auto shapes = wkts(a);
        // The cutter is the middle square of 20 by 20. It lies inside the large one and encloses
        // the small one, so a single run shows a hole being cut, a feature vanishing and the
        // cutter being spared.
        select(a, {ids[1]});
        ASSERT_TRUE(enabled(ID_EDITOR_CLIP));
        answerDialog<CDlgClip>([](CDlgClip& d) {
            // The buffer is typed even though it is 0, because the dialog remembers its last
            // values: on the second pass it would otherwise still hold the 5 entered at the end of
            // the first.
            setText(&d, 1266, QStringLiteral("0"));
            click(&d, 5303);
        });
        const int steps = frame()->UndoRedo->stepCount();
        run(ID_EDITOR_CLIP);
        ASSERT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
        EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        EXPECT_EQ(op(a)->pendingEdits(), 1) << "one operation of the layer";
        EXPECT_EQ(wkts(outside), outsideShapes) << "a layer outside the session is not cut";
        EXPECT_EQ(oids(a), (std::vector<int32_t>{ids[0], ids[1]})) << "the small square lay inside: it is gone";
        // The hole is the area of the cutter, 20 * 20 = 400, taken from 100 * 100.
        EXPECT_DOUBLE_EQ(feature(a, ids[0])->geometry().query<ISurface>()->area(), 10000 - 400);
        EXPECT_EQ(feature(a, ids[1])->geometry().query<IWks>()->exportToWkt(), shapes[1]) << "the cutter stays";
        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(a), ids);
        EXPECT_EQ(wkts(a), shapes);

        // Preserve with a buffer: the dialog opens with the last values.
        select(a, {ids[2]});
        answerDialog<CDlgClip>([](CDlgClip& d) {
            EXPECT_EQ(kv::framework::findControlAs<QLineEdit>(&d, 1266)->text(), QStringLiteral("0"));
            setText(&d, 1266, QStringLiteral("5"));
            click(&d, 5304);
        });
        run(ID_EDITOR_CLIP);
        const WKSEnvelope e = feature(a, ids[0])->geometry()->extent2D();
        EXPECT_NEAR(e.minx, 40, 1e-9);
        EXPECT_NEAR(e.maxx, 60, 1e-9);
        run(ID_EDITOR_SAVE_EDITS);
        const auto saved = readBack(paths[a.get()]);
        // This time no feature is lost: the large square keeps its inside part, the middle one
        // overlaps the buffered cutter and the cutter itself is not cut.
        ASSERT_EQ(saved.size(), 3u);
        EXPECT_EQ(readBack(paths[outside.get()]).size(), 1u);
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}


// Rotate by a typed angle: 360.5 and -1 are refused (the dialog stays, no
// step), 360 turns nothing, 90 turns the selection as one step; the next
// dialog opens with the last angle and axis, also after Cancel.
TEST_F(FeatureEditingTest, RotateRefusesAnglesOutsideAFullTurnAndRemembersTheLastOne)
{
    auto a = addNew("turn", wkbPolygon, {"POLYGON ((0 0, 20 0, 20 10, 0 10, 0 0))"});
    run(ID_EDITOR_START_EDITING);
    select(a, oids(a));
    const auto shapes = wkts(a);
    const int steps = frame()->UndoRedo->stepCount();
    // The answer presses OK each time, so it is the dialog's own check that stops the command. One
    // message per value, no new step and unchanged shapes together show that nothing was applied
    // before the refusal.
    for (const char* refused : {"360.5", "-1", "abc"}) {
        SCOPED_TRACE(refused);
        messages.clear();
        answerDialog<CDlgAngle>([refused](CDlgAngle& d) { setText(&d, 1014, QString::fromLatin1(refused)); });
        run(ID_EDITOR_ROTATE);
        EXPECT_EQ(messages.size(), 1u) << "the dialog says why it stays open";
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps);
        EXPECT_EQ(wkts(a), shapes);
    }
    answerDialog<CDlgAngle>([](CDlgAngle& d) { setText(&d, 1014, QStringLiteral("360")); });
    run(ID_EDITOR_ROTATE);
    // A full turn brings the shape back to where it was, so 360 is accepted as input but must not
    // put an undo step in the list that changes nothing.
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps);
    answerDialog<CDlgAngle>([](CDlgAngle& d) {
        setText(&d, 1014, QStringLiteral("90"));
        click(&d, 4903);
    });
    run(ID_EDITOR_ROTATE);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    const WKSEnvelope e = feature(a, oids(a)[0])->geometry()->extent2D();
    // The axis is the feature's own centre, (10, 5) for a rectangle of 20 by 10. A quarter turn
    // swaps width and height, so x runs from 5 to 15 and y from -5 to 15.
    EXPECT_NEAR(e.minx, 5, 1e-9);
    EXPECT_NEAR(e.maxy, 15, 1e-9);
    QString shownAngle;
    bool byFeature = false;
    // This answer is installed directly because the helper always ends with OK, while here the
    // dialog should only be looked at and cancelled.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        shownAngle = kv::framework::findControlAs<QLineEdit>(&d, 1014)->text();
        byFeature = kv::framework::findControlAs<QRadioButton>(&d, 4903)->isChecked();
        return int(kv::framework::IDCANCEL);
    });
    run(ID_EDITOR_ROTATE);
    EXPECT_EQ(shownAngle.toDouble(), 90);
    EXPECT_TRUE(byFeature);
    kv::framework::UiSeam::setDialogResponder(nullptr);
}


// The commands that write into the edit target or break features apart,
// each as one undo step on a GeoPackage and a shapefile, saved and read back.
TEST_F(FeatureEditingTest, BufferUnionSeparateGeneralizeAndCopyParallelWriteOneStepEach)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        const std::string tag = format[0] == 'G' ? "g" : "s";
        auto areas = addNew("areas" + tag, wkbMultiPolygon,
                            {"MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0)))",
                             "MULTIPOLYGON (((5 0, 15 0, 15 10, 5 10, 5 0)))"},
                            format);
        auto lines = addNew("lines" + tag, wkbLineString,
                            {"LINESTRING (0 0, 10 0.01, 20 0, 30 0.01, 40 0)", "LINESTRING (40 0, 40 20)"}, format);
        run(ID_EDITOR_START_EDITING);
        const auto areaIds = oids(areas), lineIds = oids(lines);
        // Runs one command and checks that it records exactly one closed step. The count is read
        // after the selection is made, so only the command itself is measured. An ASSERT in here
        // leaves just this lambda, not the test, and a dialog answer has to be installed before
        // the call.
        auto once = [&](int id, const std::function<void()>& choose) {
            program.view->ClearSelection();
            choose();
            const int steps = frame()->UndoRedo->stepCount();
            ASSERT_TRUE(enabled(id)) << id;
            run(id);
            EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1) << id;
            EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        };
        // Union of the two areas into the polygon target: one new feature.
        frameEditing().setEditTarget(areas.get());
        once(ID_EDITOR_UNION, [&] { select(areas, areaIds); });
        EXPECT_EQ(oids(areas).size(), 3u);
        // Buffer of a line by 1 into the polygon target.
        kv::framework::UiSeam::setDialogResponder([](QDialog& d) {
            // The distance dialog opens with a hint as its text rather than with a number, so it
            // must be overwritten before OK can give a distance.
            auto* edit = kv::framework::findControlAs<QLineEdit>(&d, 1005);
            EXPECT_EQ(edit->text(), QStringLiteral("Input Distance"));
            edit->setText(QStringLiteral("1"));
            return int(kv::framework::IDOK);
        });
        once(ID_EDITOR_BUFFER, [&] { select(lines, {lineIds[1]}); });
        EXPECT_EQ(oids(areas).size(), 4u);
        // Separate Parts: the two-part area becomes two features with its values.
        once(ID_EDITOR_SEPARATE_PARTS, [&] { select(areas, {areaIds[0]}); });
        EXPECT_EQ(name(areas, areaIds[0]), "<gone>");
        EXPECT_EQ(selected(areas).size(), 2u);
        for (int32_t id : selected(areas)) EXPECT_EQ(name(areas, id), "f1");
        // Generalize the zigzag line: only its ends stay.
        answerDialog<CDlgMaxOffset>([](CDlgMaxOffset& d) { setText(&d, 1001, QStringLiteral("0.5")); });
        once(ID_EDITOR_GENERALIZE, [&] { select(lines, {lineIds[0]}); });
        ASSERT_EQ(selected(lines).size(), 1u);
        // The simplified line takes the place of the old one, so the number of lines does not
        // change. Its zigzag is 0.01 high, far below the tolerance of 0.5.
        EXPECT_EQ(wkts(lines).size(), 2u);
        // Copy Parallel of the two joined lines, both sides, into the line target.
        frameEditing().setEditTarget(lines.get());
        bool joinable = false;
        answerDialog<CDlgCopyParallel>([&](CDlgCopyParallel& d) {
            // The control for joining is enabled because the selected lines touch at (40, 0), an
            // end that Generalize has kept.
            joinable = kv::framework::findControlAs<QWidget>(&d, 5404)->isEnabled();
            setText(&d, 1001, QStringLiteral("2"));
        });
        // The identifiers are read again rather than taken from lineIds, since the generalized
        // line may have been written under a new one. Two copies result; had the lines not been
        // joined, each would have got its own pair.
        once(ID_EDITOR_COPY_PARALLEL_LINE, [&] { select(lines, oids(lines)); });
        EXPECT_TRUE(joinable);
        EXPECT_EQ(oids(lines).size(), 4u) << "one copy on each side of the joined line";
        EXPECT_EQ(selected(lines).size(), 2u) << "the source lines stay selected";

        run(ID_EDIT_UNDO);
        EXPECT_EQ(oids(lines).size(), 2u);
        run(ID_EDIT_REDO);
        run(ID_EDITOR_SAVE_EDITS);
        EXPECT_EQ(readBack(paths[areas.get()]).size(), 5u) << "f2, the union, the buffer and the two parts";
        const auto savedLines = readBack(paths[lines.get()]);
        ASSERT_EQ(savedLines.size(), 4u);
        // The two copies sort ahead of the generalized line, which therefore stands at index 2.
        EXPECT_EQ(savedLines[2].second, "LINESTRING (0 0,40 0)") << "generalized, with its values";
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// A layer that joined the map after the session started is shown and can be
// selected, but its file would be written at once, out of reach of Undo:
// every command refuses to write it, as a source and as the edit target,
// and says why; no layer changes and no step is recorded.
TEST_F(FeatureEditingTest, NoCommandWritesALayerOutsideTheSession)
{
    const char* twoParts = "MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0)))";
    auto inside = addNew("inside", wkbMultiPolygon, {twoParts});
    run(ID_EDITOR_START_EDITING);
    ASSERT_TRUE(frame()->IsEditing);
    // Both layers get the same shape, so the only difference between them is that this one was
    // added after the session had started.
    auto outside = addNew("outside", wkbMultiPolygon, {twoParts});
    ASSERT_FALSE(IsLayerBeingEdited(outside.get()));
    const auto file = stored(outside);
    const auto insideShapes = shown(inside), outsideShapes = shown(outside);
    const int steps = frame()->UndoRedo->stepCount();
    struct Case {
        const char* what;
        int id;
        // Runs after the selection has been cleared, so each case begins from nothing selected and
        // sets up its own selection, target and dialog answer.
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"separate parts of both layers", ID_EDITOR_SEPARATE_PARTS,
         [&] {
             // One permitted and one forbidden layer are selected together. The command must
             // refuse as a whole and may not separate the parts of the inside layer first, which
             // the later comparison of its shapes verifies.
             select(inside, oids(inside));
             select(outside, oids(outside));
         }},
        {"offset", ID_EDITOR_OFFSET,
         [&] {
             select(outside, oids(outside));
             answerDialog<CDlgXY>([](CDlgXY& d) { setText(&d, 1161, QStringLiteral("5")); });
         }},
        {"buffer into it as the edit target", ID_EDITOR_BUFFER,
         [&] {
             // Here the source is in the session and only the target is not, so a check of the
             // selected layers alone would let the write through.
             frameEditing().setEditTarget(outside.get());
             select(inside, oids(inside));
             kv::framework::UiSeam::setDialogResponder([](QDialog& d) {
                 kv::framework::findControlAs<QLineEdit>(&d, 1005)->setText(QStringLiteral("1"));
                 return int(kv::framework::IDOK);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program.view->ClearSelection();
        c.prepare();
        // The commands remain enabled for such a layer. The refusal comes when they run, which is
        // why a message is expected instead of a greyed entry.
        ASSERT_TRUE(enabled(c.id));
        messages.clear();
        run(c.id);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("\"outside\" is not being edited"), std::string::npos) << messages[0];
        EXPECT_EQ(shown(outside), outsideShapes);
        EXPECT_EQ(shown(inside), insideShapes);
        EXPECT_EQ(stored(outside), file) << "the file is untouched";
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps);
        EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        EXPECT_EQ(op(inside)->pendingEdits(), 0);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Clip cuts with an area only: a point or a line without a buffer is
// refused with the program's message, whatever the option, and nothing
// changes (a line under Preserve would otherwise delete the polygons).
TEST_F(FeatureEditingTest, ClipRefusesACutterThatIsNoArea)
{
    auto areas = addNew("careas", wkbPolygon, {"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))"});
    // The line crosses the whole square and the point lies at its centre, so each cutter really
    // touches the polygon and the refusal cannot be put down to a miss.
    auto lines = addNew("clines", wkbLineString, {"LINESTRING (-10 50, 110 50)"});
    auto points = addNew("cpoints", wkbPoint, {"POINT (50 50)"});
    run(ID_EDITOR_START_EDITING);
    const auto shapes = wkts(areas);
    const int steps = frame()->UndoRedo->stepCount();
    struct Case {
        const char* what;
        Layer cutter;
        // Holds the identifier of the dialog's radio button: 5303 discards what lies under the
        // cutter and 5304 preserves it.
        int option;
    };
    for (const Case& c : {Case{"line, preserve", lines, 5304}, Case{"line, discard", lines, 5303},
                          Case{"point, preserve", points, 5304}}) {
        SCOPED_TRACE(c.what);
        program.view->ClearSelection();
        select(c.cutter, oids(c.cutter));
        answerDialog<CDlgClip>([&](CDlgClip& d) {
            setText(&d, 1266, QStringLiteral("0"));
            click(&d, c.option);
        });
        messages.clear();
        run(ID_EDITOR_CLIP);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Could not clip any features!");
        EXPECT_EQ(wkts(areas), shapes);
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// M values survive the commands that go through the geometry engine: Merge
// of lines (joined end to end in the chosen line's direction, the shared
// points once) and Clip keep the stored M of every vertex they keep.
TEST_F(FeatureEditingTest, MergeAndClipKeepTheStoredMValues)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        const std::string tag = format[0] == 'G' ? "g" : "s";
        // M equals x at each vertex, so a value that ends up on the wrong vertex is visible at
        // once. The second line is stored from 20 back to 10 and has to be turned round to join
        // the first, with its M values turning along with it.
        auto lines = addNew("mlines" + tag, wkbLineStringM,
                            {"LINESTRING M (0 0 0, 10 0 10)", "LINESTRING M (20 0 20, 10 0 10)",
                             "LINESTRING M (20 0 20, 30 0 30)"},
                            format);
        auto areas = addNew("mareas" + tag, wkbPolygonM,
                            {"POLYGON M ((0 0 1, 100 0 2, 100 100 3, 0 100 4, 0 0 1))",
                             "POLYGON M ((40 40 7, 60 40 7, 60 60 7, 40 60 7, 40 40 7))"},
                            format);
        run(ID_EDITOR_START_EDITING);
        select(lines, oids(lines));
        // Row 0 makes the first line the chosen one, so the result has to run in its direction,
        // from 0 to 30.
        answerDialog<CDlgMerge>([](CDlgMerge& d) { kv::framework::findControlAs<QListWidget>(&d, 1011)->setCurrentRow(0); });
        const int steps = frame()->UndoRedo->stepCount();
        run(ID_EDITOR_MERGE);
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);

        program.view->ClearSelection();
        select(areas, {oids(areas)[1]});
        answerDialog<CDlgClip>([](CDlgClip& d) {
            setText(&d, 1266, QStringLiteral("0"));
            click(&d, 5303);
        });
        run(ID_EDITOR_CLIP);
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 2);
        run(ID_EDITOR_SAVE_EDITS);

        const auto merged = readBack(paths[lines.get()]);
        ASSERT_EQ(merged.size(), 1u);
        // Six stored vertices become four, because the joints at 10 and 20 are each written once.
        EXPECT_EQ(merged[0], std::make_pair(std::string("f1"), std::string("LINESTRING M (0 0 0,10 0 10,20 0 20,30 0 30)")));
        // The clipped polygon's outer ring keeps each corner's M, wherever
        // the ring now starts.
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[areas.get()].c_str(), GDAL_OF_VECTOR));
        ASSERT_TRUE(ds);
        OGRLayer* file = ds->GetLayer(0);
        file->SetAttributeFilter("NAME = 'f1'");
        std::unique_ptr<OGRFeature> clipped(file->GetNextFeature());
        ASSERT_TRUE(clipped);
        const OGRPolygon* polygon = clipped->GetGeometryRef()->toPolygon();
        ASSERT_EQ(polygon->getNumInteriorRings(), 1);
        // The keys are exact doubles. That works because clipping in the middle leaves the outer
        // corners as the whole numbers they were, so a corner moved even slightly would not be
        // found and the test would stop.
        const std::map<std::pair<double, double>, double> corners = {
            {{0, 0}, 1}, {{100, 0}, 2}, {{100, 100}, 3}, {{0, 100}, 4}};
        const OGRLinearRing* outer = polygon->getExteriorRing();
        // Four corners and the closing point, which repeats the first one and must carry the same
        // M.
        ASSERT_EQ(outer->getNumPoints(), 5);
        for (int i = 0; i < outer->getNumPoints(); ++i) {
            const auto corner = corners.find({outer->getX(i), outer->getY(i)});
            ASSERT_NE(corner, corners.end());
            EXPECT_EQ(outer->getM(i), corner->second) << outer->getX(i) << " " << outer->getY(i);
        }
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
    }
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Intersect and Union combine shapes of layers in different coordinate
// systems in the edit target's system; Intersect is one step and the result
// reads back from the file where the two squares overlap.
TEST_F(FeatureEditingTest, IntersectAndUnionProjectTheShapesIntoTheTargetsSystem)
{
    // 1000 m squares: one in metres, one in degrees starting 500 m east.
    auto metres = addNew("imetres", wkbPolygon, {"POLYGON ((0 0, 1000 0, 1000 1000, 0 1000, 0 0))"});
    // Degrees per metre along the equator of a sphere with radius 6378137, so 1000 m is about
    // 0.00898 degrees. The squares lie at the equator, where the same factor serves for the height
    // within the tolerance of 0.01.
    const double deg = 180 / (6378137 * 3.141592653589793);
    auto text = [](double v) {
        char buf[40];
        // Written with 15 decimals and independent of the locale. The six decimals of
        // std::to_string would round to about a tenth of a metre, more than the checks below
        // allow.
        const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15).ptr;
        return std::string(buf, end);
    };
    const std::string x0 = text(500 * deg), x1 = text(1500 * deg), y1 = text(1000 * deg);
    auto degrees = addNew("idegrees", wkbPolygon,
                          {"POLYGON ((" + x0 + " 0, " + x1 + " 0, " + x1 + " " + y1 + ", " + x0 + " " + y1 + ", " + x0 +
                           " 0))"},
                          "GPKG", 4326);
    run(ID_EDITOR_START_EDITING);
    frameEditing().setEditTarget(metres.get());
    const auto before = oids(metres);
    struct Case {
        int id;
        double minx, maxx;
    };
    // The squares cover 0 to 1000 and 500 to 1500 in metres. Their overlap is 500 to 1000 and
    // their union 0 to 1500, which proves that the square in degrees was projected before being
    // combined.
    for (const Case& c : {Case{ID_EDITOR_INTERSECT, 500, 1000}, Case{ID_EDITOR_UNION, 0, 1500}}) {
        SCOPED_TRACE(c.id);
        program.view->ClearSelection();
        // Selects the original square by the identifiers taken at the start, so the intersection
        // made in the first pass does not take part in the union of the second.
        select(metres, before);
        select(degrees, oids(degrees));
        const int steps = frame()->UndoRedo->stepCount();
        ASSERT_TRUE(enabled(c.id));
        run(c.id);
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
        EXPECT_FALSE(frame()->UndoRedo->stepOpen());
        const auto made = selected(metres);
        ASSERT_EQ(made.size(), 1u);
        const WKSEnvelope e = feature(metres, *made.begin())->geometry()->extent2D();
        EXPECT_NEAR(e.minx, c.minx, 0.01);
        EXPECT_NEAR(e.maxx, c.maxx, 0.01);
        EXPECT_NEAR(e.maxy, 1000, 0.01);
    }
    // Takes back the union, the last step, so the file receives the original square and the
    // intersection only.
    run(ID_EDIT_UNDO);
    run(ID_EDITOR_SAVE_EDITS);
    GDALDatasetUniquePtr ds(GDALDataset::Open(paths[metres.get()].c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->GetLayer(0)->GetFeatureCount(), 2) << "the square and the intersection";
    OGREnvelope e;
    // The combined feature has no name while the original has one, so a null name is enough to
    // find the result in the file.
    ds->GetLayer(0)->SetAttributeFilter("NAME IS NULL");
    std::unique_ptr<OGRFeature> written(ds->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(written);
    written->GetGeometryRef()->getEnvelope(&e);
    EXPECT_NEAR(e.MinX, 500, 0.01);
    EXPECT_NEAR(e.MaxX, 1000, 0.01);
    answers.clear();
    run(ID_EDITOR_STOP_EDITING);
}

// A GeoPackage of multi-lines stores every line as a multi-line of one
// member: Split and Divide take it as the line it is. Divide by a length
// that would make more parts than the program makes is refused with a
// message before anything is written.
TEST_F(FeatureEditingTest, SplitAndDivideTakeAMultiLineOfOneMember)
{
    auto a = addNew("multi", wkbMultiLineString25D, {"MULTILINESTRING Z ((0 0 10, 60 0 10, 100 0 20))"});
    run(ID_EDITOR_START_EDITING);
    frameEditing().setEditTarget(a.get());
    const int32_t line = oids(a)[0];
    select(a, {line});
    const int steps = frame()->UndoRedo->stepCount();
    messages.clear();
    answerDialog<CDlgDivide>([](CDlgDivide& d) {
        click(&d, 6004);
        // The line is 100 long, so this length would make 1,000,000 parts, ten times the limit
        // named in the message.
        setText(&d, 1187, QStringLiteral("0.0001"));
    });
    run(ID_EDITOR_DIVIDE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("more than 100000 parts"), std::string::npos) << messages[0];
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps);
    EXPECT_EQ(oids(a).size(), 1u);

    answerDialog<CDlgSplit>([](CDlgSplit& d) {
        click(&d, 9203);
        setText(&d, 1265, QStringLiteral("25"));
        click(&d, 9206);
    });
    run(ID_EDITOR_SPLIT_LINE);
    EXPECT_EQ(messages.size(), 1u) << "no further message";
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    run(ID_EDITOR_SAVE_EDITS);
    const auto saved = readBack(paths[a.get()]);
    ASSERT_EQ(saved.size(), 2u);
    // The same cut as in the plain line test, at x 75 with Z 13.75, but each piece is wrapped as a
    // multi-line again because that is what the layer stores.
    EXPECT_EQ(saved[0].second, "MULTILINESTRING Z ((0 0 10,60 0 10,75 0 13.75))");
    EXPECT_EQ(saved[1].second, "MULTILINESTRING Z ((75 0 13.75,100 0 20))");
    answers.clear();
    run(ID_EDITOR_STOP_EDITING);
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// The tolerance of Generalize is typed in map units: on a layer in degrees
// shown in a map in metres, 10 m leaves a zigzag of about 100 m as it is
// (nothing written, no step) and 500 m takes it down to its two ends.
TEST_F(FeatureEditingTest, GeneralizeTakesItsToleranceInMapUnits)
{
    addNew("gmetres", wkbPolygon, {"POLYGON ((0 0, 1 0, 1 1, 0 0))"});
    // The peaks are 0.001 degrees high, roughly 111 m. If the tolerance were taken in degrees,
    // even 10 would flatten the line, so the first run below would fail.
    auto a = addNew("gdegrees", wkbLineString, {"LINESTRING (0 0, 0.01 0.001, 0.02 0, 0.03 0.001, 0.04 0)"}, "GPKG", 4326);
    auto mapSystem = program.view->displayTransformation()->spatialReference();
    ASSERT_TRUE(mapSystem);
    // The whole test depends on the map and the layer using different systems. If they were the
    // same, both runs could pass without any conversion of the tolerance.
    ASSERT_FALSE(mapSystem->isSame(LayerSystem(a.get()).get())) << "the map is in metres";
    run(ID_EDITOR_START_EDITING);
    const auto shapes = wkts(a);
    select(a, oids(a));
    const int steps = frame()->UndoRedo->stepCount();
    answerDialog<CDlgMaxOffset>([](CDlgMaxOffset& d) { setText(&d, 1001, QStringLiteral("10")); });
    run(ID_EDITOR_GENERALIZE);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps);
    EXPECT_EQ(wkts(a), shapes);
    answerDialog<CDlgMaxOffset>([](CDlgMaxOffset& d) { setText(&d, 1001, QStringLiteral("500")); });
    run(ID_EDITOR_GENERALIZE);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    kv::engine::GeometryBuffer line;
    ASSERT_TRUE(kv::engine::geometryToBuffer(feature(a, oids(a)[0])->geometry().get(), line));
    ASSERT_EQ(line.vertexCount(), 2u) << "only the two ends stay";
    // The buffer holds x and y in turn. The comparison is exact because the kept ends must be the
    // stored coordinates themselves, not values projected to metres and back.
    EXPECT_EQ(line.xy, (std::vector<double>{0, 0, 0.04, 0}));
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Move To shows the selected point in map coordinates and moves it there;
// Offset moves the selection by map units; Offset 0, 0 and Rotate 0 change
// nothing and record no step.
TEST_F(FeatureEditingTest, MoveToAndOffsetMoveByMapUnitsAndZeroMovesNothing)
{
    addNew("mmetres", wkbPolygon, {"POLYGON ((0 0, 1 0, 1 1, 0 0))"});
    const double deg = 180 / (6378137 * 3.141592653589793);
    auto a = addNew("mdegrees", wkbPoint, {"POINT (0 0)"}, "GPKG", 4326);
    run(ID_EDITOR_START_EDITING);
    const int32_t id = oids(a)[0];
    select(a, {id});
    // Fetches the feature on each call, so each check sees the position as it is now and not a
    // shape read before the move.
    auto at = [&] { return feature(a, id)->geometry().query<IPoint>(); };
    const int steps = frame()->UndoRedo->stepCount();

    // The dialog is accepted with the values it opens with, an offset of 0 in both directions.
    answerDialog<CDlgXY>([](CDlgXY&) {});
    run(ID_EDITOR_OFFSET);
    answerDialog<CDlgAngle>([](CDlgAngle& d) { setText(&d, 1014, QStringLiteral("0")); });
    run(ID_EDITOR_ROTATE);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps) << "nothing moved, nothing recorded";
    EXPECT_EQ(at()->x(), 0);

    ASSERT_TRUE(enabled(ID_EDITOR_MOVE_TO));
    QString shownX;
    answerDialog<CDlgXY>([&](CDlgXY& d) {
        shownX = kv::framework::findControlAs<QLineEdit>(&d, 1161)->text();
        setText(&d, 1161, QStringLiteral("1000"));
        setText(&d, 1162, QStringLiteral("0"));
    });
    run(ID_EDITOR_MOVE_TO);
    EXPECT_EQ(shownX.toDouble(), 0);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_NEAR(at()->x(), 1000 * deg, 1e-9) << "1000 map units east, stored in degrees";

    answerDialog<CDlgXY>([](CDlgXY& d) {
        // Move To uses the same dialog class and left 1000 in this field a moment ago, so the
        // check shows that its last value is not carried over to Offset.
        EXPECT_EQ(kv::framework::findControlAs<QLineEdit>(&d, 1161)->text().toDouble(), 0) << "Offset starts at 0";
        setText(&d, 1161, QStringLiteral("-500"));
        setText(&d, 1162, QStringLiteral("0"));
    });
    run(ID_EDITOR_OFFSET);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 2);
    // The two moves add up: 1000 - 500 = 500 map units east. The Undo below takes back the offset
    // alone and returns to 1000.
    EXPECT_NEAR(at()->x(), 500 * deg, 1e-9);
    run(ID_EDIT_UNDO);
    EXPECT_NEAR(at()->x(), 1000 * deg, 1e-9);
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

// Split at Vertex writes each segment into the edit target as one step: the
// source goes only when it lies in the target layer; Separate Parts of a
// polygon with a hole writes the outer ring and the hole as polygons.
TEST_F(FeatureEditingTest, SplitAtVertexAndSeparatePartsOfAHoledPolygonAreOneStepEach)
{
    for (const char* format : kStoredFormats) {
        SCOPED_TRACE(format);
        const std::string tag = format[0] == 'G' ? "g" : "s";
        auto target = addNew("vtarget" + tag, wkbLineString25D, {"LINESTRING Z (0 0 1, 10 0 2, 10 10 3, 20 10 4)"}, format);
        auto other = addNew("vother" + tag, wkbLineString25D, {"LINESTRING Z (0 50 5, 10 50 6, 20 50 7)"}, format);
        auto holed = addNew("vholed" + tag, wkbPolygon,
                            {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))"}, format);
        run(ID_EDITOR_START_EDITING);
        frameEditing().setEditTarget(target.get());
        select(target, oids(target));
        // Lines of both layers are selected for one run, so the different treatment of the two
        // sources is seen within a single step.
        select(other, oids(other));
        const int steps = frame()->UndoRedo->stepCount();
        ASSERT_TRUE(enabled(ID_EDITOR_SPLIT_AT_VERTEX));
        run(ID_EDITOR_SPLIT_AT_VERTEX);
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
        // Four vertices give three segments and three vertices give two, all written to the
        // target. Its one original line is removed, which leaves 0 + 3 + 2.
        EXPECT_EQ(oids(target).size(), 5u) << "three and two segments, the source of the target gone";
        EXPECT_EQ(oids(other).size(), 1u) << "a source of another layer stays";

        program.view->ClearSelection();
        select(holed, oids(holed));
        run(ID_EDITOR_SEPARATE_PARTS);
        EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 2);
        run(ID_EDITOR_SAVE_EDITS);
        const auto segments = readBack(paths[target.get()]);
        ASSERT_EQ(segments.size(), 5u);
        EXPECT_EQ(segments[0], std::make_pair(std::string("f1"), std::string("LINESTRING Z (0 0 1,10 0 2)")));
        // This segment came from the other layer and still has its source's name and Z values, so
        // both are carried across layers.
        EXPECT_EQ(segments[1], std::make_pair(std::string("f1"), std::string("LINESTRING Z (0 50 5,10 50 6)")));
        EXPECT_EQ(segments[3], std::make_pair(std::string("f1"), std::string("LINESTRING Z (10 10 3,20 10 4)")));
        const auto rings = readBack(paths[holed.get()]);
        ASSERT_EQ(rings.size(), 2u);
        std::set<double> areas;
        GDALDatasetUniquePtr ds(GDALDataset::Open(paths[holed.get()].c_str(), GDAL_OF_VECTOR));
        for (auto& f : *ds->GetLayer(0)) areas.insert(f->GetGeometryRef()->toPolygon()->get_Area());
        // The outer ring counts its full 10 * 10 = 100, not 96, because the hole is no longer part
        // of it; the hole itself becomes a polygon of 2 * 2 = 4.
        EXPECT_EQ(areas, (std::set<double>{4, 100})) << "the outer ring and the hole, each filled";
        for (const auto& r : rings) EXPECT_EQ(r.first, "f1");
        answers.clear();
        run(ID_EDITOR_STOP_EDITING);
    }
}

// Smooth writes the rounded line as one step and it reads back from the
// file; Copy Parallel writes the left copy first and a negative distance
// writes nothing.
TEST_F(FeatureEditingTest, SmoothAndCopyParallelThroughTheProgram)
{
    auto a = addNew("smooth", wkbLineString, {"LINESTRING (0 0, 100 0, 100 100)", "LINESTRING (0 -50, 100 -50)"});
    auto z = addNew("smoothz", wkbLineString25D, {"LINESTRING Z (0 0 1, 10 0 2)", "LINESTRING Z (10 0 2, 20 0 3)"});
    run(ID_EDITOR_START_EDITING);
    frameEditing().setEditTarget(a.get());
    const auto ids = oids(a);
    select(a, {ids[0]});
    int steps = frame()->UndoRedo->stepCount();
    answerDialog<CDlgMaxOffset>([](CDlgMaxOffset& d) { setText(&d, 1001, QStringLiteral("10")); });
    run(ID_EDITOR_SMOOTH);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_EQ(name(a, ids[0]), "<gone>");

    program.view->ClearSelection();
    select(a, {ids[1]});
    // The count is read again because smoothing has already added a step of its own.
    steps = frame()->UndoRedo->stepCount();
    answerDialog<CDlgCopyParallel>([](CDlgCopyParallel& d) { setText(&d, 1001, QStringLiteral("-5")); });
    run(ID_EDITOR_COPY_PARALLEL_LINE);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps) << "a negative distance writes nothing";
    const auto beforeCopy = oids(a);
    answerDialog<CDlgCopyParallel>([](CDlgCopyParallel& d) { setText(&d, 1001, QStringLiteral("2")); });
    run(ID_EDITOR_COPY_PARALLEL_LINE);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    std::vector<int32_t> made;
    // The copies are found as the identifiers that were not there before. Sorted, they stand in
    // the order in which they were created, which is what tells the first side from the second.
    for (int32_t id : oids(a))
        if (std::find(beforeCopy.begin(), beforeCopy.end(), id) == beforeCopy.end()) made.push_back(id);
    ASSERT_EQ(made.size(), 2u);
    std::sort(made.begin(), made.end());
    // The line runs east at y -50, so its left side is north: -50 + 2 = -48, and the right side is
    // -52.
    EXPECT_NEAR(feature(a, made[0])->geometry()->extent2D().miny, -48, 1e-9) << "the left side (north) first";
    EXPECT_NEAR(feature(a, made[1])->geometry()->extent2D().miny, -52, 1e-9);

    // Two lines with Z joined into one: the copy takes the lines' Z.
    frameEditing().setEditTarget(z.get());
    program.view->ClearSelection();
    select(z, oids(z));
    bool joined = false;
    answerDialog<CDlgCopyParallel>([&](CDlgCopyParallel& d) {
        joined = kv::framework::findControlAs<QCheckBox>(&d, 5404)->isChecked();
        // The first entry limits the copy to the left side, so one new line is expected here where
        // the earlier run with the dialog's own setting made two.
        kv::framework::findControlAs<QComboBox>(&d, 1002)->setCurrentIndex(0);
        setText(&d, 1001, QStringLiteral("2"));
    });
    run(ID_EDITOR_COPY_PARALLEL_LINE);
    EXPECT_TRUE(joined);
    ASSERT_EQ(oids(z).size(), 3u);
    kv::engine::GeometryBuffer copy;
    ASSERT_TRUE(kv::engine::geometryToBuffer(feature(z, oids(z)[2])->geometry().get(), copy));
    EXPECT_EQ(copy.xy, (std::vector<double>{0, 2, 20, 2})) << "the engine drops the straight joint";
    // The joined line has Z 1, 2 and 3. Z 2 belonged to the joint at x 10 and goes with it, so
    // just the values of the two ends remain.
    EXPECT_EQ(copy.z, (std::vector<double>{1, 3}));

    frameEditing().setEditTarget(a.get());
    run(ID_EDITOR_SAVE_EDITS);
    const auto saved = readBack(paths[a.get()]);
    ASSERT_EQ(saved.size(), 4u);
    const std::string smoothed = saved[0].second;
    EXPECT_EQ(saved[0].first, "f1");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix: the smoothed line still begins at its original end point.
    EXPECT_EQ(smoothed.rfind("LINESTRING (0 0,", 0), 0u) << smoothed;
    // The source line has three vertices and so two commas. More than four means that extra points
    // were put in around the corner.
    EXPECT_GT(std::count(smoothed.begin(), smoothed.end(), ','), 4) << "the corner is rounded by samples: " << smoothed;
    EXPECT_EQ(smoothed.find("100 0,"), std::string::npos) << "the corner itself is gone: " << smoothed;
    answers.clear();
    run(ID_EDITOR_STOP_EDITING);
    kv::framework::UiSeam::setDialogResponder(nullptr);
}

}  // namespace
