// Edit > Undo and Redo of the map view over the active frame's undo record:
// a label placed with the Label tool is one step, taken back by Ctrl+Z and
// made again by Ctrl+Y, with no edit session running; so is each arrange
// command, the element properties and the clipboard commands on graphics.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QLineEdit>
#include <QtTest/QTest>

#include "app/CMainFrame.h"
#include "common/graphics/GraphicElements.h"
#include "common/graphics/GraphicsClipboardText.h"
#include "document/tools/CGraphicTool.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComObject.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/document/DocumentFixtures.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Runs the router's update for the command before reading the action, so the answer is for the
// view as it stands now and not for some earlier update.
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
    // The baseline for the whole test. New graphics go to the end of the layer, so this count is
    // also the index of the first one added.
    const int32_t before = graphics->count();
    // Adding a layer and zooming must not leave a step behind, or the single undo further down
    // would take back the wrong thing.
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_REDO));

    // The Label tool, chosen as a user chooses it, clicks the second square.
    ASSERT_TRUE(enabled(program.frame, ID_DRAW_LABEL));
    program.frame->router()->execute(ID_DRAW_LABEL);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_DRAW_LABEL);
    const QPointF at = view->displayTransformation()->mapToDevice(320, 120);
    // A real mouse event in widget pixels, so the tool itself makes the label; the later tests
    // call LabelFeatureAt directly instead.
    QTest::mouseClick(view->mapControl()->widget(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(graphics->element(before).query<ITextElement>()->text(), "2");

    ASSERT_TRUE(enabled(program.frame, ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(program.frame, ID_EDIT_REDO));
    // The key goes to the frame, which tests the shortcut as well as the command behind it.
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
    // The label under the marker must survive: one undo takes back the newest step and no more.
    EXPECT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(graphics->element(before).query<ITextElement>()->text(), "2");
}

namespace {

// The program on a map of two squares labelled "1" and "2", with nothing to undo yet.
struct LabelledProgram {
    kv::test::ShownProgram program;
    CKestrava3View* view = nullptr;
    // Declared after program, so this reference is released before the program is torn down.
    ComPtr<IGraphicsLayer> graphics;
    // Number of graphics before the test adds its own, and so the index of the first label it
    // places.
    int32_t before = 0;

    // Must succeed before label or run is used, since view and graphics are null until then. It
    // returns a bool because the ASSERT macros work only in functions returning void; the caller
    // asserts on the result.
    bool start()
    {
        if (!program.start()) return false;
        view = program.view;
        auto layer = kv::test::squaresLayer("undo-arrange", {{100, 100, 100}, {300, 100, 50}});
        view->GetActiveMap().query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
        view->ZoomToExtent({0, 0, 600, 400}, false);
        graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
        before = graphics ? graphics->count() : 0;
        return graphics != nullptr;
    }
    // Places a label through the view at a map position, converted to whole device pixels first.
    // The new label is the last element of the layer; when the view labels nothing the result is a
    // null pointer, which callers must check.
    ComPtr<IMapElement> label(double x, double y)
    {
        const QPointF at = view->displayTransformation()->mapToDevice(x, y);
        if (!view->LabelFeatureAt(qRound(at.x()), qRound(at.y()))) return {};
        return graphics->element(graphics->count() - 1);
    }
    void run(int id) { program.frame->router()->execute(id); }
};

// The element has to be a text element, because the queried interface is used without a check.
WKSPoint anchorOf(IMapElement* e) { return kv::com::query<ITextElement>(e)->anchor(); }

// A graphic that cannot store itself (as one an extension draws may be): it
// cannot travel through the clipboard.
class UnstorableElement : public kv::com::ComObject<IMapElement> {
public:
    std::string name() override { return {}; }
    void setName(const std::string&) override {}
    uint32_t flags() override { return 0; }
    void setFlags(uint32_t) override {}
    ComPtr<IGeometry> geometry() override { return {}; }
    void setGeometry(IGeometry*) override {}
    ComPtr<ISymbol> symbol() override { return {}; }
    void setSymbol(ISymbol*) override {}
    // A real extent of 20 by 20 map units although geometry() is null, so code that asks for
    // bounds gets a place on the map.
    WKSEnvelope bounds() override { return {200, 200, 220, 220}; }
    void draw(IDisplay*, ICancelTracker*) override {}
    // A click never hits this element, so the test selects it through IElementSelection.
    int32_t hitTest(double, double, double, bool) override { return kHitMiss; }
    void applyTransform(const QTransform&) override {}
};

}  // namespace

// Four steps end up on the record, in this order: first label, second label, alignment, grouping.
// Three undos walk back to the first label alone and three redos rebuild the rest. Elements are
// compared by pointer, so undo and redo have to put back the same objects and not equal copies.
TEST(ViewUndo, ArrangingIsOneStepEachAndUndoAfterGroupTakesTheGroupApart)
{
    LabelledProgram p;
    ASSERT_TRUE(p.start());
    // New labels take the frame's default text style.
    p.program.frame->graphicStyles().fontSize = 14;
    auto one = p.label(150, 150);
    auto two = p.label(320, 110);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(kv::com::query<IElementFont>(one.get())->font().size, 14);
    // Kept from before the alignment. The first label sits near y 150 and the second near y 110,
    // so aligning to the top should move the second one.
    const WKSPoint oneAt = anchorOf(one.get()), twoAt = anchorOf(two.get());
    auto selection = p.graphics.query<IElementSelection>();
    selection->select(one.get());
    selection->select(two.get());

    ASSERT_TRUE(p.program.enabled(ID_ALIGN_TOP));
    p.run(ID_ALIGN_TOP);
    EXPECT_EQ(anchorOf(one.get()).y, oneAt.y) << "the higher label stays";
    EXPECT_NE(anchorOf(two.get()).y, twoAt.y);
    ASSERT_TRUE(p.program.enabled(ID_ARRANGE_GROUP));
    p.run(ID_ARRANGE_GROUP);
    // Two labels have become one group, which takes the first label's place at index before.
    ASSERT_EQ(p.graphics->count(), p.before + 1);
    ASSERT_TRUE(p.graphics->element(p.before).query<IMapGroupElement>());

    // Undo takes the group apart: the labels themselves come back, still aligned.
    p.run(ID_EDIT_UNDO);
    ASSERT_EQ(p.graphics->count(), p.before + 2);
    EXPECT_EQ(p.graphics->element(p.before).get(), one.get());
    EXPECT_EQ(p.graphics->element(p.before + 1).get(), two.get());
    // Undoing the group also leaves both labels selected, not just present in the layer.
    EXPECT_EQ(selection->selectedCount(), 2);
    EXPECT_NE(anchorOf(two.get()).y, twoAt.y);
    // The alignment, then the second label.
    p.run(ID_EDIT_UNDO);
    // Compared exactly, without a tolerance: undo must bring back the stored position itself and
    // not one recomputed by a reverse move.
    EXPECT_EQ(anchorOf(one.get()).y, oneAt.y);
    EXPECT_EQ(anchorOf(two.get()).y, twoAt.y);
    p.run(ID_EDIT_UNDO);
    ASSERT_EQ(p.graphics->count(), p.before + 1);
    EXPECT_EQ(p.graphics->element(p.before).get(), one.get());

    // Redo all three: the group again, of the same labels.
    for (int i = 0; i < 3; ++i) p.run(ID_EDIT_REDO);
    ASSERT_EQ(p.graphics->count(), p.before + 1);
    auto group = p.graphics->element(p.before).query<IMapGroupElement>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->memberCount(), 2);
    // Redo keeps the member order as well, with the second label at index 1.
    EXPECT_EQ(group->member(1).get(), two.get());
    EXPECT_FALSE(p.program.enabled(ID_EDIT_REDO));

    // Ungroup and the properties dialog are steps too.
    p.run(ID_ARRANGE_UNGROUP);
    ASSERT_EQ(p.graphics->count(), p.before + 2);
    kv::framework::ScopedResponders responders;
    // Stands in for the user: types the new text into the dialog's field and answers OK, so the
    // command runs through without waiting for input.
    kv::framework::UiSeam::setDialogResponder([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("text"))->setText(QStringLiteral("Renamed"));
        return kv::framework::IDOK;
    });
    // The properties must apply to the second label alone, whatever the ungrouping left selected.
    selection->clearSelection();
    selection->select(two.get());
    p.run(ID_ARRANGE_PROPERTIES);
    EXPECT_EQ(kv::com::query<ITextElement>(two.get())->text(), "Renamed");
    p.run(ID_EDIT_UNDO);
    EXPECT_EQ(kv::com::query<ITextElement>(two.get())->text(), "2");
    p.run(ID_EDIT_UNDO);
    EXPECT_EQ(p.graphics->count(), p.before + 1) << "the ungrouping undone";
}

