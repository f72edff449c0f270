// The Draw toolbar's tools as a user works them: chosen from the toolbar,
// drawn with the mouse on the map, each drawn element one step of the map's
// undo record (Edit > Undo, here with the undo record the program links),
// Select Graphics current again after a shape, kept in the saved document.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/CKvDToolBar.h"
#include "common/controls/ColorButtons.h"
#include "common/graphics/GraphicElements.h"
#include "document/tools/CGraphicTool.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/elements/ITextBackground.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Runs the program's main window and works its Draw tools with synthesized mouse and key events,
// then reads the results back from the map's graphics layer, the undo commands and the toolbar
// controls. SetUp starts a program for the test, zooms the map to a known extent and notes how
// many elements the layer already holds, so expected counts and indexes are written relative to
// that number. A test chooses a tool by command id, makes a gesture at map coordinates converted
// to device points, and looks at the last element of the layer. Tests that save and reopen fetch
// the view and layer again, because the members still refer to the ones found in SetUp.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the bodies may use
        // program.view and graphics without checking them.
        ASSERT_TRUE(program.start());
        // The tests give their positions in map units inside this extent, so each gesture falls on
        // the visible map. A point outside the view would have no place on the widget to click.
        program.view->ZoomToExtent({0, 0, 1000, 700}, false);
        graphics = MapGraphicsLayer(program.view->GetActiveMap().get());
        ASSERT_TRUE(graphics);
        // Drawn elements are appended after those already there, so the first one drawn in a test
        // has index before, the second before + 1.
        before = graphics->count();
    }

    QWidget* map() const { return program.view->mapControl()->widget(); }
    // Rounding to whole device points moves a position by up to half a pixel, which is why
    // elements drawn with the mouse are compared with a tolerance of a few map units.
    QPoint at(double x, double y) const { return program.view->displayTransformation()->mapToDevice(x, y).toPoint(); }
    bool enabled(int id) { return program.enabled(id); }
    bool checked(int id) { return program.checked(id); }
    // The assertions return from this helper alone; the calling test records the failure but
    // carries on with its next statement.
    void choose(int id)
    {
        ASSERT_TRUE(enabled(id)) << id;
        ASSERT_TRUE(program.frame->router()->execute(id)) << id;
    }
    void drag(QPoint a, QPoint b)
    {
        QTest::mousePress(map(), Qt::LeftButton, {}, a);
        // The stop at the midpoint gives tools that follow the pointer a move between press and
        // release: a drag from (700, 100) to (900, 300) passes through about (800, 200).
        QTest::mouseMove(map(), (a + b) / 2);
        QTest::mouseMove(map(), b);
        QTest::mouseRelease(map(), Qt::LeftButton, {}, b);
    }
    // Clicks the points and double-clicks the last, as a user's hand does it:
    // the double click's first press is a click of its own. (A pointer that
    // an earlier test left at the last point would not move there again, so
    // the path must not depend on the move.)
    void clickPath(const std::vector<QPoint>& points)
    {
        // Writing i + 1 < size avoids wrapping below zero in the unsigned index. With a single
        // point the loop does nothing and the lines below do all the clicking; the list must hold
        // at least one point, because back() is read from it.
        for (size_t i = 0; i + 1 < points.size(); ++i) QTest::mouseClick(map(), Qt::LeftButton, {}, points[i]);
        QTest::mouseMove(map(), points.back());
        QTest::mouseClick(map(), Qt::LeftButton, {}, points.back());
        QTest::mouseDClick(map(), Qt::LeftButton, {}, points.back());
    }
    // Clicks with the Text tool and types into the editor it opens.
    void typeText(QPoint p, const QString& text, int finishKey)
    {
        QTest::mouseClick(map(), Qt::LeftButton, {}, p);
        QLineEdit* editor = nullptr;
        // findChildren returns hidden editors as well, so visibility picks out the one that the
        // click has just opened.
        for (auto* e : map()->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
            if (e->isVisible()) editor = e;
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key(finishKey));
        // Delivers events still queued from closing the editor before the caller looks at the
        // layer or chooses another command.
        QCoreApplication::processEvents();
    }
    // Needs at least one element in the layer, since an empty one would give index -1. Callers
    // therefore assert the count first or have just drawn something.
    ComPtr<IMapElement> last() { return graphics->element(graphics->count() - 1); }
    kv::framework::ColorButton* colorButton(int id) const
    {
        // The buttons are found by object name, the prefix followed by the command id in decimal.
        // The result is null when no such child exists, so callers assert it before use.
        return program.frame->findChild<kv::framework::ColorButton*>(QStringLiteral("drawColor%1").arg(id));
    }

    kv::test::ShownProgram program;
    ComPtr<IGraphicsLayer> graphics;
    int32_t before = 0;
};

}  // namespace

