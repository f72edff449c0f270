// Which menu a right click on the map view opens: the map's, a graphic
// element's with Select Graphics, the edit session's, the sketch tools' and,
// with the modify-feature task, the sketch vertex menu.
#include <gtest/gtest.h>

#include <optional>

#include "document/MapEditState.h"
#include "common/graphics/GraphicElements.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "document/WithoutEditing.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// The edit session's current task, as the test sets it.
struct TaskOfTheTest : WithoutEditing {
    int task = 0;
    int currentEditTask() override { return task; }
};

// A view with one rectangle element, a line sketch well away from it, and an edit session whose
// task the test chooses. A case then needs only a tool, an editing flag, a task and a click
// position.
struct ViewContextMenu : kv::test::ShownViewFixture {
    ComPtr<IGraphicsLayer> graphics;
    ComPtr<IMapElement> element;
    TaskOfTheTest editing;
    // Optional so that the test's edit tools can be put in place during SetUp and taken out in
    // TearDown, rather than living as long as the fixture object.
    std::optional<kv::framework::ScopedInterface<IMapViewEditTools>> editTools;
    // An alias into editing, which must be declared before it. Writing to task changes what
    // currentEditTask() answers at the next call.
    int& task = editing.task;

    void SetUp() override
    {
        // The base comes first, because it provides the view used by everything below.
        ShownViewFixture::SetUp();
        view->ZoomToExtent({0, 0, 600, 400}, false);
        graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
        element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
        element->setGeometry(kv::engine::makeEnvelope(100, 100, 200, 200).query<IGeometry>().get());
        graphics->add(element.get());
        editTools.emplace(mapViewEditToolsSlot(), editing);
        // A line sketch (10,10)-(10,110)-(110,110) in map units.
        view->editState().geometryEditTool()->startSketch(2, false, false, nullptr);
        // Vertices 0, 1 and 2 lie at (300,300), (300,350) and (400,350), clear of the rectangle
        // from 100 to 200, so a click can meet the sketch or the element but not both.
        for (auto [x, y] : {std::pair{300.0, 300.0}, {300.0, 350.0}, {400.0, 350.0}})
            view->editState().geometryEditTool()->insertVertex(-1, -1, SketchVertex{x, y, 0, 0});
    }
    void TearDown() override
    {
        // The tools leave their slot before the base tears the view down.
        editTools.reset();
        ShownViewFixture::TearDown();
    }
    // Turns a place on the map into the whole pixel a mouse click there would report.
    QPoint device(double x, double y) const
    {
        const QPointF p = view->displayTransformation()->mapToDevice(x, y);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }
};

}  // namespace