// The same label travels through copy, paste, delete and cut, and the layer's count and order are
// checked after the steps. Most checks rely on where elements lie: the original at index before, a
// pasted one after it.
TEST(ViewUndo, CutCopyPasteAndDeleteWorkOnTheSelectedGraphicsAsUndoSteps)
{
    LabelledProgram p;
    ASSERT_TRUE(p.start());
    auto one = p.label(150, 150);
    ASSERT_TRUE(one);
    // The marker of Go To XY takes the frame's default marker style.
    p.program.frame->graphicStyles().markerColor = 0x123456;
    p.view->AddPointGraphicAt(500, 300);
    EXPECT_EQ(p.graphics->element(p.graphics->count() - 1)->symbol()->color(), 0x123456u);
    // Takes the marker away again, so that the label is the last graphic and the first paste lands
    // at index before + 1.
    p.run(ID_EDIT_UNDO);
    auto selection = p.graphics.query<IElementSelection>();
    selection->select(one.get());
    // Another tool: the commands are not the graphics'.
    p.view->SelectBuiltInTool(ID_PAN);
    // The label is still selected here, as Copy becomes available below without selecting it
    // again; the current tool alone turns these commands off.
    for (int id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_CLEAR}) EXPECT_FALSE(p.program.enabled(id)) << id;

    p.run(ID_DRAW_SELECT_GRAPHICS);
    ASSERT_EQ(mapViewSettings().currentToolId, ID_DRAW_SELECT_GRAPHICS);
    ASSERT_TRUE(p.program.enabled(ID_EDIT_COPY));
    p.run(ID_EDIT_COPY);
    ASSERT_TRUE(p.program.enabled(ID_EDIT_PASTE));
    p.run(ID_EDIT_PASTE);
    ASSERT_EQ(p.graphics->count(), p.before + 2);
    auto pasted = p.graphics->element(p.before + 1);
    EXPECT_EQ(kv::com::query<ITextElement>(pasted.get())->text(), "1");
    // 15 pixels right of and above the copied label, and alone selected.
    const double offset = p.view->DeviceToMapDistance(15);
    EXPECT_NEAR(anchorOf(pasted.get()).x, anchorOf(one.get()).x + offset, 1e-9);
    EXPECT_NEAR(anchorOf(pasted.get()).y, anchorOf(one.get()).y + offset, 1e-9);
    ASSERT_EQ(selection->selectedCount(), 1);
    EXPECT_EQ(selection->selected(0).get(), pasted.get());

    p.run(ID_EDIT_UNDO);
    EXPECT_EQ(p.graphics->count(), p.before + 1) << "one undo takes the paste back";
    p.run(ID_EDIT_REDO);
    ASSERT_EQ(p.graphics->count(), p.before + 2);

    // Delete, and Cut (the copy then the delete) with Paste back.
    ASSERT_TRUE(p.program.enabled(ID_EDIT_CLEAR));
    p.run(ID_EDIT_CLEAR);
    ASSERT_EQ(p.graphics->count(), p.before + 1);
    EXPECT_FALSE(p.program.enabled(ID_EDIT_CLEAR)) << "nothing selected now";
    p.run(ID_EDIT_UNDO);
    ASSERT_EQ(p.graphics->count(), p.before + 2);
    // The deleted element itself returns, at its old index.
    EXPECT_EQ(p.graphics->element(p.before + 1).get(), pasted.get());
    selection->clearSelection();
    selection->select(one.get());
    p.run(ID_EDIT_CUT);
    ASSERT_EQ(p.graphics->count(), p.before + 1);
    // With the original cut, the pasted label moves down from index before + 1 to before.
    EXPECT_EQ(p.graphics->element(p.before).get(), pasted.get());
    p.run(ID_EDIT_PASTE);
    ASSERT_EQ(p.graphics->count(), p.before + 2);
    EXPECT_EQ(kv::com::query<ITextElement>(p.graphics->element(p.before + 1).get())->text(), "1");
}