TEST_F(Drawing, EachToolDrawsItsElementAndEachElementIsOneUndoStep)
{
    struct Case {
        int tool;
        std::function<void()> draw;
        std::function<void(IMapElement*)> check;
    };
    // The gestures are stored as lambdas and run later in the loop, so their at() calls convert
    // coordinates when the gesture is made. The order of the rows matters: the undo checks after
    // the loop count on the rectangle being first, and the marker next to last.
    const std::vector<Case> cases = {
        {ID_DRAW_RECTANGLE, [&] { drag(at(100, 100), at(300, 250)); },
         [](IMapElement* e) {
             // An assertion in a check lambda leaves just that lambda, enough to keep the
             // following lines from using a null interface; the loop goes on with the next tool.
             ASSERT_TRUE(kv::com::query<IRectangleElement>(e));
             // Rectangles and ellipses share this interface, so the shape value is what tells them
             // apart.
             EXPECT_EQ(kv::com::query<IRectangleElement>(e)->shape(), kShapeRectangle);
             const WKSEnvelope b = e->bounds();
             EXPECT_NEAR(b.minx, 100, 3);
             EXPECT_NEAR(b.maxx, 300, 3);
             EXPECT_NEAR(b.miny, 100, 3);
             EXPECT_NEAR(b.maxy, 250, 3);
             EXPECT_TRUE(kv::com::query<IFillSymbol>(e->symbol().get()));
         }},
        {ID_DRAW_ELLIPSE, [&] { drag(at(400, 100), at(600, 200)); },
         [](IMapElement* e) { EXPECT_EQ(kv::com::query<IRectangleElement>(e)->shape(), kShapeEllipse); }},
        {ID_DRAW_POLYLINE, [&] { clickPath({at(100, 400), at(200, 450), at(300, 400)}); },
         [](IMapElement* e) {
             auto shape = kv::com::query<IGeometryElement>(e)->shape();
             EXPECT_EQ(shape->geometryType(), kv::engine::GeometryType::LineString);
             EXPECT_TRUE(kv::com::query<ILineSymbol>(e->symbol().get()));
         }},
        {ID_DRAW_POLYGON, [&] { clickPath({at(500, 400), at(600, 400), at(550, 500)}); },
         [](IMapElement* e) {
             EXPECT_EQ(kv::com::query<IGeometryElement>(e)->shape()->geometryType(), kv::engine::GeometryType::Polygon);
             EXPECT_TRUE(kv::com::query<IFillSymbol>(e->symbol().get()));
         }},
        {ID_DRAW_FREEHAND, [&] { drag(at(700, 100), at(900, 300)); },
         [](IMapElement* e) { EXPECT_EQ(kv::com::query<IGeometryElement>(e)->shape()->geometryType(), kv::engine::GeometryType::LineString); }},
        {ID_DRAW_MARKER, [&] { QTest::mouseClick(map(), Qt::LeftButton, {}, at(800, 500)); },
         [](IMapElement* e) {
             const WKSPoint p = kv::com::query<IMarkerElement>(e)->position();
             EXPECT_NEAR(p.x, 800, 3);
             EXPECT_NEAR(p.y, 500, 3);
         }},
        {ID_DRAW_TEXT, [&] { typeText(at(500, 600), QStringLiteral("River crossing"), Qt::Key_Return); },
         [](IMapElement* e) {
             auto text = kv::com::query<ITextElement>(e);
             ASSERT_TRUE(text);
             EXPECT_EQ(text->text(), "River crossing");
             EXPECT_NEAR(text->anchor().x, 500, 3);
             EXPECT_NEAR(text->anchor().y, 600, 3);
         }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].tool);
        choose(cases[i].tool);
        EXPECT_TRUE(checked(cases[i].tool));
        cases[i].draw();
        // With i = 0 the count must be before + 1, and with the text at i = 6 it must be before +
        // 7. More than one element from a single gesture fails here too, and the fatal check comes
        // before last() is used.
        ASSERT_EQ(graphics->count(), before + int32_t(i) + 1);
        cases[i].check(last().get());
        // After one shape Select Graphics is current again; the Text tool
        // stays for the next text.
        const bool oneShape = cases[i].tool != ID_DRAW_TEXT;
        EXPECT_EQ(checked(cases[i].tool), !oneShape);
        EXPECT_EQ(checked(ID_DRAW_SELECT_GRAPHICS), oneShape);
    }
    const int32_t drawn = int32_t(cases.size());
    // One undo takes exactly the last element away; undoing all clears them.
    ComPtr<IMapElement> marker = graphics->element(before + drawn - 2);
    program.frame->router()->execute(ID_EDIT_UNDO);
    ASSERT_EQ(graphics->count(), before + drawn - 1);
    EXPECT_EQ(last(), marker);
    // Starts at 1 because one undo has already run; six more empty the record.
    for (int32_t i = 1; i < drawn; ++i) program.frame->router()->execute(ID_EDIT_UNDO);
    EXPECT_EQ(graphics->count(), before);
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    // Redo puts them back one at a time.
    program.frame->router()->execute(ID_EDIT_REDO);
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_TRUE(kv::com::query<IRectangleElement>(last().get()));
}

