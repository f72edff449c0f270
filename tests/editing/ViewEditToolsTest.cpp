// The map view's edit tools and tasks as the running program has them: the
// Editor toolbar's tool and task commands through the main frame, the map
// control's mouse events through the view's event sink, the sketch in the
// view's geometry editor and the feedback in the status bar and over the map.
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <cmath>

#include "document/MapEditState.h"
#include "document/MapViewEventSink.h"
#include "app/CKvDToolBar.h"
#include "editing/CViewEditTools.h"
#include "document/IFrameEditing.h"
#include "editing/EditorMenuButton.h"
#include "common/values/NumberText.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/Activation.h"
#include "tests/editing/EditSessionFixture.h"

using namespace kv::ids;

namespace {

class ViewEditToolsTest : public EditSessionTest {
protected:
    CViewEditTools* tools() { return CViewEditTools::of(program.view); }
    static int currentTool() { return mapViewSettings().currentToolId; }
    QWidget* mapWindow() { return program.view->mapControl()->widget(); }
    kv::engine::MapCtrlEventSink* sink() { return program.view->mapEventSink(); }
    IGeometryEditTool* editor() { return program.view->editState().geometryEditTool().get(); }
    // Selects these features of the layer alone.
    static void select(const Layer& l, const std::vector<int32_t>& oids)
    {
        auto filter = kv::com::make<kv::engine::SpatialFilter>();
        for (int32_t oid : oids) filter->addId(oid);
        l.query<IFeatureSelection>()->select(oids.empty() ? nullptr : filter.get(), kSelectReplace);
        if (oids.empty()) l.query<IFeatureSelection>()->clear();
    }
    static std::vector<int32_t> oids(const Layer& l, int n)
    {
        std::vector<int32_t> out;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) {
            if (int(out.size()) == n) break;
            out.push_back(f->oid());
        }
        return out;
    }
    static kv::com::ComPtr<IGeometry> shape(const Layer& l, int32_t oid)
    {
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return f->geometry();
        return {};
    }
    // The polygons copied and the session started with them.
    Layer startOnPolygons()
    {
        Layer parcels = addCopy("nc.shp", "parcels");
        EXPECT_TRUE(run(ID_EDITOR_START_EDITING));
        EXPECT_TRUE(frame()->IsEditing);
        return parcels;
    }
    QRgb pixel(QPoint p) { return mapWindow()->grab().toImage().pixel(p); }
};

