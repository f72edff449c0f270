// The sketch commands of the map view on the view's own geometry editor:
// vertices moved, offset, inserted, deleted and flipped where the mouse and
// the context menu were; the sketch finished, squared off or removed; the
// commands offered only when they can act; Snap To's one snapped click.
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <functional>
#include <optional>

#include "document/MapEditState.h"
#include "editing/CEditList.h"
#include "editing/CVertexWnd.h"
#include "editing/EditPanes.h"
#include "editing/CViewEditTools.h"
#include "editing/SquareCorner.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/editing/EditTasks.h"
#include "engine/editing/EditToolClassIds.h"
#include "engine/editing/IGeometryEditTool.h"
#include "engine/editing/SnapEnvironment.h"
#include "platform/com/Activation.h"
#include "platform/framework/ControlId.h"
#include "tests/editing/EditSessionFixture.h"
#include "tests/support/HeardAutomationEvents.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

using Vertices = std::vector<std::pair<double, double>>;

class SketchCommandsTest : public EditSessionTest {
protected:
    void SetUp() override
    {
        EditSessionTest::SetUp();
        if (HasFatalFailure()) return;
        layer = addCopy("nc.gpkg", "alpha");
        ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
        ASSERT_TRUE(frame()->IsEditing);
        program.view->ZoomToExtent({0, 0, 600, 400}, false);
        savedTool = mapViewSettings().currentToolId;
        mapViewSettings().currentToolId = ID_EDITOR_SKETCH_TOOL;
    }
    void TearDown() override
    {
        onPress = nullptr;
        mapViewSettings().currentToolId = savedTool;
        program.view->editState().setCurrentEditTool(nullptr);
        program.view->editState().setEditEnvironment(nullptr);
        kv::framework::UiSeam::setDialogResponder(nullptr);
        EditSessionTest::TearDown();
    }

    IGeometryEditTool& editor() { return *program.view->editState().geometryEditTool(); }
    // A sketch of a kind made of parts, drawn as the sketch tools draw it.
    void sketch(int kind, const std::vector<Vertices>& parts)
    {
        editor().startSketch(kind, false, false, nullptr);
        for (const Vertices& part : parts) {
            if (&part != &parts.front()) editor().finishPart();
            for (auto [x, y] : part) editor().insertVertex(-1, -1, SketchVertex{x, y, 0, 0});
        }
    }
    std::vector<Vertices> parts()
    {
        std::vector<Vertices> out;
        for (int p = 0; p < editor().partCount(); ++p) {
            out.emplace_back();
            for (int i = 0; i < editor().vertexCount(p); ++i) {
                const SketchVertex v = editor().vertex(p, i);
                out.back().emplace_back(v.x, v.y);
            }
        }
        return out;
    }
    QPoint device(double x, double y)
    {
        const QPointF p = program.view->displayTransformation()->mapToDevice(x, y);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }
    QWidget* control() { return program.view->mapControl()->widget(); }
    // The mouse moves over the map window to a map point (a device point offset by pixels).
    void mouseTo(double x, double y, QPoint offset = {})
    {
        const QPoint at = device(x, y) + offset;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control(), &move);
        ASSERT_EQ(program.view->lastMousePoint(), at);
    }
    // The coordinate dialog: what it proposed, and what the user types.
    struct Typed {
        QString x, y;
        bool ok = true;
    };
    QStringList proposed;
    void answerDialog(Typed typed)
    {
        proposed.clear();
        kv::framework::UiSeam::setDialogResponder([this, typed](QDialog& d) {
            auto* x = kv::framework::findControlAs<QLineEdit>(&d, 1161);
            auto* y = kv::framework::findControlAs<QLineEdit>(&d, 1162);
            proposed << d.windowTitle() << x->text() << y->text();
            x->setText(typed.x);
            y->setText(typed.y);
            return typed.ok ? int(kv::framework::IDOK) : int(kv::framework::IDCANCEL);
        });
    }

    // The presses the view's handling of its map control's events reports
    // to automation clients (as "x,y"), and what else each press met.
    std::vector<std::string> presses;
    std::function<void()> onPress;
    void listenForPresses()
    {
        automation.onMouse = [this](const char* event, int button, int shift, int x, int y) {
            if (std::string(event) != "MouseDown") return;
            presses.push_back(std::to_string(button) + "/" + std::to_string(shift) + " " + std::to_string(x) + "," + std::to_string(y));
            if (onPress) onPress();
        };
    }
    // The edit tools' objects as the view holds them: the Sketch tool
    // current, and an edit environment whose Create New Feature task writes
    // finished sketches into the layer.
    ComPtr<IEditTool> makeSketchToolCurrent()
    {
        auto tool = kv::com::createInstance<IEditTool>(kv::engine::clsid::SketchTool);
        tool->bind(program.view->editState().geometryEditTool().get(), program.view->editState().editEnvironment().get());
        program.view->editState().setCurrentEditTool(tool);
        mapViewSettings().currentToolId = ID_EDITOR_SKETCH_TOOL;
        return tool;
    }
    ComPtr<IEditEnvironment> makeEditEnvironment(const Layer& target)
    {
        auto environment = kv::com::createInstance<IEditEnvironment>(kv::engine::clsid::EditEnvironment);
        environment->setGeometryEditor(program.view->editState().geometryEditTool().get());
        auto task = kv::com::createInstance<IEditTask>(kv::engine::clsid::CreateNewFeatureTask);
        task->setTargetLayer(target.query<IFeatureLayer>().get());
        task->bind(program.view->editState().geometryEditTool().get(), program.view->GetCommandTarget().get());
        environment->setCurrentTask(task.get());
        program.view->editState().setEditEnvironment(environment);
        return environment;
    }
    static int featureCount(const Layer& l)
    {
        int n = 0;
        auto cursor = l.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (cursor->next()) ++n;
        return n;
    }

    static std::string press(QPoint at) { return "1/0 " + std::to_string(at.x()) + "," + std::to_string(at.y()); }

    Layer layer;
    int savedTool = 0;
    kv::test::HeardAutomationEvents automation;
};

}  // namespace