// All the cases run in one program against the same starting count. That works because none may
// leave anything behind: an element or step left by one case would make the later ones fail as
// well.
TEST_F(Drawing, GesturesThatDrawNothingAddNoElementAndNoStep)
{
    struct Case {
        const char* what;
        int tool;
        std::function<void()> gesture;
    };
    const std::vector<Case> cases = {
        {"a click without a drag", ID_DRAW_RECTANGLE, [&] { QTest::mouseClick(map(), Qt::LeftButton, {}, at(200, 200)); }},
        {"a one-vertex line", ID_DRAW_POLYLINE, [&] { clickPath({at(200, 200)}); }},
        {"a two-vertex polygon", ID_DRAW_POLYGON, [&] { clickPath({at(200, 200), at(300, 300)}); }},
        {"a polygon dropped with Escape", ID_DRAW_POLYGON,
         [&] {
             // Three corners would be enough for a polygon, so it is Escape that must discard
             // them. The double click afterwards would finish the old path if any of it had
             // survived; by itself it gives a single vertex and draws nothing.
             for (QPoint p : {at(200, 200), at(300, 200), at(300, 300)}) QTest::mouseClick(map(), Qt::LeftButton, {}, p);
             QTest::keyClick(map(), Qt::Key_Escape);
             QTest::mouseDClick(map(), Qt::LeftButton, {}, at(200, 300));
         }},
        {"a text dropped with Escape", ID_DRAW_TEXT, [&] { typeText(at(200, 200), QStringLiteral("gone"), Qt::Key_Escape); }},
        {"an empty text", ID_DRAW_TEXT, [&] { typeText(at(200, 200), QStringLiteral("   "), Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.tool);
        c.gesture();
        EXPECT_EQ(graphics->count(), before);
        EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    }
}

TEST_F(Drawing, DrawnGraphicsAreKeptInTheSavedDocument)
{
    CGraphicTool& styles = program.frame->graphicStyles();
    // Nothing is selected yet, so this sets the style for new graphics. It has to come before the
    // rectangle is drawn for the colour to reach its symbol and then the file.
    styles.SetFillColor(0x00FF00);
    choose(ID_DRAW_RECTANGLE);
    drag(at(100, 100), at(300, 250));
    choose(ID_DRAW_TEXT);
    typeText(at(500, 600), QStringLiteral("Ferry 3.5 km"), Qt::Key_Return);
    ASSERT_EQ(graphics->count(), before + 2);
    ASSERT_TRUE(program.doc->IsModified());

    const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("drawn.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // A new document replaces the drawn one first, so what is checked below has to come from the
    // file and not from elements still in memory.
    ASSERT_TRUE(program.app->OnFileNew());
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    // The view is asked for again after opening, and the layer is taken from its active map;
    // graphics still holds the layer of the document that was closed.
    CKestrava3View* view = program.frame->mapViewWnd();
    ASSERT_TRUE(view);
    auto reopened = MapGraphicsLayer(view->GetActiveMap().get());
    ASSERT_TRUE(reopened);
    // Drawing order must survive the round trip: the rectangle is expected at before and the text
    // at before + 1.
    ASSERT_EQ(reopened->count(), before + 2);
    auto rect = reopened->element(before);
    ASSERT_TRUE(kv::com::query<IRectangleElement>(rect.get()));
    EXPECT_NEAR(rect->bounds().minx, 100, 3);
    EXPECT_NEAR(rect->bounds().maxy, 250, 3);
    EXPECT_EQ(rect->symbol()->color(), 0x00FF00u);
    auto text = reopened->element(before + 1).query<ITextElement>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Ferry 3.5 km");
    // The toolbar read back with the document still opens the menu of tools.
    CKvDToolBar* bar = program.frame->toolBar(IDR_DRAW_TOOLBAR);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(program.frame->router()->action(ID_DRAW_RECTANGLE)));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->menu());
}

TEST_F(Drawing, TheRectangleAndTextButtonsOpenMenusOfToolsAndShowTheToolChosen)
{
    CKvDToolBar* bar = program.frame->toolBar(IDR_DRAW_TOOLBAR);
    ASSERT_TRUE(bar);
    auto* rectangle = qobject_cast<QToolButton*>(bar->widgetForAction(program.frame->router()->action(ID_DRAW_RECTANGLE)));
    auto* text = qobject_cast<QToolButton*>(bar->widgetForAction(program.frame->router()->action(ID_DRAW_TEXT)));
    ASSERT_TRUE(rectangle && text);
    ASSERT_TRUE(rectangle->menu() && text->menu());
    // Collects command ids in menu order and skips separators, so the comparisons below check the
    // order of the entries as well as their presence.
    auto ids = [](QMenu* m) {
        std::vector<int> out;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) out.push_back(kv::framework::CommandRouter::commandId(a));
        return out;
    };
    EXPECT_EQ(ids(rectangle->menu()), (std::vector<int>{ID_DRAW_RECTANGLE, ID_DRAW_ELLIPSE, ID_DRAW_POLYLINE, ID_DRAW_POLYGON,
                                                         ID_DRAW_FREEHAND, ID_DRAW_MARKER, ID_DRAW_PICTURE, ID_DRAW_DEFAULT_STYLE}));
    EXPECT_EQ(ids(text->menu()), (std::vector<int>{ID_DRAW_TEXT, ID_DRAW_RECTANGLE_TEXT, ID_DRAW_ELLIPSE_TEXT, ID_DRAW_CALLOUT}));

    // Choosing Polygon from the menu makes it the tool and puts it on the button.
    program.frame->router()->action(ID_DRAW_POLYGON)->trigger();
    // The menu is never opened here. Its triggered signal is raised directly with the chosen
    // action, and the button must answer by taking that action as its default.
    rectangle->menu()->triggered(program.frame->router()->action(ID_DRAW_POLYGON));
    EXPECT_TRUE(checked(ID_DRAW_POLYGON));
    EXPECT_FALSE(checked(ID_DRAW_RECTANGLE));
    EXPECT_EQ(rectangle->defaultAction(), program.frame->router()->action(ID_DRAW_POLYGON));
    clickPath({at(500, 400), at(600, 400), at(550, 500)});
    EXPECT_EQ(graphics->count(), before + 1);
}

