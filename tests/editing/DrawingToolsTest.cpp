// The Draw toolbar's tools as a user works them: chosen from the toolbar,
// drawn with the mouse on the map, each drawn element one step of the map's
// undo record (Edit > Undo, here with the undo record the program links),
// kept in the saved document.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest/QTest>

#include "app/CKvDToolBar.h"
#include "common/graphics/GraphicElements.h"
#include "document/tools/CGraphicTool.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start());
        program.view->ZoomToExtent({0, 0, 1000, 700}, false);
        graphics = MapGraphicsLayer(program.view->GetActiveMap().get());
        ASSERT_TRUE(graphics);
        before = graphics->count();
    }

    QWidget* map() const { return program.view->mapControl()->widget(); }
    QPoint at(double x, double y) const { return program.view->displayTransformation()->mapToDevice(x, y).toPoint(); }
    bool enabled(int id) { return program.enabled(id); }
    bool checked(int id) { return program.checked(id); }
    void choose(int id)
    {
        ASSERT_TRUE(enabled(id)) << id;
        ASSERT_TRUE(program.frame->router()->execute(id)) << id;
    }
    void drag(QPoint a, QPoint b)
    {
        QTest::mousePress(map(), Qt::LeftButton, {}, a);
        QTest::mouseMove(map(), (a + b) / 2);
        QTest::mouseMove(map(), b);
        QTest::mouseRelease(map(), Qt::LeftButton, {}, b);
    }
    void clickPath(const std::vector<QPoint>& points)
    {
        for (size_t i = 0; i + 1 < points.size(); ++i) QTest::mouseClick(map(), Qt::LeftButton, {}, points[i]);
        QTest::mouseMove(map(), points.back());
        QTest::mouseDClick(map(), Qt::LeftButton, {}, points.back());
    }
    // Clicks with the Text tool and types into the editor it opens.
    void typeText(QPoint p, const QString& text, int finishKey)
    {
        QTest::mouseClick(map(), Qt::LeftButton, {}, p);
        QLineEdit* editor = nullptr;
        for (auto* e : map()->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
            if (e->isVisible()) editor = e;
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key(finishKey));
        QCoreApplication::processEvents();
    }
    ComPtr<IMapElement> last() { return graphics->element(graphics->count() - 1); }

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
    const std::vector<Case> cases = {
        {ID_DRAW_RECTANGLE, [&] { drag(at(100, 100), at(300, 250)); },
         [](IMapElement* e) {
             ASSERT_TRUE(kv::com::query<IRectangleElement>(e));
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
        ASSERT_EQ(graphics->count(), before + int32_t(i) + 1);
        cases[i].check(last().get());
    }
    const int32_t drawn = int32_t(cases.size());
    // One undo takes exactly the last element away; undoing all clears them.
    ComPtr<IMapElement> marker = graphics->element(before + drawn - 2);
    program.frame->router()->execute(ID_EDIT_UNDO);
    ASSERT_EQ(graphics->count(), before + drawn - 1);
    EXPECT_EQ(last(), marker);
    for (int32_t i = 1; i < drawn; ++i) program.frame->router()->execute(ID_EDIT_UNDO);
    EXPECT_EQ(graphics->count(), before);
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    // Redo puts them back one at a time.
    program.frame->router()->execute(ID_EDIT_REDO);
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_TRUE(kv::com::query<IRectangleElement>(last().get()));
}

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
    styles.SetFillColor(0x00FF00);
    choose(ID_DRAW_RECTANGLE);
    drag(at(100, 100), at(300, 250));
    choose(ID_DRAW_TEXT);
    typeText(at(500, 600), QStringLiteral("Ferry 3.5 km"), Qt::Key_Return);
    ASSERT_EQ(graphics->count(), before + 2);
    ASSERT_TRUE(program.doc->IsModified());

    const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath("drawn.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OnFileNew());
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    CKestrava3View* view = program.frame->mapViewWnd();
    ASSERT_TRUE(view);
    auto reopened = MapGraphicsLayer(view->GetActiveMap().get());
    ASSERT_TRUE(reopened);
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
    rectangle->menu()->triggered(program.frame->router()->action(ID_DRAW_POLYGON));
    EXPECT_TRUE(checked(ID_DRAW_POLYGON));
    EXPECT_FALSE(checked(ID_DRAW_RECTANGLE));
    EXPECT_EQ(rectangle->defaultAction(), program.frame->router()->action(ID_DRAW_POLYGON));
    clickPath({at(500, 400), at(600, 400), at(550, 500)});
    EXPECT_EQ(graphics->count(), before + 1);

    // Tools whose elements the map does not have yet stay disabled.
    for (int id : {ID_DRAW_PICTURE, ID_DRAW_CALLOUT, ID_DRAW_RECTANGLE_TEXT, ID_DRAW_ELLIPSE_TEXT}) EXPECT_FALSE(enabled(id)) << id;
}