TEST_F(SketchCommandsTest, MoveAndOffsetChangeTheVertexUnderTheMouseFromWhatTheDialogProposes)
{
    sketch(2, {{{100, 100}, {200, 100}, {200, 200}}});

    // Over a vertex Move To proposes the mouse's map position and moves that vertex.
    mouseTo(200, 100, {2, 0});
    const QString mouseX = QLocale().toString(program.view->displayTransformation()->deviceToMap(device(200, 100).x() + 2, 0).x, 'f', 6);
    answerDialog({"250", "50"});
    ASSERT_TRUE(enabled(ID_SKETCH_MOVE_TO));
    run(ID_SKETCH_MOVE_TO);
    ASSERT_EQ(proposed.size(), 3);
    EXPECT_EQ(proposed[0], "Move Vertex to X, Y");
    // At most six decimals.
    EXPECT_LE(proposed[1].size() - proposed[1].indexOf(QLocale().decimalPoint()) - 1, 6) << proposed[1].toStdString();
    EXPECT_NEAR(QLocale().toDouble(proposed[1]), QLocale().toDouble(mouseX), 1e-6);
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {250, 50}, {200, 200}}}));

    // Away from every vertex the current sketch tool gets a click at the typed point instead.
    listenForPresses();
    mouseTo(400, 300);
    answerDialog({"50", "60"});
    run(ID_SKETCH_MOVE_TO);
    EXPECT_EQ(presses, std::vector<std::string>{press(device(50, 60))});
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {250, 50}, {200, 200}}}));
    presses.clear();

    // Cancel changes nothing; text that is no number keeps the dialog open.
    mouseTo(250, 50);
    answerDialog({"1", "1", false});
    run(ID_EDITOR_MOVE_VERTEX_TO);
    answerDialog({"x", "1"});
    run(ID_EDITOR_MOVE_VERTEX_TO);
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {250, 50}, {200, 200}}}));

    // Offset over a vertex proposes 0, 0; confirming them changes nothing.
    answerDialog({"0", "0"});
    run(ID_SKETCH_OFFSET);
    EXPECT_EQ(proposed.mid(0, 3), (QStringList{"Offset Vertex X, Y", "0", "0"}));
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {250, 50}, {200, 200}}}));
    answerDialog({"-50", "25"});
    run(ID_EDITOR_OFFSET_VERTEX);
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {200, 75}, {200, 200}}}));

    // Away from every vertex Offset proposes the way from the last vertex to the mouse.
    mouseTo(260, 230);
    answerDialog({"0", "0"});
    run(ID_SKETCH_OFFSET);
    ASSERT_EQ(proposed.size(), 3);
    EXPECT_NEAR(QLocale().toDouble(proposed[1]), 60, 1.0);
    EXPECT_NEAR(QLocale().toDouble(proposed[2]), 30, 1.0);
    EXPECT_TRUE(presses.empty()) << "offsets of 0, 0 change nothing";
    // Confirming the proposal clicks where the mouse is.
    kv::framework::UiSeam::setDialogResponder([](QDialog&) { return int(kv::framework::IDOK); });
    run(ID_SKETCH_OFFSET);
    EXPECT_EQ(presses, std::vector<std::string>{press(program.view->lastMousePoint())});
}