TEST_F(Drawing, APictureFromItsFileLandsOnTheMapSelectedAndUndoTakesItAway)
{
    kv::framework::ScopedResponders responders;
    // The 2 to 1 shape is what the width to height ratio is checked against further down.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QDir scratch(QString::fromStdString(kv::test::scratchDir()));
    const QString png = scratch.filePath("mapLogo.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    // The name ends in .png but the content is plain text, so the refusal has to come from reading
    // the file, not from its extension.
    const QString bad = scratch.filePath("mapNotes.png");
    {
        // The inner block closes the file, and so writes out its buffer, before the program tries
        // to read it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are notes, not a picture");
    }
    QString answer = bad;
    // Stands in for the file dialog. It captures answer by reference, so assigning another path
    // later changes what the next dialog returns. Both responders refer to locals of this test and
    // must not be called after it ends.
    kv::framework::UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest&) {
        kv::framework::FileDialogResult r;
        r.accepted = true;
        r.files << answer;
        return r;
    });
    std::vector<QString> messages;
    // Answers OK at once, so that no message box waits for a user, and keeps the texts so the test
    // can count them and look for the file name.
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text);
        return int(kv::framework::IDOK);
    });

    // Draw > Picture works on the map view as on the page.
    ASSERT_TRUE(enabled(ID_DRAW_PICTURE));
    choose(ID_DRAW_PICTURE);
    EXPECT_EQ(graphics->count(), before) << "a file that holds no picture is refused";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("mapNotes.png")));

    answer = png;
    choose(ID_DRAW_PICTURE);
    ASSERT_EQ(graphics->count(), before + 1);
    ComPtr<IMapElement> picture = last();
    ASSERT_TRUE(picture.query<IPictureElement>());
    // A quarter of the shown map wide, in the picture's own shape, centred.
    const WKSEnvelope shown = program.view->displayTransformation()->visibleBounds();
    const WKSEnvelope b = picture->bounds();
    // For a shown width of 1000 the picture is 250 wide and, at 2 to 1, 125 high. The tolerance
    // can be this small because no mouse position, and so no pixel rounding, is involved.
    EXPECT_NEAR(b.maxx - b.minx, (shown.maxx - shown.minx) / 4, 1e-6);
    EXPECT_NEAR((b.maxx - b.minx) / (b.maxy - b.miny), 2.0, 1e-9);
    EXPECT_NEAR((b.minx + b.maxx) / 2, (shown.minx + shown.maxx) / 2, 1e-6);
    EXPECT_NEAR((b.miny + b.maxy) / 2, (shown.miny + shown.maxy) / 2, 1e-6);
    auto selection = graphics.query<IElementSelection>();
    ASSERT_TRUE(selection);
    ASSERT_EQ(selection->selectedCount(), 1);
    EXPECT_EQ(selection->selected(0), picture);

    // The map draws it.
    const QImage drawn = program.view->RenderMapImage();
    ASSERT_FALSE(drawn.isNull());
    const QPoint centre = at((b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2);
    // The device position of the element's centre is used directly as a pixel position in the
    // rendered image, so the check relies on the view and the image sharing the same origin and
    // scale.
    EXPECT_EQ(drawn.pixelColor(centre), QColor(Qt::blue));

    program.frame->router()->execute(ID_EDIT_UNDO);
    EXPECT_EQ(graphics->count(), before);
}