// Cut is all or nothing: when one selected graphic cannot be stored, both stay in the layer, both
// stay selected and the clipboard is not touched.
TEST(ViewUndo, CutLeavesGraphicsThatDidNotReachTheClipboardWhereTheyAre)
{
    LabelledProgram p;
    ASSERT_TRUE(p.start());
    auto one = p.label(150, 150);
    ASSERT_TRUE(one);
    auto odd = kv::com::make<UnstorableElement>();
    p.graphics->add(odd.query<IMapElement>().get());
    const int32_t count = p.graphics->count();
    // Known text put there beforehand, so that a clipboard cleared or overwritten by the failing
    // cut would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    p.run(ID_DRAW_SELECT_GRAPHICS);
    auto selection = p.graphics.query<IElementSelection>();
    selection->clearSelection();
    selection->select(one.get());
    selection->select(odd.query<IMapElement>().get());

    kv::framework::ScopedResponders responders;
    std::vector<QString> told;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        told.push_back(m.text);
        return int(kv::framework::IDOK);
    });
    ASSERT_TRUE(p.program.enabled(ID_EDIT_CUT));
    p.run(ID_EDIT_CUT);
    EXPECT_EQ(p.graphics->count(), count) << "nothing is deleted";
    EXPECT_EQ(selection->selectedCount(), 2);
    // Comparing the whole list also proves that the message came exactly once. The argument is
    // true for Cut and false for Copy.
    EXPECT_EQ(told, std::vector<QString>{GraphicsNotCopiedText(true)});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // Not even the label, which could be stored, was put on the clipboard.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(RegisterDrawingObjectsFormat()));

    // Copy says so too; the label alone travels and is cut.
    told.clear();
    p.run(ID_EDIT_COPY);
    EXPECT_EQ(told, std::vector<QString>{GraphicsNotCopiedText(false)});
    selection->clearSelection();
    selection->select(one.get());
    told.clear();
    p.run(ID_EDIT_CUT);
    EXPECT_TRUE(told.empty());
    // One less than before: the label has gone and the element that cannot be stored is still
    // there.
    EXPECT_EQ(p.graphics->count(), count - 1);
}