// F6, which the sketch menus show beside Move To, runs it.
TEST_F(SketchCommandsTest, F6MovesTheVertexUnderTheMouseAsTheMenuSays)
{
    sketch(2, {{{100, 100}, {200, 100}, {200, 200}}});
    mouseTo(200, 100);
    answerDialog({"250", "50"});
    // As the idle update finds it: offered over the vertex.
    ASSERT_TRUE(enabled(ID_SKETCH_MOVE_TO));
    QAction* moveTo = program.frame->router()->action(ID_SKETCH_MOVE_TO);
    ASSERT_TRUE(moveTo->shortcuts().contains(QKeySequence(Qt::Key_F6)));
    for (QAction* other : program.frame->router()->actions())
        if (other != moveTo) EXPECT_FALSE(other->shortcuts().contains(QKeySequence(Qt::Key_F6)));
    program.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.frame));
    QTest::keyClick(program.frame, Qt::Key_F6);
    ASSERT_EQ(proposed.size(), 3) << "the key opened no dialog";
    EXPECT_EQ(proposed[0], "Move Vertex to X, Y");
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {250, 50}, {200, 200}}}));
}

TEST_F(SketchCommandsTest, InsertDeleteAndFlipChangeTheSketchWhereTheyShould)
{
    sketch(2, {{{100, 100}, {200, 100}, {300, 100}}, {{100, 300}, {200, 300}, {300, 300}}});

    // The clicked point itself goes in after the segment's first vertex.
    program.view->ChooseContextMenu(device(150, 103));
    ASSERT_TRUE(enabled(ID_EDITOR_INSERT_VERTEX));
    run(ID_EDITOR_INSERT_VERTEX);
    const WKSPoint inserted = program.view->displayTransformation()->deviceToMap(device(150, 103).x(), device(150, 103).y());
    ASSERT_EQ(editor().vertexCount(0), 4);
    EXPECT_DOUBLE_EQ(editor().vertex(0, 1).x, inserted.x);
    EXPECT_DOUBLE_EQ(editor().vertex(0, 1).y, inserted.y);
    editor().removeVertex(0, 1);

    // More than 4 pixels from every vertex Delete Vertex is not offered and does nothing.
    mouseTo(200, 100, {5, 0});
    EXPECT_FALSE(enabled(ID_EDITOR_DELETE_VERTEX));
    run(ID_EDITOR_DELETE_VERTEX);
    EXPECT_EQ(editor().vertexCount(0), 3);

    // Flip turns the last part round and leaves the first as it was.
    run(ID_SKETCH_FLIP);
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {200, 100}, {300, 100}}, {{300, 300}, {200, 300}, {100, 300}}}));

    // Deleting every vertex of a part removes the part.
    for (double x : {100.0, 200.0, 300.0}) {
        mouseTo(x, 100, {3, 0});
        ASSERT_TRUE(enabled(ID_EDITOR_DELETE_VERTEX)) << x;
        run(ID_EDITOR_DELETE_VERTEX);
    }
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{300, 300}, {200, 300}, {100, 300}}}));
    // So does removing the last vertex one by one, down to an empty sketch.
    for (int i = 0; i < 3; ++i) run(ID_SKETCH_REMOVE_LAST_VERTEX);
    EXPECT_EQ(editor().partCount(), 0);
    EXPECT_FALSE(enabled(ID_SKETCH_REMOVE_LAST_VERTEX));
}