TEST_F(Drawing, TextsStandOnTheirBackgroundAndCalloutsPointWhereTheDragBegan)
{
    struct Case {
        int tool;
        int32_t background;
    };
    // Both texts are placed at the same point, the second over the first. The click must therefore
    // start a new text even where one already stands.
    for (const Case& c : {Case{ID_DRAW_RECTANGLE_TEXT, kTextRectangle}, Case{ID_DRAW_ELLIPSE_TEXT, kTextEllipse}}) {
        SCOPED_TRACE(c.tool);
        choose(c.tool);
        EXPECT_TRUE(checked(c.tool));
        typeText(at(300, 300), QStringLiteral("Depot"), Qt::Key_Return);
        auto background = last().query<ITextBackground>();
        ASSERT_TRUE(background);
        EXPECT_EQ(background->backgroundKind(), c.background);
        EXPECT_TRUE(background->backgroundSymbol());
        EXPECT_NEAR(last().query<ITextElement>()->anchor().x, 300, 3);
    }

    // A callout: pressed at the point it points at, released where the text goes.
    choose(ID_DRAW_CALLOUT);
    // typeText can't be used here because it begins with a click. The press fixes the leader
    // point, the release fixes the text's anchor, and the editor is open once the button is up.
    QTest::mousePress(map(), Qt::LeftButton, {}, at(600, 200));
    QTest::mouseMove(map(), at(650, 300));
    QTest::mouseMove(map(), at(700, 400));
    QTest::mouseRelease(map(), Qt::LeftButton, {}, at(700, 400));
    QLineEdit* editor = nullptr;
    for (auto* e : map()->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Spring"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(graphics->count(), before + 3);
    auto callout = last().query<ITextBackground>();
    EXPECT_EQ(callout->backgroundKind(), kTextCallout);
    EXPECT_NEAR(callout->leaderPoint().x, 600, 3);
    EXPECT_NEAR(callout->leaderPoint().y, 200, 3);
    EXPECT_NEAR(last().query<ITextElement>()->anchor().x, 700, 3);
    EXPECT_NEAR(last().query<ITextElement>()->anchor().y, 400, 3);
    // Its box reaches the point, so that a click there selects it.
    EXPECT_LE(last()->bounds().miny, 200.5);

    // The backgrounds are kept in the saved document.
    const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("texts.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OnFileNew());
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    auto reopened = MapGraphicsLayer(program.frame->mapViewWnd()->GetActiveMap().get());
    ASSERT_EQ(reopened->count(), before + 3);
    auto back = reopened->element(before + 2).query<ITextBackground>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->backgroundKind(), kTextCallout);
    EXPECT_NEAR(back->leaderPoint().y, 200, 3);
    // No style was changed in this test, so the colour read from the file must equal the callout
    // default that the callout was drawn with.
    EXPECT_EQ(back->backgroundSymbol()->color(), program.frame->graphicStyles().calloutFillColor);
}

namespace {

// The face, size and flags of a text element's symbol.
TextFont fontOf(IMapElement* e) { return kv::com::query<ITextSymbol>(e->symbol().get())->font(); }

}  // namespace

TEST_F(Drawing, AFontChangeOnSelectedTextsIsOneUndoStepForAllOfThem)
{
    choose(ID_DRAW_TEXT);
    // The texts land at x = 200, 400 and 600. One choice of the tool is enough, because the Text
    // tool stays current after a text.
    for (int i = 0; i < 3; ++i) typeText(at(200 + 200 * i, 300), QStringLiteral("Town %1").arg(i), Qt::Key_Return);
    ASSERT_EQ(graphics->count(), before + 3);
    choose(ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(checked(ID_DRAW_BOLD));

    // Bold on: each selected text turns bold; one step takes all three back.
    choose(ID_DRAW_BOLD);
    EXPECT_TRUE(checked(ID_DRAW_BOLD));
    for (int i = 0; i < 3; ++i) EXPECT_GE(fontOf(graphics->element(before + i).get()).weight, 700) << i;
    // With texts selected, Bold changes those texts and leaves the style for new graphics alone.
    EXPECT_FALSE(program.frame->graphicStyles().bold);
    choose(ID_EDIT_UNDO);
    for (int i = 0; i < 3; ++i) EXPECT_LT(fontOf(graphics->element(before + i).get()).weight, 700) << i;
    // The count is unchanged, so the undo took back the weight and not one of the drawings.
    EXPECT_EQ(graphics->count(), before + 3);
    // The step before it is the last text's drawing.
    choose(ID_EDIT_REDO);
    for (int i = 0; i < 3; ++i) EXPECT_GE(fontOf(graphics->element(before + i).get()).weight, 700) << i;

    // A size typed into the size box, and a face chosen in the font box.
    QComboBox* size = program.frame->findChild<QComboBox*>(QStringLiteral("drawFontSizeBox"));
    QFontComboBox* face = program.frame->findChild<QFontComboBox*>(QStringLiteral("drawFontBox"));
    ASSERT_TRUE(size && face);
    EXPECT_TRUE(size->isEnabled());
    size->setEditText(QStringLiteral("20"));
    // Setting the edit text only fills the box; the Return key is what applies the size to the
    // selection.
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fontOf(graphics->element(before + i).get()).size, 20) << i;
    // Picks a face by name when the box lists it, otherwise the entry after the current one. The
    // remainder wraps at the end of the list: with 5 faces and index 4 current, (4 + 1) % 5 gives
    // 0.
    const int other = face->findText(QFont(QStringLiteral("DejaVu Serif")).family()) >= 0
                          ? face->findText(QFont(QStringLiteral("DejaVu Serif")).family())
                          : (face->currentIndex() + 1) % face->count();
    face->setCurrentIndex(other);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is raised
    // by hand to make the box act as if it had been clicked.
    Q_EMIT face->activated(other);
    const std::string chosen = face->currentFont().family().toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fontOf(graphics->element(before + i).get()).name, chosen) << i;
    EXPECT_EQ(fontOf(graphics->element(before).get()).size, 20);
    // The first undo takes back the face and the second the size. The bold step, which was redone
    // earlier, stays in place.
    choose(ID_EDIT_UNDO);
    choose(ID_EDIT_UNDO);
    EXPECT_EQ(fontOf(graphics->element(before + 1).get()).size, program.frame->graphicStyles().fontSize);
    EXPECT_NE(fontOf(graphics->element(before + 1).get()).name, chosen);
}

