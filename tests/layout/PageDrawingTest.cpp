// The Draw toolbar on the page: its tools draw on the sheet in page
// millimetres, each drawn graphic is one undo step of the page, selected;
// Edit Vertices and the font and colour controls work on the page's
// selection; leaving the page hands the chosen tool back to the map.
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/CMainFrame.h"
#include "app/DrawStyleControls.h"
#include "common/controls/ColorButtons.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "document/tools/CGraphicTool.h"
#include "engine/control/IMapCtrl.h"
#include "engine/elements/ITextBackground.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/ColorButton.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

// Drives the drawing tools with simulated mouse and key input on the layout view and reads the
// outcome from the page's graphics layer, its selection and its undo record. A test chooses a
// command, turns millimetres into view pixels, performs a gesture and fetches the element appended
// last. SetUp paints the page before it takes the layer, and the selection is a second interface
// of that same layer. The element count taken there stands for the untouched default page, so
// tests compare with that count plus what they drew. A test that resets the layout has to fetch
// the layer again.
struct PageDrawing : LayoutProgram {
    ComPtr<IGraphicsLayer> layer;
    ComPtr<IElementSelection> selection;
    int32_t before = 0;

    void SetUp() override
    {
        LayoutProgram::SetUp();
        paintPage();
        layer = layout->graphicsLayer();
        ASSERT_TRUE(layer);
        selection = layer.query<IElementSelection>();
        before = layer->count();
    }
    // The drawing styles belong to the main frame, not to the page, and a test here changes Bold
    // and the fill colour. They are created anew before the base TearDown, while the frame can
    // still be reached.
    void TearDown() override
    {
        program.frame->graphicStyles().CreateDefaultSymbols();
        LayoutProgram::TearDown();
    }
    // The view point of a page point (millimetres).
    QPoint at(double x, double y) const { return layout->pageTransformation()->mapToDevice(x, y).toPoint(); }
    // The command must be enabled as well as run. A failed ASSERT returns from this helper alone,
    // so the calling test carries on and shows its own failures after it.
    void choose(int id)
    {
        ASSERT_TRUE(enabled(id)) << id;
        ASSERT_TRUE(run(id)) << id;
    }
    // The halfway move gives the tool a move event before the one at the end point: a drag from
    // (0, 0) to (10, 6) passes (5, 3).
    void drag(QPoint a, QPoint b)
    {
        QTest::mousePress(layout, Qt::LeftButton, {}, a);
        QTest::mouseMove(layout, (a + b) / 2);
        QTest::mouseMove(layout, b);
        QTest::mouseRelease(layout, Qt::LeftButton, {}, b);
    }
    // Clicks all points but the last, which gets the double click that finishes the sketch: of
    // three points, 0 and 1 are clicked and 2 is double-clicked. At least one point is needed,
    // because back() on an empty vector is undefined.
    void clickPath(const std::vector<QPoint>& points)
    {
        for (size_t i = 0; i + 1 < points.size(); ++i) QTest::mouseClick(layout, Qt::LeftButton, {}, points[i]);
        QTest::mouseMove(layout, points.back());
        QTest::mouseDClick(layout, Qt::LeftButton, {}, points.back());
    }
    // Looks through the editors below the widget at any depth and takes the first visible one, so
    // an editor that is hidden but not yet destroyed is passed over. Null when none is open.
    QLineEdit* openEditor(QWidget* on)
    {
        for (auto* e : on->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
            if (e->isVisible()) return e;
        return nullptr;
    }
    // The click opens the editor at the point and Return commits the text. Events are processed
    // before returning, so that work posted by the commit is done when the caller counts elements.
    void typeText(QPoint p, const QString& text)
    {
        QTest::mouseClick(layout, Qt::LeftButton, {}, p);
        QLineEdit* editor = openEditor(layout);
        ASSERT_TRUE(editor) << "the text is typed on the page";
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // New graphics go to the end of the layer, so the highest index is the newest. Ask only after
    // checking that something was added; otherwise this is an element of the default page.
    ComPtr<IMapElement> last() { return layer->element(layer->count() - 1); }
    // Finds the button by its object name, a fixed prefix followed by the command id. Null if
    // there is none, so check before use.
    kv::framework::ColorButton* colorButton(int id) const
    {
        return program.frame->findChild<kv::framework::ColorButton*>(QStringLiteral("drawColor%1").arg(id));
    }
};

void expectNear(const WKSEnvelope& e, const WKSEnvelope& want, double tol, const char* what)
{
    EXPECT_NEAR(e.minx, want.minx, tol) << what;
    EXPECT_NEAR(e.miny, want.miny, tol) << what;
    EXPECT_NEAR(e.maxx, want.maxx, tol) << what;
    EXPECT_NEAR(e.maxy, want.maxy, tol) << what;
}

// Returns a copy of the font, so call it again after each change of style. The element must have a
// text symbol, since the result of the query is used unchecked.
TextFont fontOf(IMapElement* e) { return kv::com::query<ITextSymbol>(e->symbol().get())->font(); }

}  // namespace

TEST_F(PageDrawing, EachToolDrawsOnTheSheetInPageMillimetresSelectedAsOneUndoStep)
{
    // One pixel of the page in millimetres: where the mouse falls is within it.
    const double px = layout->DeviceToPageDistance(1.5);
    struct Case {
        int tool;
        std::function<void()> draw;
        WKSEnvelope bounds;  // of what was drawn, page millimetres (zero: a point or a text)
        bool selectAfter;    // Select Graphics is current again
        std::function<void(IMapElement*)> check;
    };
    // Page y grows upwards while the bounds are sorted: the rectangle dragged from (40, 250) down
    // to (100, 200) is expected as 40, 200, 100, 250. The cases run on one page, and what they
    // draw stays there.
    const std::vector<Case> cases = {
        {ID_DRAW_RECTANGLE, [&] { drag(at(40, 250), at(100, 200)); }, {40, 200, 100, 250}, true,
         [](IMapElement* e) { EXPECT_EQ(kv::com::query<IRectangleElement>(e)->shape(), kShapeRectangle); }},
        {ID_DRAW_ELLIPSE, [&] { drag(at(110, 250), at(170, 220)); }, {110, 220, 170, 250}, true,
         [](IMapElement* e) { EXPECT_EQ(kv::com::query<IRectangleElement>(e)->shape(), kShapeEllipse); }},
        {ID_DRAW_POLYLINE, [&] { clickPath({at(30, 150), at(60, 170), at(90, 150)}); }, {30, 150, 90, 170}, true,
         [](IMapElement* e) {
             EXPECT_EQ(kv::com::query<IGeometryElement>(e)->shape()->geometryType(), kv::engine::GeometryType::LineString);
         }},
        {ID_DRAW_POLYGON, [&] { clickPath({at(120, 150), at(170, 150), at(145, 180)}); }, {120, 150, 170, 180}, true,
         [](IMapElement* e) {
             EXPECT_EQ(kv::com::query<IGeometryElement>(e)->shape()->geometryType(), kv::engine::GeometryType::Polygon);
         }},
        {ID_DRAW_FREEHAND, [&] { drag(at(30, 120), at(80, 100)); }, {30, 100, 80, 120}, false,
         [](IMapElement* e) {
             // Freehand gives the same geometry type as the polyline. The simulated drag runs
             // straight through (55, 110), so its two ends alone fix the bounds.
             EXPECT_EQ(kv::com::query<IGeometryElement>(e)->shape()->geometryType(), kv::engine::GeometryType::LineString);
         }},
        {ID_DRAW_MARKER, [&] { QTest::mouseClick(layout, Qt::LeftButton, {}, at(150, 110)); }, {}, true,
         [&](IMapElement* e) {
             // A marker stands at one point, so its position is compared instead of its bounds.
             const WKSPoint p = kv::com::query<IMarkerElement>(e)->position();
             EXPECT_NEAR(p.x, 150, px);
             EXPECT_NEAR(p.y, 110, px);
         }},
        {ID_DRAW_TEXT, [&] { typeText(at(60, 80), QStringLiteral("Survey of 2026")); }, {}, false,
         [&](IMapElement* e) {
             auto text = kv::com::query<ITextElement>(e);
             ASSERT_TRUE(text);
             EXPECT_EQ(text->text(), "Survey of 2026");
             EXPECT_NEAR(text->anchor().x, 60, px);
             EXPECT_NEAR(text->anchor().y, 80, px);
         }},
        {ID_DRAW_RECTANGLE_TEXT, [&] { typeText(at(150, 80), QStringLiteral("Boxed")); }, {}, true,
         [](IMapElement* e) { EXPECT_EQ(kv::com::query<ITextBackground>(e)->backgroundKind(), kTextRectangle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Counted afresh in each round, because the graphics of the earlier cases are still on the
        // page.
        const int32_t count = layer->count();
        choose(c.tool);
        EXPECT_EQ(mapViewSettings().currentToolId, c.tool);
        EXPECT_TRUE(layout->layoutTarget()->currentTool()) << "the tool works on the page";
        c.draw();
        // Must stop the test here: without a new element, last() would hand an older graphic to
        // the checks below.
        ASSERT_EQ(layer->count(), count + 1);
        ComPtr<IMapElement> drawn = last();
        c.check(drawn.get());
        if (c.bounds.maxx > 0) expectNear(drawn->bounds(), c.bounds, px, "drawn where the mouse went, in millimetres");
        // The flag marks the coordinates as page units. A graphic drawn on the map lacks it, as
        // the last test of this fixture checks.
        EXPECT_NE(drawn->flags() & kElementInPageUnits, 0u);
        ASSERT_EQ(selection->selectedCount(), 1);
        EXPECT_EQ(selection->selected(0).get(), drawn.get()) << "the new graphic is selected";
        // Freehand and Text stay chosen after a graphic is drawn; the other tools in the table
        // give way to Select Graphics.
        EXPECT_EQ(mapViewSettings().currentToolId, c.selectAfter ? ID_DRAW_SELECT_GRAPHICS : c.tool);
        // Select Graphics puts no tool object on the page, so the current tool is null exactly in
        // the cases that fall back to it.
        EXPECT_EQ(layout->layoutTarget()->currentTool() == nullptr, c.selectAfter);
        // One step: undo takes it away, redo brings the same graphic back.
        ASSERT_TRUE(run(ID_EDIT_UNDO));
        EXPECT_EQ(layer->count(), count);
        ASSERT_TRUE(run(ID_EDIT_REDO));
        ASSERT_EQ(layer->count(), count + 1);
        // Compares pointers: redo puts back the very object that undo took out, not a copy. The
        // drawn pointer keeps it alive in between.
        EXPECT_EQ(last().get(), drawn.get());
    }
    // The drawn graphics are on the sheet as it is painted: the rectangle's
    // pale green fill inside its outline.
    const QImage page = paintPage();
    const CGraphicTool& styles = program.frame->graphicStyles();
    // (70, 225) is the middle of the rectangle from the first case, well away from its outline.
    // The colour keeps red in the low byte, then green, then blue: 0x00CCEEDD gives red 221, green
    // 238, blue 204. Blue is not masked, so the top byte has to be zero.
    EXPECT_EQ(page.pixelColor(at(70, 225)), QColor(styles.fillColor & 0xFF, (styles.fillColor >> 8) & 0xFF, styles.fillColor >> 16));
}

TEST_F(PageDrawing, GesturesThatDrawNothingLeaveThePageAndItsUndoAlone)
{
    // The position is compared after every gesture, so a step that was recorded shows up even when
    // the number of elements is unchanged.
    const int steps = layout->undoRecord().position();
    struct Case {
        const char* what;
        int tool;
        std::function<void()> gesture;
    } cases[] = {
        {"a click with the rectangle", ID_DRAW_RECTANGLE, [&] { QTest::mouseClick(layout, Qt::LeftButton, {}, at(50, 50)); }},
        {"a polygon dropped with Escape", ID_DRAW_POLYGON,
         [&] {
             // Three corners would be enough for a polygon, so Escape has to drop them all. The
             // double click afterwards shows that the sketch is not taken up again: by itself it
             // must add nothing.
             for (QPoint p : {at(40, 40), at(80, 40), at(60, 70)}) QTest::mouseClick(layout, Qt::LeftButton, {}, p);
             QTest::keyClick(layout, Qt::Key_Escape);
             QTest::mouseDClick(layout, Qt::LeftButton, {}, at(40, 60));
         }},
        {"a text dropped with Escape", ID_DRAW_TEXT,
         [&] {
             QTest::mouseClick(layout, Qt::LeftButton, {}, at(50, 50));
             QLineEdit* editor = openEditor(layout);
             ASSERT_TRUE(editor);
             QTest::keyClicks(editor, QStringLiteral("gone"));
             // Escape goes to the editor, which has the typed text, and not to the page view as in
             // the polygon case.
             QTest::keyClick(editor, Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.tool);
        c.gesture();
        EXPECT_EQ(layer->count(), before);
        EXPECT_EQ(layout->undoRecord().position(), steps);
        EXPECT_TRUE(layout->layoutTarget()->overlay().empty()) << "no sketch is left over the page";
    }
}

TEST_F(PageDrawing, TextsGrowWithTheSheetAndTheRectangleSketchShowsWhileDragging)
{
    // The sheet of the default page is A4: texts take the default size.
    choose(ID_DRAW_TEXT);
    typeText(at(50, 50), QStringLiteral("A4"));
    EXPECT_EQ(fontOf(last().get()).size, program.frame->graphicStyles().fontSize);

    // An A2 sheet is twice as large: its texts are twice the size.
    run(ID_DRAW_SELECT_GRAPHICS);
    layout->ResetLayout();
    layout->OnInitialUpdate();
    layout->setOwnPageSize(420, 594);
    paintPage();
    // The layer from SetUp was fetched before the reset. last() reads this member, so it must
    // refer to the layer of the new page before anything is typed.
    layer = layout->graphicsLayer();
    choose(ID_DRAW_TEXT);
    typeText(at(50, 50), QStringLiteral("A2"));
    // 420 by 594 is twice 210 by 297, hence the factor of two: a default size of 12 would come out
    // as 24.
    EXPECT_EQ(fontOf(last().get()).size, 2 * program.frame->graphicStyles().fontSize);

    // While a rectangle is dragged its outline shows over the page, in page millimetres.
    choose(ID_DRAW_RECTANGLE);
    // These points need the larger sheet: both heights, 400 and 300, lie above the top of an A4
    // page, which is 297 high.
    QTest::mousePress(layout, Qt::LeftButton, {}, at(100, 400));
    QTest::mouseMove(layout, at(200, 300));
    // Read before the button is released, as the release empties the overlay. Point 0 is the
    // corner where the drag began and point 2 the one opposite; the outline has four points, with
    // no repeated closing point.
    const auto& sketch = layout->layoutTarget()->overlay();
    ASSERT_EQ(sketch.size(), 1u);
    const double px = layout->DeviceToPageDistance(1.5);
    ASSERT_EQ(sketch[0].points.size(), 4u);
    EXPECT_NEAR(sketch[0].points[0].x, 100, px);
    EXPECT_NEAR(sketch[0].points[0].y, 400, px);
    EXPECT_NEAR(sketch[0].points[2].x, 200, px);
    EXPECT_NEAR(sketch[0].points[2].y, 300, px);
    QTest::mouseRelease(layout, Qt::LeftButton, {}, at(200, 300));
    EXPECT_TRUE(layout->layoutTarget()->overlay().empty());
}

TEST_F(PageDrawing, EditVerticesMovesAVertexOfTheSelectedPolygonAsOneUndoStepAndRotateIsThePages)
{
    EXPECT_FALSE(enabled(ID_DRAW_EDIT_VERTICES)) << "nothing selected";
    choose(ID_DRAW_POLYGON);
    clickPath({at(40, 40), at(100, 40), at(70, 90)});
    ASSERT_EQ(layer->count(), before + 1);
    ComPtr<IMapElement> polygon = last();
    // The new polygon is selected at this moment, so it is not an empty selection that disables
    // Rotate.
    EXPECT_FALSE(enabled(ID_DRAW_ROTATE)) << "the page turns its graphics with Rotate Right and Left";
    choose(ID_DRAW_EDIT_VERTICES);
    EXPECT_FALSE(layout->layoutTarget()->overlay().empty()) << "the vertices show";
    // The drag has to start on a vertex, here the top one at (70, 90), to move that vertex.
    drag(at(70, 90), at(70, 120));
    kv::engine::GeometryBuffer b;
    ASSERT_TRUE(kv::engine::geometryToBuffer(kv::com::query<IGeometryElement>(polygon.get())->shape().get(), b));
    const double px = layout->DeviceToPageDistance(1.5);
    bool moved = false;
    // The buffer holds x and y in turn, so vertex i has its y at 2 * i + 1; vertex 2 has it at
    // index 5. All vertices are searched, so the test does not depend on where the ring starts.
    for (size_t i = 0; i < b.vertexCount(); ++i) moved = moved || (std::abs(b.xy[2 * i + 1] - 120) < px);
    EXPECT_TRUE(moved) << "the top vertex went up by 30 millimetres";
    EXPECT_NEAR(polygon->bounds().maxy, 120, px);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_NEAR(polygon->bounds().maxy, 90, px) << "one undo puts the vertex back";
    EXPECT_EQ(layer->count(), before + 1) << "the polygon itself stays";
}

TEST_F(PageDrawing, TheFontAndColourControlsWorkOnThePagesSelectionAndOnNewGraphics)
{
    for (int id : {ID_DRAW_FONT, ID_DRAW_FONT_SIZE, ID_DRAW_BOLD, ID_DRAW_FILL_COLOR, ID_DRAW_LINE_COLOR, ID_DRAW_FONT_COLOR})
        EXPECT_TRUE(enabled(id)) << id;
    CGraphicTool& styles = program.frame->graphicStyles();

    // Nothing selected: Bold and a fill colour become the styles of new graphics.
    selection->clearSelection();
    choose(ID_DRAW_BOLD);
    EXPECT_TRUE(styles.bold);
    kv::framework::ColorButton* fill = colorButton(ID_DRAW_FILL_COLOR);
    ASSERT_TRUE(fill);
    // The swatches are named by their index in the palette: the click on palette27 must give entry
    // 27 of ColorPaletteEntries.
    auto* cell = fill->colorMenu()->findChild<QToolButton*>(QStringLiteral("palette27"));
    ASSERT_TRUE(cell);
    cell->click();
    EXPECT_EQ(styles.fillColor, ColorPaletteEntries()[27]);
    EXPECT_EQ(layout->undoRecord().position(), 0) << "no step for the styles";
    choose(ID_DRAW_TEXT);
    typeText(at(60, 60), QStringLiteral("Legend"));
    ComPtr<IMapElement> text = last();
    EXPECT_GE(fontOf(text.get()).weight, 700);
    choose(ID_DRAW_RECTANGLE);
    drag(at(100, 100), at(150, 60));
    ComPtr<IMapElement> rect = last();
    EXPECT_EQ(rect->symbol()->color(), ColorPaletteEntries()[27]);

    // The rectangle selected: Fill Color colours it, one step; the defaults stay.
    const int steps = layout->undoRecord().position();
    auto* other = fill->colorMenu()->findChild<QToolButton*>(QStringLiteral("palette21"));
    ASSERT_TRUE(other);
    // The rectangle is still selected from being drawn, so the colour goes to it and not to the
    // default style.
    other->click();
    EXPECT_EQ(rect->symbol()->color(), ColorPaletteEntries()[21]);
    EXPECT_EQ(styles.fillColor, ColorPaletteEntries()[27]);
    EXPECT_EQ(layout->undoRecord().position(), steps + 1);

    // The text selected: the controls show its style; a size typed and Bold
    // off change it, each one step that undo takes back.
    selection->clearSelection();
    selection->select(text.get());
    // Lets the toolbar controls catch up with the new selection before their state is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(program.checked(ID_DRAW_BOLD)) << "the selection's style shows";
    QComboBox* size = program.frame->findChild<QComboBox*>(QStringLiteral("drawFontSizeBox"));
    ASSERT_TRUE(size);
    size->setEditText(QStringLiteral("20"));
    // Changing the edit text is not enough; Return in the box's line edit applies the size to the
    // selection.
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(fontOf(text.get()).size, 20);
    choose(ID_DRAW_BOLD);
    EXPECT_LT(fontOf(text.get()).weight, 700);
    EXPECT_TRUE(styles.bold) << "the default style keeps Bold";
    // The three undos run backwards through Bold, the size and the rectangle's fill. The last one
    // works although the text, not the rectangle, was selected since.
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_GE(fontOf(text.get()).weight, 700);
    EXPECT_EQ(fontOf(text.get()).size, 20);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(fontOf(text.get()).size, styles.fontSize);
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(rect->symbol()->color(), ColorPaletteEntries()[27]);
}

TEST_F(PageDrawing, BackOnTheMapTheChosenToolDrawsOnTheMapAndThePageKeepsItsGraphics)
{
    choose(ID_DRAW_TEXT);
    ASSERT_TRUE(layout->layoutTarget()->currentTool());
    program.frame->OnMapView();
    EXPECT_FALSE(layout->layoutTarget()->currentTool()) << "the page lets the tool go";
    EXPECT_EQ(mapViewSettings().currentToolId, ID_DRAW_TEXT);
    auto ctrl = program.view->mapControl();
    EXPECT_TRUE(ctrl->currentTool()) << "the text tool works on the map";

    auto mapGraphics = MapGraphicsLayer(program.view->GetActiveMap().get());
    ASSERT_TRUE(mapGraphics);
    const int32_t onMap = mapGraphics->count();
    choose(ID_DRAW_RECTANGLE);
    QWidget* map = ctrl->widget();
    // Pixels of the map widget, used directly, because at() converts points of the page. The size
    // of the result does not matter here.
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(map, QPoint(150, 130));
    QTest::mouseMove(map, QPoint(200, 160));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(200, 160));
    ASSERT_EQ(mapGraphics->count(), onMap + 1);
    // The count from before the drawing is also the index of the element that was appended.
    EXPECT_EQ(mapGraphics->element(onMap)->flags() & kElementInPageUnits, 0u) << "in map units";
    EXPECT_EQ(layer->count(), before) << "the page is left as it was";

    // Back on the page Select Graphics is current; the tools draw there again.
    program.frame->OnLayoutView();
    EXPECT_EQ(mapViewSettings().currentToolId, ID_DRAW_SELECT_GRAPHICS);
    choose(ID_DRAW_MARKER);
    QTest::mouseClick(layout, Qt::LeftButton, {}, at(100, 100));
    EXPECT_EQ(layer->count(), before + 1);
    // The marker went to the page: the map still has just the one rectangle drawn above.
    EXPECT_EQ(mapGraphics->count(), onMap + 1);
}