TEST_F(SketchCommandsTest, TheCommandsAreOfferedOnlyWhenTheyCanAct)
{
    struct Case {
        const char* what;
        int kind;
        std::vector<Vertices> sketch;
        bool emptyFirstPart;
        bool editing;
        std::vector<int> on, off;
    };
    const Case cases[] = {
        {"a line of three vertices", 2, {{{100, 100}, {200, 100}, {200, 200}}}, false, true,
         {ID_SKETCH_OFFSET, ID_SKETCH_FLIP, ID_SKETCH_LENGTH, ID_SKETCH_DEFLECTION, ID_SKETCH_PARALLEL, ID_SKETCH_FINISH,
          ID_SKETCH_FINISH_PART, ID_SKETCH_REMOVE_LAST_VERTEX, ID_SKETCH_REMOVE_PART, ID_SKETCH_REMOVE, ID_EDITOR_INSERT_VERTEX,
          ID_SNAP_TO_VERTEX},
         // No sketch tool with stream mode; a line is not squared; no vertex under the mouse.
         {ID_SKETCH_STREAM_MODE, ID_SKETCH_FINISH_SQUARE_SKETCH, ID_SKETCH_MOVE_TO, ID_EDITOR_DELETE_VERTEX}},
        {"one vertex", 2, {{{100, 100}}}, false, true, {ID_SKETCH_LENGTH, ID_SKETCH_SEGMENT_DEFLECTION, ID_SKETCH_REMOVE},
         {ID_SKETCH_DEFLECTION, ID_SKETCH_FLIP, ID_SKETCH_FINISH, ID_SKETCH_FINISH_PART}},
        {"a point target", 1, {{{100, 100}, {200, 100}}}, false, true, {ID_SKETCH_LENGTH, ID_SKETCH_DIRECTION, ID_SKETCH_REMOVE},
         {ID_SKETCH_DEFLECTION, ID_SKETCH_FLIP, ID_SKETCH_REMOVE_PART, ID_SKETCH_FINISH}},
        {"an empty first part", 2, {{{50, 50}}, {{100, 100}, {200, 100}}}, true, true, {ID_SKETCH_FINISH},
         {ID_SKETCH_REMOVE_LAST_VERTEX, ID_SKETCH_REMOVE}},
        {"a polygon of three vertices", 3, {{{100, 100}, {200, 100}, {200, 200}}}, false, true,
         {ID_SKETCH_FINISH_SQUARE_SKETCH}, {}},
        {"no edit session", 2, {{{100, 100}, {200, 100}, {200, 200}}}, false, false, {ID_SNAP_TO_VERTEX},
         {ID_SKETCH_FLIP, ID_SKETCH_LENGTH, ID_SKETCH_FINISH, ID_SKETCH_REMOVE, ID_EDITOR_INSERT_VERTEX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sketch(c.kind, c.sketch);
        if (c.emptyFirstPart) editor().removeVertex(0, 0);
        // The edit target is of the sketch's kind.
        frame()->EditTargetKind = c.kind;
        frame()->IsEditing = c.editing;
        mouseTo(150, 300);
        for (int id : c.on) EXPECT_TRUE(enabled(id)) << id;
        for (int id : c.off) EXPECT_FALSE(enabled(id)) << id;
        frame()->IsEditing = true;
    }
}

TEST(SquareCorner, TheCornerMeetsBothEndSegmentsAtRightAnglesOrThereIsNone)
{
    struct Case {
        const char* what;
        Vertices ring;
        std::optional<std::pair<double, double>> corner;
    };
    const Case cases[] = {
        {"first horizontal, last vertical", {{0, 0}, {10, 0}, {10, 5}}, std::pair{0.0, 5.0}},
        {"slopes 1 and -1", {{0, 0}, {4, 4}, {8, 0}}, std::pair{4.0, -4.0}},
        {"first vertical, last sloped", {{0, 0}, {0, 10}, {10, 20}}, std::pair{30.0, 0.0}},
        {"first sloped, last horizontal", {{0, 0}, {4, 4}, {10, 4}}, std::pair{10.0, -10.0}},
        {"parallel", {{0, 0}, {2, 1}, {4, 0}, {6, 1}}, std::nullopt},
        {"both horizontal", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, std::nullopt},
        {"both vertical", {{0, 0}, {0, 10}, {5, 10}, {5, 0}}, std::nullopt},
        {"a segment of no length", {{0, 0}, {0, 0}, {5, 10}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto at = [&](size_t i) { return WKSPoint{c.ring[i].first, c.ring[i].second}; };
        const size_t n = c.ring.size();
        const auto corner = kv::editing::ComputeSquareCorner(at(0), at(1), at(n - 1), at(n - 2));
        ASSERT_EQ(corner.has_value(), c.corner.has_value());
        if (!corner) continue;
        EXPECT_NEAR(corner->x, c.corner->first, 1e-9);
        EXPECT_NEAR(corner->y, c.corner->second, 1e-9);
    }
}

TEST_F(SketchCommandsTest, FinishSquareSketchThatCannotSquareSaysWhyAndKeepsTheSketch)
{
    frame()->EditTargetKind = 3;
    // No edit task to take the sketch.
    if (const auto& environment = program.view->editState().editEnvironment()) environment->setCurrentTask(nullptr);
    struct Case {
        const char* what;
        Vertices ring;
        int tool;
        const char* why;
    };
    const Case cases[] = {
        {"parallel end segments", {{100, 100}, {200, 150}, {300, 100}, {400, 150}}, ID_EDITOR_SKETCH_TOOL, "parallel"},
        {"another tool than the Sketch tool", {{100, 100}, {300, 100}, {300, 200}}, ID_EDITOR_CIRCLE_TOOL, "Sketch tool"},
        {"no task that takes a sketch", {{100, 100}, {300, 100}, {300, 200}}, ID_EDITOR_SKETCH_TOOL, "task"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sketch(3, {c.ring});
        mapViewSettings().currentToolId = c.tool;
        messages.clear();
        ASSERT_TRUE(enabled(ID_SKETCH_FINISH_SQUARE_SKETCH));
        run(ID_SKETCH_FINISH_SQUARE_SKETCH);
        EXPECT_EQ(parts(), std::vector<Vertices>{c.ring});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.why), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("kept"), std::string::npos) << messages[0];
    }
}

// The view's feedback of a sketch (the marker at the cursor and the
// measurements in the status bar) goes when the sketch is finished, undone
// or the session ends.
TEST_F(SketchCommandsTest, TheSketchFeedbackIsForgottenWhenASketchIsFinishedAndWhenTheSessionEnds)
{
    ASSERT_TRUE(run(ID_EDITOR_SKETCH_TOOL));
    CViewEditTools* tools = CViewEditTools::of(program.view);
    auto remember = [&] {
        sketch(frame()->EditTargetKind & 0xFF, {{{100, 100}, {200, 100}, {200, 200}}});
        mouseTo(300, 200);
        ASSERT_NE(tools->markerPosition(), QPoint(-1, -1));
        ASSERT_FALSE(program.frame->GetPaneText(0).isEmpty());
    };
    auto forgotten = [&] {
        return tools->markerPosition() == QPoint(-1, -1) && tools->feedbackText().isEmpty() &&
               program.frame->GetPaneText(0).isEmpty();
    };
    ASSERT_EQ(frame()->EditTargetKind & 0xFF, 3);
    remember();
    run(ID_SKETCH_FINISH);
    EXPECT_TRUE(forgotten());
    remember();
    ASSERT_TRUE(frame()->UndoRedo->CanUndo());
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_TRUE(forgotten());
    remember();
    answers = {{"alpha", kv::framework::IDNO}};
    ASSERT_EQ(session()->StopEditing(), 1);
    EXPECT_TRUE(forgotten());
}

TEST_F(SketchCommandsTest, SnapToClicksOnceWithEveryLayerSnappingToItsKindAndPutsTheLayersBack)
{
    // How each snapping layer snaps at the moment of each press.
    std::vector<std::vector<std::pair<int32_t, double>>> heard;
    auto snapOf = [this](IMapLayer* l) {
        int32_t type = 0;
        double tolerance = 0;
        frame()->LayerSnap->layerSnap(kv::com::query<IFeatureLayer>(l).get(), type, tolerance);
        return std::pair{type, tolerance};
    };
    std::vector<Layer> snapLayers;
    mouseTo(150, 150);
    const QPoint mouse = program.view->lastMousePoint();
    listenForPresses();
    onPress = [&] {
        heard.emplace_back();
        for (const Layer& l : snapLayers) heard.back().push_back(snapOf(l.get()));
    };

    // The frame has its snapping from the start; with no snapping layers
    // the click is still made, where the mouse was.
    ASSERT_TRUE(frame()->LayerSnap);
    frame()->LayerSnap->removeAllLayers();
    run(ID_SNAP_TO_EDGE);
    EXPECT_EQ(presses, std::vector<std::string>{press(mouse)});
    // Outside an edit session nothing happens.
    frame()->IsEditing = false;
    run(ID_SNAP_TO_EDGE);
    frame()->IsEditing = true;
    EXPECT_EQ(presses.size(), 1u);

    snapLayers = {layer, addCopy("nc.gpkg", "beta")};
    frame()->LayerSnap->setLayerSnap(snapLayers[0].query<IFeatureLayer>().get(), kSnapEnd, 5);
    frame()->LayerSnap->setLayerSnap(snapLayers[1].query<IFeatureLayer>().get(), kSnapEdge, 10);
    heard.clear();
    run(ID_SNAP_TO_VERTEX);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::vector<std::pair<int32_t, double>>{{kSnapVertex, 300.0}, {kSnapVertex, 300.0}}));
    EXPECT_EQ(snapOf(snapLayers[0].get()), (std::pair<int32_t, double>{kSnapEnd, 5}));
    EXPECT_EQ(snapOf(snapLayers[1].get()), (std::pair<int32_t, double>{kSnapEdge, 10}));
}

// Insert Vertex of the vertex menu shows the new vertex selected in the shown vertex pane.
TEST_F(SketchCommandsTest, InsertVertexSelectsTheNewVertexInTheShownVertexPane)
{
    sketch(2, {{{100, 100}, {200, 100}, {300, 100}}});
    ASSERT_TRUE(run(ID_EDITOR_VERTEX_PROPERTIES));
    CVertexWnd* pane = kv::editing::VertexPane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->isVisible());
    pane->vertexList()->clearSelection();
    pane->vertexList()->topLevelItem(0)->setSelected(true);
    program.view->ChooseContextMenu(device(250, 102));
    run(ID_EDITOR_INSERT_VERTEX);
    ASSERT_EQ(editor().vertexCount(0), 4);
    EXPECT_EQ(pane->vertexList()->topLevelItemCount(), 4);
    EXPECT_EQ(pane->selectedRows(), std::vector<int>{2});
}