TEST_F(Drawing, WithNothingSelectedTheControlsSetTheStyleOfNewGraphics)
{
    // Bold with nothing selected: the button is checked and the next text is bold.
    choose(ID_DRAW_BOLD);
    EXPECT_TRUE(checked(ID_DRAW_BOLD));
    EXPECT_TRUE(program.frame->graphicStyles().bold);
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    // An empty size box applies 8 points and shows them.
    QComboBox* size = program.frame->findChild<QComboBox*>(QStringLiteral("drawFontSizeBox"));
    ASSERT_TRUE(size);
    size->setEditText(QString());
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(size->currentText(), QStringLiteral("8"));
    EXPECT_EQ(program.frame->graphicStyles().fontSize, 8);
    // A fill colour picked from the Fill Color button's palette.
    kv::framework::ColorButton* fill = colorButton(ID_DRAW_FILL_COLOR);
    ASSERT_TRUE(fill);
    auto* cell = fill->colorMenu()->findChild<QToolButton*>(QStringLiteral("palette27"));
    ASSERT_TRUE(cell);
    // The cell is clicked without opening the palette. The number in its object name is its index
    // in ColorPaletteEntries, which gives the expected colour.
    cell->click();
    EXPECT_EQ(program.frame->graphicStyles().fillColor, ColorPaletteEntries()[27]);

    choose(ID_DRAW_TEXT);
    typeText(at(500, 500), QStringLiteral("Bold"), Qt::Key_Return);
    EXPECT_GE(fontOf(last().get()).weight, 700);
    EXPECT_EQ(fontOf(last().get()).size, 8);
    choose(ID_DRAW_RECTANGLE);
    drag(at(100, 100), at(300, 250));
    EXPECT_EQ(last()->symbol()->color(), ColorPaletteEntries()[27]);
    // Each drawing is a step; the style changes were none.
    choose(ID_EDIT_UNDO);
    choose(ID_EDIT_UNDO);
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
}