TEST_F(ViewContextMenu, TheMenuFollowsTheToolTheSessionAndWhatLiesUnderTheClick)
{
    struct Case {
        const char* what;
        int tool;
        bool editing;
        int task;
        // In map units; device() turns it into the click.
        WKSPoint at;
        int menu;
        // The sketch part and vertex expected in the context point, -1 when the click met none. On
        // a segment it is the vertex the segment starts from: (350,350) lies between vertices 1
        // and 2 and gives 1.
        int part, vertex;
        bool onSegment;
    };
    const int modify = ID_EDITOR_MODIFY_FEATURE;
    const Case cases[] = {
        {"nothing special", ID_PAN, false, 0, {500, 50}, IDR_MAP_POPUP, -1, -1, false},
        {"an element under another tool", ID_PAN, false, 0, {150, 150}, IDR_MAP_POPUP, -1, -1, false},
        {"Select Graphics beside the elements", ID_DRAW_SELECT_GRAPHICS, false, 0, {500, 50}, IDR_MAP_POPUP, -1, -1, false},
        {"Select Graphics on an element", ID_DRAW_SELECT_GRAPHICS, false, 0, {150, 150}, IDR_GRAPHIC_ELEMENT_POPUP, -1, -1, false},
        {"Select Graphics on an element while editing", ID_DRAW_SELECT_GRAPHICS, true, 0, {150, 150}, IDR_GRAPHIC_ELEMENT_POPUP, -1, -1, false},
        {"editing", ID_PAN, true, 0, {500, 50}, IDR_EDIT_SESSION_POPUP, -1, -1, false},
        {"the Sketch tool", ID_EDITOR_SKETCH_TOOL, true, modify, {300, 300}, IDR_SKETCH_POPUP, -1, -1, false},
        {"a construction tool", ID_EDITOR_CIRCLE_TOOL, true, modify, {300, 300}, IDR_SKETCH_TOOL_POPUP, -1, -1, false},
        {"the Sketch tool outside a session", ID_EDITOR_SKETCH_TOOL, false, modify, {300, 300}, IDR_MAP_POPUP, -1, -1, false},
        {"a vertex while modifying", ID_PAN, true, modify, {300, 350}, IDR_SKETCH_VERTEX_POPUP, 0, 1, false},
        {"a segment while modifying", ID_PAN, true, modify, {350, 350}, IDR_SKETCH_VERTEX_POPUP, 0, 1, true},
        {"beside the sketch while modifying", ID_PAN, true, modify, {500, 50}, IDR_EDIT_SESSION_POPUP, -1, -1, false},
        {"a vertex under another task", ID_PAN, true, ID_EDITOR_CREATE_NEW_FEATURE, {300, 350}, IDR_EDIT_SESSION_POPUP, -1, -1, false},
    };
    CMapFrameData* frame = view->GetMapFrame(-99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mapViewSettings().currentToolId = c.tool;
        frame->IsEditing = c.editing;
        task = c.task;
        // Set back to "nothing hit" so that a vertex found in one case cannot make the next one
        // pass.
        view->contextPoint().part = view->contextPoint().vertex = -1;
        view->contextPoint().onSegment = false;
        const QPoint at = device(c.at.x, c.at.y);
        EXPECT_EQ(view->ChooseContextMenu(at), c.menu);
        // The click is recorded in device pixels whichever menu is chosen.
        EXPECT_EQ(view->contextPoint().point, at);
        EXPECT_EQ(view->contextPoint().part, c.part);
        EXPECT_EQ(view->contextPoint().vertex, c.vertex);
        EXPECT_EQ(view->contextPoint().onSegment, c.onSegment);
    }
    // The flag is cleared so that the frame is not left editing when the fixture is torn down.
    frame->IsEditing = false;
}

TEST_F(ViewContextMenu, AClickOnAnElementMakesItTheSelectionAClickBesideKeepsTheSelection)
{
    auto other = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    // Covers 400 to 450 by 100 to 150, apart from the fixture's rectangle, so each click below
    // meets one element at most.
    other->setGeometry(kv::engine::makeEnvelope(400, 100, 450, 150).query<IGeometry>().get());
    graphics->add(other.get());
    auto selection = graphics.query<IElementSelection>();
    // Selected beforehand, so that both a kept and a replaced selection can be told from the
    // result.
    selection->select(other.get());
    view->SelectBuiltInTool(ID_DRAW_SELECT_GRAPHICS);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_DRAW_SELECT_GRAPHICS);

    // (550,350) lies on neither rectangle: the map's menu opens and the earlier selection must
    // survive.
    EXPECT_EQ(view->ChooseContextMenu(device(550, 350)), IDR_MAP_POPUP);
    ASSERT_EQ(selection->selectedCount(), 1);
    EXPECT_EQ(selection->selected(0).get(), other.get());

    // (150,150) is inside the fixture's rectangle, which was not selected; it must replace the
    // other one, not join it.
    EXPECT_EQ(view->ChooseContextMenu(device(150, 150)), IDR_GRAPHIC_ELEMENT_POPUP);
    ASSERT_EQ(selection->selectedCount(), 1);
    EXPECT_EQ(selection->selected(0).get(), element.get());

    // On an element of a larger selection: that element alone, the menu acts on it.
    selection->select(other.get());
    ASSERT_EQ(selection->selectedCount(), 2);
    EXPECT_EQ(view->ChooseContextMenu(device(420, 120)), IDR_GRAPHIC_ELEMENT_POPUP);
    ASSERT_EQ(selection->selectedCount(), 1);
    EXPECT_EQ(selection->selected(0).get(), other.get());
}