TEST_F(SketchCommandsTest, ARightClickWithTheSketchToolOpensTheSketchMenuWhoseCommandsAct)
{
    sketch(2, {{{100, 100}, {200, 100}, {200, 200}}});
    frame()->EditTargetKind = 2;
    QStringList on, off;
    kv::framework::UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        QAction* chosen = nullptr;
        std::function<void(QMenu&, QString)> walk = [&](QMenu& m, QString path) {
            for (QAction* a : m.actions()) {
                if (a->isSeparator()) continue;
                if (a->menu()) {
                    walk(*a->menu(), path + a->text() + "/");
                    continue;
                }
                (a->isEnabled() ? on : off) << path + a->text();
                if (a->text() == "Remove Last &Vertex") chosen = a;
            }
        };
        walk(menu, {});
        return chosen;
    });
    QTest::mouseClick(control(), Qt::RightButton, Qt::NoModifier, device(300, 300));
    kv::framework::UiSeam::setMenuResponder(nullptr);
    // Stream mode needs a sketch tool that streams, Move To a vertex under the
    // mouse, and a line is not squared.
    EXPECT_EQ(off, (QStringList{"S&tream Mode\tF8", "&Move To...\tF6", "Finish S&quare Sketch"}));
    for (const char* item : {"S&nap To/&Vertex\tCtrl+F5", "&Offset X, Y...\tCtrl+T", "Defle&ction...\tCtrl+I", "&Flip",
                             "Remove P&art", "Finish &Sketch\tF2"})
        EXPECT_TRUE(on.contains(QString::fromUtf8(item))) << item;
    EXPECT_EQ(parts(), (std::vector<Vertices>{{{100, 100}, {200, 100}}}));
}