TEST_F(Drawing, TheControlsShowTheSelectedGraphicsStyleAndColourIt)
{
    // A callout with red text on a blue box.
    CGraphicTool& styles = program.frame->graphicStyles();
    // Colours are in COLORREF order, with red in the lowest byte: 0x0000FF is red and 0xFF0000 is
    // blue. The callout's fill is a field of its own, apart from the general fill colour.
    styles.SetTextColor(0x0000FF);
    styles.calloutFillColor = 0xFF0000;
    choose(ID_DRAW_CALLOUT);
    // A plain click is enough for the Callout tool to open its editor; the drag that places a
    // leader is not required.
    QTest::mouseClick(map(), Qt::LeftButton, {}, at(300, 300));
    QLineEdit* editor = nullptr;
    for (auto* e : map()->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("Well"));
    QTest::keyClick(editor, Qt::Key_Return);
    ComPtr<IMapElement> callout = last();
    // The defaults are moved away from the callout's colours once it is drawn. Without this the
    // buttons could show the defaults and still appear to show the selection.
    styles.SetTextColor(0);
    styles.SetFillColor(0x00FF00);

    // Selecting it shows its colours; clearing the selection the defaults again.
    choose(ID_DRAW_SELECT_GRAPHICS);
    const QPoint onText = at(kv::com::query<ITextElement>(callout.get())->anchor().x, kv::com::query<ITextElement>(callout.get())->anchor().y);
    QTest::mouseClick(map(), Qt::LeftButton, {}, onText);
    QCoreApplication::processEvents();
    auto* font = colorButton(ID_DRAW_FONT_COLOR);
    auto* fill = colorButton(ID_DRAW_FILL_COLOR);
    ASSERT_TRUE(font && fill);
    EXPECT_EQ(ColorrefFromColor(font->color()), 0x0000FFu);
    EXPECT_EQ(ColorrefFromColor(fill->color()), 0xFF0000u);
    choose(ID_EDIT_UNSELECT_ALL_GRAPHICS);
    EXPECT_EQ(ColorrefFromColor(fill->color()), 0x00FF00u);

    // Fill Color on the selected callout colours its box, one undo step.
    QTest::mouseClick(map(), Qt::LeftButton, {}, onText);
    auto* cell = fill->colorMenu()->findChild<QToolButton*>(QStringLiteral("palette21"));
    ASSERT_TRUE(cell);
    cell->click();
    auto box = callout.query<ITextBackground>()->backgroundSymbol();
    EXPECT_EQ(box->color(), ColorPaletteEntries()[21]);
    EXPECT_EQ(styles.fillColor, 0x00FF00u);
    // No Color takes the box's fill away and shows as none.
    QAction* none = fill->colorMenu()->findChild<QAction*>(QStringLiteral("automatic"));
    ASSERT_TRUE(none);
    none->trigger();
    // Unselecting and selecting again makes the button take its colour from the element, so the
    // check doesn't just see what the menu choice left on the button. An invalid QColor stands for
    // no colour.
    choose(ID_EDIT_UNSELECT_ALL_GRAPHICS);
    QTest::mouseClick(map(), Qt::LeftButton, {}, onText);
    EXPECT_FALSE(fill->color().isValid());
    // Two undos for two changes, No Color and then the palette colour, lead back to the blue the
    // callout was drawn with. The drawing itself is an earlier step and stays, as the count shows.
    choose(ID_EDIT_UNDO);
    choose(ID_EDIT_UNDO);
    EXPECT_EQ(callout.query<ITextBackground>()->backgroundSymbol()->color(), 0xFF0000u);
    EXPECT_EQ(graphics->count(), before + 1);
}