// Choosing tools from the Editor toolbar: the identifier, the check mark, the
// pointer of the map window and the tool object; the map control drives no
// tool of its own meanwhile; stopping the session ends the tool.
TEST_F(ViewEditToolsTest, ToolsSwitchWithTheirPointersAndEndWithTheSession)
{
    startOnPolygons();
    // Start Editing makes Select Features (for Edit) and Create New Feature current.
    EXPECT_EQ(currentTool(), ID_EDITOR_SELECT_FEATURES);
    EXPECT_TRUE(checked(ID_EDITOR_SELECT_FEATURES));
    EXPECT_TRUE(checked(ID_EDITOR_CREATE_NEW_FEATURE));
    EXPECT_EQ(mapWindow()->cursor().shape(), Qt::PointingHandCursor);

    // A built-in tool first: choosing a sketch tool takes it off the control.
    program.view->SelectBuiltInTool(ID_PAN);
    ASSERT_TRUE(program.view->mapControl()->currentTool());
    struct Case {
        int id;
        Qt::CursorShape pointer;
    };
    for (const Case& c : {Case{ID_EDITOR_SKETCH_TOOL, Qt::CrossCursor}, Case{ID_EDITOR_ARC_TOOL, Qt::CrossCursor},
                          Case{ID_EDITOR_DIRECTION_DISTANCE_TOOL, Qt::CrossCursor},
                          Case{ID_EDITOR_SELECT_FEATURES, Qt::PointingHandCursor}, Case{ID_EDITOR_SKETCH_TOOL, Qt::CrossCursor}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(enabled(c.id));
        ASSERT_TRUE(run(c.id));
        EXPECT_EQ(currentTool(), c.id);
        EXPECT_TRUE(checked(c.id));
        EXPECT_FALSE(program.view->mapControl()->currentTool());
        EXPECT_EQ(mapWindow()->cursor().shape(), c.pointer);
        // The tool object of the command, made by its class identifier.
        EXPECT_TRUE(program.view->editState().currentEditTool());
        EXPECT_EQ(program.view->editState().currentEditTool().get(), tools()->tool(c.id).get());
    }
    EXPECT_FALSE(checked(ID_EDITOR_SELECT_FEATURES));
    // The face of the sketch tools' drop-down button chooses the tool it shows.
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    QToolButton* sketchButton = nullptr;
    for (auto* b : program.frame->toolBar(IDR_EDITOR_TOOLBAR)->findChildren<QToolButton*>())
        if (b->menu() && b->menu()->objectName() == QStringLiteral("toolMenu%1").arg(IDR_SKETCH_TOOLS_MENU)) sketchButton = b;
    ASSERT_TRUE(sketchButton);
    program.frame->router()->updateWatched();
    QTest::mouseClick(sketchButton, Qt::LeftButton, {}, QPoint(4, sketchButton->height() / 2));
    EXPECT_EQ(currentTool(), ID_EDITOR_SKETCH_TOOL);
    // Choosing the current tool again keeps it (and takes its pointer again).
    mapWindow()->setCursor(Qt::WaitCursor);
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    EXPECT_EQ(currentTool(), ID_EDITOR_SKETCH_TOOL);
    EXPECT_EQ(mapWindow()->cursor().shape(), Qt::CrossCursor);

    // The task chosen last stands on the face of the tasks' drop-down button.
    QToolButton* tasks = nullptr;
    for (auto* b : program.frame->toolBar(IDR_EDITOR_TOOLBAR)->findChildren<QToolButton*>())
        if (b->menu() && b->menu()->objectName() == QStringLiteral("toolMenu%1").arg(IDR_EDIT_TASKS_MENU)) tasks = b;
    ASSERT_TRUE(tasks);
    kv::editing::ShowOnEditorMenuButton(ID_EDITOR_MODIFY_FEATURE);
    ASSERT_TRUE(tasks->defaultAction());
    EXPECT_EQ(kv::framework::CommandRouter::commandId(tasks->defaultAction()), ID_EDITOR_MODIFY_FEATURE);
    program.frame->router()->updateWatched();
    EXPECT_TRUE(tasks->isEnabled());

    answers[added.front()->name()] = kv::framework::IDNO;
    ASSERT_TRUE(run(ID_EDITOR_STOP_EDITING));
    // The face follows the session although the toolbar does not hold it.
    program.frame->router()->updateWatched();
    EXPECT_FALSE(tasks->isEnabled());
    EXPECT_EQ(currentTool(), 0);
    EXPECT_FALSE(program.view->editState().currentEditTool());
    EXPECT_EQ(mapWindow()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(enabled(ID_EDITOR_SKETCH_TOOL));
    EXPECT_FALSE(enabled(ID_EDITOR_SELECT_FEATURES));
    EXPECT_FALSE(enabled(ID_EDITOR_CREATE_NEW_FEATURE));
}

// The vertex and attributes panes: not part of this program yet, so their
// commands stay disabled even while editing.
// With the panes in the frame, their commands follow the edit session.
TEST_F(ViewEditToolsTest, PaneCommandsFollowTheEditSession)
{
    for (int id : {ID_EDITOR_VERTEX_PROPERTIES, ID_EDITOR_EDIT_ATTRIBUTES}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(enabled(id));
    }
    startOnPolygons();
    for (int id : {ID_EDITOR_VERTEX_PROPERTIES, ID_EDITOR_EDIT_ATTRIBUTES}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(enabled(id));
    }
}

// When each tool and task command can be chosen, by task, feature being
// modified, target kind and selection.
TEST_F(ViewEditToolsTest, ToolAndTaskCommandsAreEnabledByTaskTargetAndSelection)
{
    Layer parcels = startOnPolygons();
    const auto some = oids(parcels, 2);
    struct Case {
        const char* what;
        int command;
        int task;
        int modifiedKind;
        int targetKind;
        int selected;
        bool target;
        bool enabled;
    };
    const int C = ID_EDITOR_CREATE_NEW_FEATURE, M = ID_EDITOR_MODIFY_FEATURE, R = ID_EDITOR_RESHAPE_FEATURE,
              X = ID_EDITOR_CUT_FEATURES, MI = ID_EDITOR_MIRROR_FEATURES;
    const Case cases[] = {
        {"select tool always", ID_EDITOR_SELECT_FEATURES, M, 1, 0, 0, false, true},
        {"sketch, create", ID_EDITOR_SKETCH_TOOL, C, 0, 3, 0, false, true},
        {"sketch, no task", ID_EDITOR_SKETCH_TOOL, 0, 0, 3, 0, false, true},
        {"sketch, modify, nothing selected", ID_EDITOR_SKETCH_TOOL, M, 3, 3, 0, false, false},
        {"sketch, modify, two selected", ID_EDITOR_MIDPOINT_TOOL, M, 3, 3, 2, false, true},
        {"sketch, modify a point", ID_EDITOR_SKETCH_TOOL, M, 1, 1, 1, false, false},
        {"sketch, create with a point modified", ID_EDITOR_SKETCH_TOOL, C, 1, 1, 1, false, true},
        {"sketch, mirror with a point modified", ID_EDITOR_CIRCLE_TOOL, MI, 1, 1, 1, false, true},
        {"sketch, cut a multipoint", ID_EDITOR_SKETCH_TOOL, X, 257, 1, 1, false, false},
        {"sketch, modify a multipoint", ID_EDITOR_SKETCH_TOOL, M, 257, 1, 1, false, true},
        {"sketch, reshape one", ID_EDITOR_ARC_TOOL, R, 3, 3, 1, false, true},
        {"sketch, reshape two", ID_EDITOR_ARC_TOOL, R, 3, 3, 2, false, false},
        {"trace, create on polygons", ID_EDITOR_TRACE_TOOL, C, 0, 3, 0, false, true},
        {"trace, create on points", ID_EDITOR_TRACE_TOOL, C, 0, 1, 0, false, false},
        {"trace, reshape one polygon", ID_EDITOR_TRACE_TOOL, R, 3, 3, 1, false, true},
        {"trace, reshape one point", ID_EDITOR_TRACE_TOOL, R, 1, 3, 1, false, false},
        {"trace, modify", ID_EDITOR_TRACE_TOOL, M, 3, 3, 1, false, false},
        {"extend, lines, one selected", ID_EDITOR_EXTEND_TOOL, C, 0, 2, 1, false, true},
        {"trim, lines, none selected", ID_EDITOR_TRIM_TOOL, C, 0, 2, 0, false, false},
        {"trim, multipoints", ID_EDITOR_TRIM_TOOL, C, 0, 258, 1, false, false},
        {"extend, polygons", ID_EDITOR_EXTEND_TOOL, C, 0, 3, 1, false, false},
        {"scale, a target and a selection", ID_EDITOR_SCALE_TOOL, C, 0, 3, 1, true, true},
        {"scale, no target", ID_EDITOR_SCALE_TOOL, C, 0, 3, 1, false, false},
        {"scale, nothing selected", ID_EDITOR_SCALE_TOOL, C, 0, 3, 0, true, false},
        {"auto-complete on polygons", ID_EDITOR_AUTO_COMPLETE_POLYGON, C, 0, 3, 0, false, true},
        {"auto-complete on lines", ID_EDITOR_AUTO_COMPLETE_POLYGON, C, 0, 2, 0, false, false},
        {"reshape task on lines", ID_EDITOR_RESHAPE_FEATURE, C, 0, 2, 0, false, true},
        {"reshape task on points", ID_EDITOR_RESHAPE_FEATURE, C, 0, 1, 0, false, false},
        {"cut task with an editable layer", ID_EDITOR_CUT_FEATURES, C, 0, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session()->setCurrentEditTask(c.task);
        session()->setModifiedFeature(nullptr, c.modifiedKind);
        frame()->EditTargetKind = c.targetKind;
        frame()->EditTargetLayer = c.target ? parcels.query<IFeatureLayer>() : nullptr;
        select(parcels, std::vector<int32_t>(some.begin(), some.begin() + c.selected));
        EXPECT_EQ(enabled(c.command), c.enabled);
    }
    // The task's command is checked while it is the task.
    session()->setCurrentEditTask(R);
    EXPECT_TRUE(checked(ID_EDITOR_RESHAPE_FEATURE));
    EXPECT_FALSE(checked(ID_EDITOR_CREATE_NEW_FEATURE));
}

// The length, direction and total of the rubber-band segment in the status
// bar, measured from the sketch's own last vertex, and the marker at the
// cursor painted over the map until the picture is restored.
TEST_F(ViewEditToolsTest, SketchFeedbackMeasuresFromTheSketchesLastVertex)
{
    startOnPolygons();
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    auto t = program.view->displayTransformation();
    const QRect frameRect = t->deviceFrame();
    // One map unit per pixel.
    t->setVisibleBounds({0, 0, double(frameRect.width()), double(frameRect.height())});
    ASSERT_NEAR(t->mapUnitsPerPixel(), 1.0, 1e-9);
    mapViewSettings().decimalplace = 2;
    struct Case {
        const char* what;
        int targetKind;
        int sketchKind;
        int srCode;
        QString text;
    };
    const Case cases[] = {
        {"a line on a projected map", 2, 2, 3857, QStringLiteral("Polyline: Length: 40 m, Direction: 180, Total Length: 90")},
        {"a polygon on a projected map", 3, 3, 3857,
         QStringLiteral("Polygon: Length: 40 m, Direction: 180, Perimeter: 175.44")},
        {"a line on a geographic map", 2, 2, 4326, QStringLiteral("Polyline: Length: 40, Direction: 180, Total Length: 90")},
        {"a point target", 1, 2, 3857, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sr = kv::engine::spatialReferenceFromCode(c.srCode);
        t->setSpatialReference(sr.get());
        frame()->EditTargetKind = c.targetKind;
        editor()->startSketch(c.sketchKind, false, false, sr.get());
        // Vertices at pixels (100, 100) and (130, 140); the cursor 40 pixels below the last.
        for (QPoint p : {QPoint(100, 100), QPoint(130, 140)}) {
            const WKSPoint m = t->deviceToMap(p.x(), p.y());
            editor()->insertVertex(-1, -1, SketchVertex{m.x, m.y, 0, 0});
        }
        const WKSPoint at = t->deviceToMap(130, 180);
        sink()->onMouseMove(0, 0, 130, 180, at.x, at.y);
        EXPECT_EQ(program.frame->GetPaneText(0).toStdString(), c.text.toStdString());
        EXPECT_EQ(tools()->markerPosition(), QPoint(130, 180));
    }
    // The marker is painted over the map picture, and goes when the picture
    // is restored.
    EXPECT_EQ(QColor(pixel(QPoint(130, 180))), QColor(Qt::yellow));
    EXPECT_TRUE(tools()->RestoreMapBackBuffer());
    EXPECT_NE(QColor(pixel(QPoint(130, 180))), QColor(Qt::yellow));
    // Without a session there is no picture to restore.
    answers[added.front()->name()] = kv::framework::IDNO;
    run(ID_EDITOR_STOP_EDITING);
    EXPECT_FALSE(tools()->RestoreMapBackBuffer());
}

// The map control's mouse events reach the current tool object: the Sketch
// tool's clicks put vertices into the view's sketch, the feedback measures
// from the last of them, and a double click finishes the sketch into a new
// feature of the target layer as one undo step.
TEST_F(ViewEditToolsTest, MouseEventsReachTheSketchToolAndADoubleClickFinishes)
{
    Layer parcels = startOnPolygons();
    // The target as the Edit Target combo gives it; the task takes it again.
    frame()->EditTargetLayer = parcels.query<IFeatureLayer>();
    frame()->EditTargetKind = 3;
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    ASSERT_TRUE(program.view->editState().currentEditTool());
    program.view->FullExtent();
    auto t = program.view->displayTransformation();
    const auto fc = parcels.query<IFeatureLayer>()->featureClass();
    const int32_t before = fc->featureCount(nullptr);
    const QRect window = t->deviceFrame();
    const QPoint c = window.center();
    const std::vector<QPoint> corners{c + QPoint(-60, -40), c + QPoint(60, -40), c + QPoint(60, 40)};
    for (QPoint p : corners) {
        const WKSPoint m = t->deviceToMap(p.x(), p.y());
        sink()->onMouseMove(0, 0, p.x(), p.y(), m.x, m.y);
        sink()->onMouseDown(kButtonLeft, 0, p.x(), p.y(), m.x, m.y);
        sink()->onMouseUp(kButtonLeft, 0, p.x(), p.y(), m.x, m.y);
    }
    ASSERT_EQ(editor()->partCount(), 1);
    ASSERT_EQ(editor()->vertexCount(0), 3);
    // The feedback's segment starts at the sketch's last vertex.
    const QPoint cursor = c + QPoint(-60, 40);
    const WKSPoint at = t->deviceToMap(cursor.x(), cursor.y());
    sink()->onMouseMove(0, 0, cursor.x(), cursor.y(), at.x, at.y);
    const SketchVertex last = editor()->vertex(0, 2);
    QString length = QString::number(std::hypot(at.x - last.x, at.y - last.y), 'f', mapViewSettings().decimalplace);
    TrimTrailingZeros(length);
    EXPECT_TRUE(program.frame->GetPaneText(0).startsWith(QStringLiteral("Polygon: Length: %1,").arg(length)))
        << program.frame->GetPaneText(0).toStdString();

    const int steps = frame()->UndoRedo->stepCount();
    sink()->onMouseDown(kButtonLeft, 0, cursor.x(), cursor.y(), at.x, at.y);
    sink()->onMouseUp(kButtonLeft, 0, cursor.x(), cursor.y(), at.x, at.y);
    sink()->onDoubleClick();
    EXPECT_EQ(fc->featureCount(nullptr), before + 1);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_EQ(editor()->partCount() > 0 ? editor()->vertexCount(0) : 0, 0) << "the task took the sketch";
}

// Another Edit Target chosen while a sketch is drawn under Create New
// Feature: the half-drawn sketch starts anew and the next feature goes into
// the new target, not the old one.
TEST_F(ViewEditToolsTest, ANewEditTargetTakesTheNextFeatureAndRestartsTheSketch)
{
    Layer second = addCopy("nc.shp", "parcels2");
    Layer first = startOnPolygons();
    frameEditing().setEditTarget(first.query<IFeatureLayer>().get());
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    program.view->FullExtent();
    auto t = program.view->displayTransformation();
    const QPoint c = t->deviceFrame().center();
    auto click = [&](QPoint p) {
        const WKSPoint m = t->deviceToMap(p.x(), p.y());
        sink()->onMouseMove(0, 0, p.x(), p.y(), m.x, m.y);
        sink()->onMouseDown(kButtonLeft, 0, p.x(), p.y(), m.x, m.y);
        sink()->onMouseUp(kButtonLeft, 0, p.x(), p.y(), m.x, m.y);
    };
    click(c + QPoint(-60, -40));
    click(c + QPoint(60, -40));
    ASSERT_EQ(editor()->vertexCount(0), 2);

    frameEditing().setEditTarget(second.query<IFeatureLayer>().get());
    EXPECT_TRUE(editor()->partCount() == 0 || editor()->vertexCount(0) == 0) << "the sketch starts anew";
    EXPECT_EQ(editor()->geometryKind() & 0xFF, 3);
    const auto firstClass = first.query<IFeatureLayer>()->featureClass();
    const auto secondClass = second.query<IFeatureLayer>()->featureClass();
    const int32_t firstBefore = firstClass->featureCount(nullptr), secondBefore = secondClass->featureCount(nullptr);
    for (QPoint p : {c + QPoint(-60, -40), c + QPoint(60, -40), c + QPoint(60, 40)}) click(p);
    sink()->onDoubleClick();
    EXPECT_EQ(secondClass->featureCount(nullptr), secondBefore + 1) << "the new target takes the feature";
    EXPECT_EQ(firstClass->featureCount(nullptr), firstBefore) << "the old target is left alone";
}

// Select Features (for Edit) through the map control's mouse events: a click
// picks the feature under it, Shift toggles it, a box selects what it meets;
// under Modify Feature the one selected feature goes into the sketch.
TEST_F(ViewEditToolsTest, SelectForEditByClickBoxAndShift)
{
    Layer parcels = startOnPolygons();
    program.view->FullExtent();
    auto t = program.view->displayTransformation();
    auto selection = parcels.query<IFeatureSelection>();
    // A pixel inside one county: the middle of its envelope.
    const int32_t oid = oids(parcels, 1).front();
    const WKSEnvelope e = shape(parcels, oid)->extent2D();
    const QPoint inside = t->mapToDevice((e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2).toPoint();
    auto click = [&](QPoint p, int shift) {
        sink()->onMouseDown(kButtonLeft, shift, p.x(), p.y(), 0, 0);
        sink()->onMouseUp(kButtonLeft, shift, p.x(), p.y(), 0, 0);
    };
    ASSERT_EQ(currentTool(), ID_EDITOR_SELECT_FEATURES);
    click(inside, 0);
    ASSERT_EQ(selection->count(), 1);
    EXPECT_EQ(selection->idAt(0), oid);
    // Shift toggles what the click meets.
    click(inside, kShiftKey);
    EXPECT_EQ(selection->count(), 0);
    // A box dragged over the whole window selects many.
    const QRect window = t->deviceFrame();
    sink()->onMouseDown(kButtonLeft, 0, window.left() + 1, window.top() + 1, 0, 0);
    sink()->onMouseMove(kButtonLeft, 0, window.center().x(), window.center().y(), 0, 0);
    sink()->onMouseUp(kButtonLeft, 0, window.right() - 1, window.bottom() - 1, 0, 0);
    EXPECT_GT(selection->count(), 1);
    EXPECT_EQ(editor()->partCount(), 0) << "only Modify Feature loads the selection";

    // Under Modify Feature a click on one feature puts it into the sketch.
    ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
    click(inside, 0);
    ASSERT_EQ(selection->count(), 1);
    ASSERT_TRUE(session()->modifiedFeature());
    EXPECT_EQ(session()->modifiedFeature()->oid(), oid);
    ASSERT_GT(editor()->partCount(), 0);
    const WKSEnvelope sketched = editor()->geometry()->extent2D();
    EXPECT_DOUBLE_EQ(sketched.minx, e.minx);
    EXPECT_DOUBLE_EQ(sketched.maxy, e.maxy);
}

// Modify Feature loads the one selected feature into the sketch; with two
// selected the feature modified before stays. A double click of Select
// Features (for Edit) on one selected feature chooses Modify Feature. The
// kind of sketch follows the task.
TEST_F(ViewEditToolsTest, ModifyFeatureLoadsTheSelectedFeatureIntoTheSketch)
{
    Layer parcels = startOnPolygons();
    frame()->EditTargetKind = 3;
    const auto some = oids(parcels, 2);
    EXPECT_EQ(tools()->GetSketchGeometryType(), 3) << "Create New Feature: the target's kind";

    select(parcels, {some[1]});
    ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
    EXPECT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    ASSERT_TRUE(session()->modifiedFeature());
    EXPECT_EQ(session()->modifiedFeature()->oid(), some[1]);
    EXPECT_EQ(session()->modifiedKind(), 3);
    EXPECT_EQ(tools()->GetSketchGeometryType(), 3);
    const WKSEnvelope e = shape(parcels, some[1])->extent2D();
    ASSERT_GT(editor()->partCount(), 0);
    const WKSEnvelope sketched = editor()->geometry()->extent2D();
    EXPECT_DOUBLE_EQ(sketched.minx, e.minx);
    EXPECT_DOUBLE_EQ(sketched.maxx, e.maxx);
    EXPECT_DOUBLE_EQ(sketched.miny, e.miny);
    EXPECT_DOUBLE_EQ(sketched.maxy, e.maxy);

    // Two selected: choosing Modify Feature again keeps the feature.
    select(parcels, some);
    ASSERT_TRUE(run(ID_EDITOR_CUT_FEATURES));
    EXPECT_EQ(tools()->GetSketchGeometryType(), 2);
    ASSERT_TRUE(run(ID_EDITOR_MODIFY_FEATURE));
    EXPECT_EQ(session()->modifiedFeature()->oid(), some[1]);
    ASSERT_TRUE(run(ID_EDITOR_RESHAPE_FEATURE));
    EXPECT_EQ(tools()->GetSketchGeometryType(), 0);

    // A double click with Select Features (for Edit) on one selected feature.
    ASSERT_TRUE(run(ID_EDITOR_CREATE_NEW_FEATURE));
    ASSERT_TRUE(run(ID_EDITOR_SELECT_FEATURES));
    select(parcels, {some[0]});
    sink()->onDoubleClick();
    EXPECT_EQ(session()->currentEditTask(), ID_EDITOR_MODIFY_FEATURE);
    EXPECT_EQ(session()->modifiedFeature()->oid(), some[0]);

    // Cutting while a point is modified hands the mouse to the selection tool.
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    session()->setModifiedFeature(nullptr, 1, nullptr);
    ASSERT_TRUE(run(ID_EDITOR_CUT_FEATURES));
    EXPECT_EQ(currentTool(), ID_EDITOR_SELECT_FEATURES);
}

// Another map frame made active: the editing frame's session goes on
// without task, tool, selection or sketch feedback; back on it the picture
// is taken again for the sketch.
TEST_F(ViewEditToolsTest, AnotherActiveFrameLeavesTheSessionWithoutTools)
{
    Layer parcels = startOnPolygons();
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    select(parcels, oids(parcels, 1));
    ASSERT_TRUE(tools()->mapImageCaptured());
    auto other = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    ASSERT_GE(program.view->AddMapFrame(other.get(), true), 1);
    program.view->ActivateMapFrame(other.get(), true);
    EXPECT_EQ(currentTool(), 0);
    EXPECT_EQ(session()->currentEditTask(), 0);
    EXPECT_EQ(parcels.query<IFeatureSelection>()->count(), 0);
    EXPECT_FALSE(tools()->mapImageCaptured());
    EXPECT_FALSE(enabled(ID_EDITOR_SKETCH_TOOL)) << "the new frame is not editing";

    program.view->ActivateMapFrame(map.get(), true);
    EXPECT_TRUE(frame()->IsEditing);
    EXPECT_TRUE(tools()->mapImageCaptured());
    EXPECT_TRUE(enabled(ID_EDITOR_SKETCH_TOOL));
}

}  // namespace