TEST_F(SketchCommandsTest, TheConstraintsAndStreamModeAreTheCurrentSketchTools)
{
    auto tool = makeSketchToolCurrent();
    auto constraint = tool.query<ISketchConstraint>();
    ASSERT_TRUE(constraint);
    frame()->EditTargetKind = 2;
    sketch(2, {{{100, 100}, {200, 100}}});

    // The check mark follows the tool's flag, whoever changed it.
    ASSERT_TRUE(enabled(ID_SKETCH_STREAM_MODE));
    EXPECT_FALSE(checked(ID_SKETCH_STREAM_MODE));
    run(ID_SKETCH_STREAM_MODE);
    EXPECT_TRUE(constraint->streamMode());
    EXPECT_TRUE(checked(ID_SKETCH_STREAM_MODE));
    constraint->setStreamMode(false);
    EXPECT_FALSE(checked(ID_SKETCH_STREAM_MODE));
    run(ID_SKETCH_STREAM_MODE);
    run(ID_SKETCH_STREAM_MODE);
    EXPECT_FALSE(constraint->streamMode());
    // A point target streams nothing; another tool than the Sketch tool neither.
    frame()->EditTargetKind = 1;
    EXPECT_FALSE(enabled(ID_SKETCH_STREAM_MODE));
    frame()->EditTargetKind = 2;
    mapViewSettings().currentToolId = ID_EDITOR_CIRCLE_TOOL;
    EXPECT_FALSE(enabled(ID_SKETCH_STREAM_MODE));
    mapViewSettings().currentToolId = ID_EDITOR_SKETCH_TOOL;

    // Length and direction go to the tool, which places the vertex they give.
    kv::framework::UiSeam::setDialogResponder([](QDialog& d) {
        const auto edits = d.findChildren<QLineEdit*>();
        if (edits.size() != 2) return int(kv::framework::IDCANCEL);
        edits[0]->setText(QLocale().toString(50.0));
        edits[1]->setText(QLocale().toString(90.0));
        return int(kv::framework::IDOK);
    });
    ASSERT_TRUE(enabled(ID_SKETCH_LENGTH_DIRECTION));
    run(ID_SKETCH_LENGTH_DIRECTION);
    ASSERT_EQ(parts().size(), 1u);
    ASSERT_EQ(parts()[0].size(), 3u);
    EXPECT_NEAR(parts()[0][2].first, 200, 1e-6);
    EXPECT_NEAR(parts()[0][2].second, 150, 1e-6);
}