TEST_F(Drawing, RotateTurnsTheSelectedShapesByTheAngleDraggedAsOneUndoStep)
{
    choose(ID_DRAW_RECTANGLE);
    drag(at(300, 300), at(500, 400));
    choose(ID_DRAW_MARKER);
    QTest::mouseClick(map(), Qt::LeftButton, {}, at(400, 500));
    choose(ID_DRAW_TEXT);
    typeText(at(700, 500), QStringLiteral("Label"), Qt::Key_Return);
    ComPtr<IMapElement> rect = graphics->element(before), marker = graphics->element(before + 1);
    ComPtr<IMapElement> text = last();

    // Nothing to turn: disabled. A text alone does not turn either.
    EXPECT_FALSE(enabled(ID_DRAW_ROTATE));
    auto selection = graphics.query<IElementSelection>();
    selection->select(text.get());
    EXPECT_FALSE(enabled(ID_DRAW_ROTATE));
    selection->clearSelection();

    // The rectangle and the marker, turned a quarter about the centre of
    // both (400, 350...400): dragged from right of the centre to above it.
    selection->select(rect.get());
    // select adds to the selection, so the rectangle stays selected beside the marker and both
    // turn together.
    selection->select(marker.get());
    choose(ID_DRAW_ROTATE);
    EXPECT_TRUE(checked(ID_DRAW_ROTATE));
    const WKSEnvelope b0 = rect->bounds();
    const WKSPoint m0 = kv::com::query<IMarkerElement>(marker.get())->position();
    WKSEnvelope all = b0;
    const WKSEnvelope mb = marker->bounds();
    // The centre is worked out from the combined bounds because the marker's own bounds may reach
    // past its position. The rectangle spans y 300 to 400 and the marker sits at 500, so the
    // centre is near (400, 400).
    all = {std::min(all.minx, mb.minx), std::min(all.miny, mb.miny), std::max(all.maxx, mb.maxx), std::max(all.maxy, mb.maxy)};
    const double cx = (all.minx + all.maxx) / 2, cy = (all.miny + all.maxy) / 2;
    QTest::mousePress(map(), Qt::LeftButton, {}, at(cx + 200, cy));
    // The pointer passes 45 degrees on its way from 0 to 90, and the turn follows the angle around
    // the centre, not the distance from it.
    QTest::mouseMove(map(), at(cx + 150, cy + 150));
    QTest::mouseMove(map(), at(cx, cy + 200));
    QTest::mouseRelease(map(), Qt::LeftButton, {}, at(cx, cy + 200));
    const WKSEnvelope b1 = rect->bounds();
    // After a quarter turn width and height change places: a box 200 by 100 becomes 100 by 200.
    // The tolerance covers the small error in the angle from whole-pixel pointer positions.
    EXPECT_NEAR(b1.maxx - b1.minx, b0.maxy - b0.miny, 4);
    EXPECT_NEAR(b1.maxy - b1.miny, b0.maxx - b0.minx, 4);
    const WKSPoint m1 = kv::com::query<IMarkerElement>(marker.get())->position();
    // Counter-clockwise: a point below the centre moves to its right.
    EXPECT_NEAR(m1.x - cx, -(m0.y - cy), 4);
    EXPECT_NEAR(m1.y - cy, m0.x - cx, 4);

    // One undo takes back both; the text's drawing stays.
    choose(ID_EDIT_UNDO);
    // Much tighter than the checks after the drag: undo must bring back the earlier coordinates
    // themselves, not a position turned back by hand.
    EXPECT_NEAR(rect->bounds().maxx, b0.maxx, 1e-6);
    EXPECT_NEAR(rect->bounds().miny, b0.miny, 1e-6);
    EXPECT_NEAR(kv::com::query<IMarkerElement>(marker.get())->position().x, m0.x, 1e-6);
    EXPECT_EQ(graphics->count(), before + 3);
    choose(ID_EDIT_REDO);
    EXPECT_NEAR(rect->bounds().maxx - rect->bounds().minx, b0.maxy - b0.miny, 4);
}

TEST_F(Drawing, EditVerticesDragsAVertexOfTheOneSelectedLineOrPolygon)
{
    choose(ID_DRAW_POLYGON);
    clickPath({at(200, 200), at(400, 200), at(300, 400)});
    ComPtr<IMapElement> polygon = last();
    choose(ID_DRAW_MARKER);
    QTest::mouseClick(map(), Qt::LeftButton, {}, at(700, 600));
    auto selection = graphics.query<IElementSelection>();
    // A marker has no vertices to edit; two graphics are one too many.
    selection->select(last().get());
    EXPECT_FALSE(enabled(ID_DRAW_EDIT_VERTICES));
    selection->select(polygon.get());
    EXPECT_FALSE(enabled(ID_DRAW_EDIT_VERTICES));
    selection->unselect(last().get());
    ASSERT_TRUE(enabled(ID_DRAW_EDIT_VERTICES));

    choose(ID_DRAW_EDIT_VERTICES);
    EXPECT_TRUE(checked(ID_DRAW_EDIT_VERTICES));
    // Returns a fresh list of coordinates, x and y alternating, read from the polygon's current
    // shape. Being a copy, the list kept in was is not touched by the later edit and can be
    // compared after the undo.
    auto vertices = [&] {
        kv::engine::GeometryBuffer b;
        kv::engine::geometryToBuffer(kv::com::query<IGeometryElement>(polygon.get())->shape().get(), b);
        return b.xy;
    };
    const std::vector<double> was = vertices();
    // The drag has to begin on an existing vertex, here the first one clicked.
    drag(at(200, 200), at(150, 100));
    const std::vector<double> after = vertices();
    ASSERT_EQ(after.size(), was.size());
    // The first vertex moved, and the ring's closing one with it.
    EXPECT_NEAR(after[0], 150, 3);
    EXPECT_NEAR(after[1], 100, 3);
    // The closing point's x is two places from the end. For three corners and the closing point
    // there are 8 numbers, so it is at index 6; if it stayed at 200 the ring would no longer be
    // closed.
    EXPECT_NEAR(after[after.size() - 2], 150, 3);
    EXPECT_NEAR(after[2], was[2], 1e-9);
    choose(ID_EDIT_UNDO);
    // Compared exactly, without a tolerance: undo must restore the very coordinates the polygon
    // had. The count then shows that the polygon and the marker are both still there.
    EXPECT_EQ(vertices(), was);
    EXPECT_EQ(graphics->count(), before + 2);
}
