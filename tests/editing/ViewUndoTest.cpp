// Edit > Undo and Redo of the map view over the active frame's undo record:
// a label placed with the Label tool is one step, taken back by Ctrl+Z and
// made again by Ctrl+Y, with no edit session running.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "common/graphics/GraphicElements.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/document/DocumentFixtures.h"

using namespace kv::ids;

namespace {

bool enabled(CMainFrame* frame, int id)
{
    QAction* a = frame->router()->action(id);
    frame->router()->updateAction(a);
    return a->isEnabled();
}

}  // namespace

TEST(ViewUndo, OneUndoRemovesALabelAndRedoBringsItBack)
{
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    CKestrava3View* view = program.view;
    auto layer = kv::test::squaresLayer("undo-squares", {{100, 100, 100}, {300, 100, 50}});
    view->GetActiveMap().query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
    view->ZoomToExtent({0, 0, 600, 400}, false);
    auto graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
    ASSERT_TRUE(graphics);
    const int32_t before = graphics->count();
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_REDO));

    // The Label tool, chosen as a user chooses it, clicks the second square.
    ASSERT_TRUE(enabled(program.frame, ID_DRAW_LABEL));
    program.frame->router()->execute(ID_DRAW_LABEL);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_DRAW_LABEL);
    const QPointF at = view->displayTransformation()->mapToDevice(320, 120);
    QTest::mouseClick(view->mapControl()->widget(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(graphics->element(before).query<ITextElement>()->text(), "2");

    ASSERT_TRUE(enabled(program.frame, ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_REDO));
    QTest::keyClick(program.frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(graphics->count(), before) << "one undo removes the label";
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_UNDO));
    ASSERT_TRUE(enabled(program.frame, ID_EDIT_REDO));
    QTest::keyClick(program.frame, Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(graphics->element(before).query<ITextElement>()->text(), "2");

    // The marker of Go To XY is a step of its own too.
    view->AddPointGraphicAt(50, 50);
    ASSERT_EQ(graphics->count(), before + 2);
    program.frame->router()->execute(ID_EDIT_UNDO);
    EXPECT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(graphics->element(before).query<ITextElement>()->text(), "2");
}