TEST_F(SketchCommandsTest, FinishSketchWritesTheSketchAsOneUndoStepAndFinishSquareAddsTheCornerFirst)
{
    makeEditEnvironment(layer);
    makeSketchToolCurrent();
    frame()->EditTargetKind = 3;
    const int before = featureCount(layer);
    const int32_t steps = frame()->UndoRedo->stepCount();

    // A triangle finished as it is.
    editor().startSketch(3, false, false, nullptr);
    for (auto [x, y] : Vertices{{-80, 35}, {-79, 35}, {-79, 36}}) editor().insertVertex(-1, -1, SketchVertex{x, y, 0, 0});
    ASSERT_TRUE(enabled(ID_SKETCH_FINISH));
    run(ID_SKETCH_FINISH);
    EXPECT_EQ(featureCount(layer), before + 1);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 1);
    EXPECT_EQ(editor().partCount(), 0);

    // The same three vertices squared off: the corner (-80, 36) closes a rectangle.
    editor().startSketch(3, false, false, nullptr);
    for (auto [x, y] : Vertices{{-80, 35}, {-79, 35}, {-79, 36}}) editor().insertVertex(-1, -1, SketchVertex{x, y, 0, 0});
    ASSERT_TRUE(enabled(ID_SKETCH_FINISH_SQUARE_SKETCH));
    messages.clear();
    run(ID_SKETCH_FINISH_SQUARE_SKETCH);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(featureCount(layer), before + 2);
    EXPECT_EQ(frame()->UndoRedo->stepCount(), steps + 2);
    ComPtr<IGeometry> shape;
    {
        auto cursor = layer.query<IFeatureLayer>()->featureClass()->search(nullptr);
        while (auto f = cursor->next()) shape = f->geometry();
    }
    ASSERT_TRUE(shape);
    const auto bounds = shape->envelope();
    EXPECT_NEAR(bounds->xMin(), -80, 1e-9);
    EXPECT_NEAR(bounds->yMax(), 36, 1e-9);
    const auto surface = shape.query<ISurface>();
    const auto surfaces = shape.query<IMultiPolygon>();
    ASSERT_TRUE(surface || surfaces);
    EXPECT_NEAR(surface ? surface->area() : surfaces->area(), 1, 1e-9) << "a rectangle, not the triangle";

    // Each finished sketch is one step of its own.
    run(ID_EDIT_UNDO);
    EXPECT_EQ(featureCount(layer), before + 1);
}
