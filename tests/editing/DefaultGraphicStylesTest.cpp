// The default styles of new graphics: the toolbar colours reach the chosen
// symbols, the Default Graphic Styles dialog edits copies that new graphics
// take on OK, and the styles travel with the workspace state.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "common/controls/CSymbolButton.h"
#include "common/graphics/GraphicElements.h"
#include "common/xml/XmlDocument.h"
#include "document/CDlgCalloutStyle.h"
#include "document/CDlgDefaultStyle.h"
#include "document/tools/CGraphicTool.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/elements/ITextBackground.h"
#include "platform/com/Activation.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// A set whose six symbols were chosen (not built from the colours).
CGraphicTool chosenSymbols()
{
    // Calling the make methods on a fresh set yields symbols built from its default colours.
    // Storing them in the fields makes them count as chosen, which gives the colour setters
    // symbols to change.
    CGraphicTool t;
    t.markerSymbol = t.makeMarkerSymbol();
    t.textSymbol = t.makeTextSymbol();
    t.fillSymbol = t.makeFillSymbol();
    t.lineSymbol = t.makeLineSymbol();
    t.calloutTextSymbol = t.makeCalloutTextSymbol();
    t.calloutFillSymbol = t.makeCalloutFillSymbol();
    return t;
}

// Expects the outline to be a simple line symbol, as it is in the sets these tests build; the
// query result is used without a check. fillStyle below has the same precondition for the fill.
int32_t outlineStyle(IFillSymbol* fill) { return fill->outline().query<ISimpleLineSymbol>()->style(); }
int32_t fillStyle(IFillSymbol* fill) { return kv::com::query<ISimpleFillSymbol>(fill)->style(); }

// A line fill is a different class from the default fill, so a test can tell a chosen fill from a
// default one by querying for ILineFillSymbol, whatever the colours are.
ComPtr<IFillSymbol> hatchedFill(uint32_t color)
{
    auto fill = kv::com::createInstance<IFillSymbol>(kv::engine::CLSID_LineFillSymbol);
    fill->setColor(color);
    return fill;
}

}  // namespace

// The symbol classes are registered by the program.
struct DefaultStylesInProgram : ::testing::Test {
    // The fixed extent comes before any drawing, so that the map points the tests use, such as
    // (100, 100) or (600, 200), lie inside the view. The layer belongs to the map that is active
    // now and has to be fetched again once another document is opened.
    void SetUp() override
    {
        ASSERT_TRUE(program.start());
        program.view->ZoomToExtent({0, 0, 1000, 700}, false);
        graphics = MapGraphicsLayer(program.view->GetActiveMap().get());
        ASSERT_TRUE(graphics);
    }
    // Resets the frame's set while the program still exists, since the fixture's members are
    // destroyed after TearDown.
    void TearDown() override { program.frame->graphicStyles().CreateDefaultSymbols(); }
    // Converts with the transformation in force at the time of the call, so a point computed
    // before a zoom would no longer fit after it.
    QPoint at(double x, double y) const { return program.view->displayTransformation()->mapToDevice(x, y).toPoint(); }
    // Draws a rectangle on the map and returns it.
    ComPtr<IMapElement> drawRectangle()
    {
        EXPECT_TRUE(program.frame->router()->execute(ID_DRAW_RECTANGLE));
        QWidget* map = program.view->mapControl()->widget();
        const QPoint a = at(100, 100), b = at(300, 250);
        QTest::mousePress(map, Qt::LeftButton, {}, a);
        // The stop halfway lets the tool see a drag in progress before the pointer reaches its end
        // point.
        QTest::mouseMove(map, (a + b) / 2);
        QTest::mouseMove(map, b);
        QTest::mouseRelease(map, Qt::LeftButton, {}, b);
        // Relies on new graphics being appended, which makes the last element the one just drawn.
        return graphics->element(graphics->count() - 1);
    }
    // Runs the dialog: chooses a hatched fill of the colour, then OK or Cancel.
    void chooseFill(uint32_t color, int answer)
    {
        // The responder has to be in place before the command runs, because it acts on the dialog
        // while the command is still executing. Colour and answer are copied, as the responder can
        // outlive this call and its parameters.
        UiSeam::setDialogResponder([&, color, answer](QDialog& d) -> int {
            auto* fill = d.findChild<CSymbolButton*>(QStringLiteral("fill"));
            EXPECT_TRUE(fill);
            if (!fill) return kv::framework::IDCANCEL;
            // Stands in for the symbol picker: the click on the button gets the hatched fill at
            // once, with no second dialog to answer. The kind confirms that the button asks for a
            // fill.
            fill->chooser = [color](QWidget*, const std::string& kind, ISymbol*) {
                EXPECT_EQ(kind, "FillSymbol");
                return hatchedFill(color).query<ISymbol>();
            };
            fill->click();
            return answer;
        });
        ASSERT_TRUE(program.enabled(ID_DRAW_DEFAULT_STYLE));
        ASSERT_TRUE(program.frame->router()->execute(ID_DRAW_DEFAULT_STYLE));
    }

    // Members are destroyed in reverse order, so the layer pointer goes first, then the program,
    // and the responders last. Keep this order when adding members, so that the program never
    // outlives what answers its dialogs.
    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    ComPtr<IGraphicsLayer> graphics;
};

// Works through one set in sequence, first without a colour and then with one, so that the second
// step has to undo the hidden state left by the first.
TEST_F(DefaultStylesInProgram, ToolbarColoursReachTheChosenSymbols)
{
    CGraphicTool t = chosenSymbols();
    t.SetLineColor(kNoColor);
    EXPECT_EQ(t.lineColor, kNoColor);
    // No colour is kept as kNoColor in the set, while the symbols get colour 0 and a style that
    // draws nothing.
    EXPECT_EQ(t.lineSymbol->color(), 0u);
    for (IFillSymbol* f : {t.fillSymbol.get(), t.calloutFillSymbol.get()}) EXPECT_EQ(outlineStyle(f), kLineNone);
    EXPECT_EQ(outlineStyle(t.makeFillSymbol().get()), kLineNone) << "new graphics take it";
    t.SetLineColor(0x0000FF);
    for (IFillSymbol* f : {t.fillSymbol.get(), t.calloutFillSymbol.get()}) {
        // Setting a colour must also bring the style back to solid. With the colour alone changed,
        // the outline would stay invisible after kNoColor.
        EXPECT_EQ(outlineStyle(f), kLineSolid);
        EXPECT_EQ(f->outline()->color(), 0x0000FFu);
    }
    t.SetFillColor(kNoColor);
    for (IFillSymbol* f : {t.fillSymbol.get(), t.calloutFillSymbol.get()}) {
        EXPECT_EQ(fillStyle(f), kFillHollow);
        EXPECT_EQ(f->color(), 0u);
    }
    t.SetFillColor(0x00FF00);
    for (IFillSymbol* f : {t.fillSymbol.get(), t.calloutFillSymbol.get()}) {
        EXPECT_EQ(fillStyle(f), kFillSolid);
        EXPECT_EQ(f->color(), 0x00FF00u);
    }
    // Read through newly made symbols, which shows that the colour reaches what the next text or
    // callout will use.
    t.SetTextColor(0x123456);
    EXPECT_EQ(t.makeTextSymbol()->color(), 0x123456u);
    EXPECT_EQ(t.makeCalloutTextSymbol()->color(), 0x123456u);
}

TEST_F(DefaultStylesInProgram, CopiesDifferFromTheSourceButDrawTheSameSharedOnesAreTheSame)
{
    CGraphicTool source = chosenSymbols();
    // The colour is set on the symbol directly, past SetFillColor, so the fillColor expected in
    // the copy has to be taken from the symbol. The font size is changed in the field alone, after
    // the text symbol was made, so the field has to be copied itself.
    source.fillSymbol->setColor(0x336699);
    source.fontSize = 17;
    for (bool share : {false, true}) {
        CGraphicTool t;
        t.CopyFrom(source, share);
        // Comparing the result of the pointer test with share covers both rounds: different
        // objects for a copy, the same object when shared.
        EXPECT_EQ(t.fillSymbol.get() == source.fillSymbol.get(), share) << share;
        EXPECT_EQ(t.markerSymbol.get() == source.markerSymbol.get(), share) << share;
        EXPECT_EQ(t.fillSymbol->color(), 0x336699u) << share;
        EXPECT_EQ(t.fillColor, 0x336699u) << share << ": the toolbar shows the chosen fill";
        EXPECT_EQ(t.fontSize, 17) << share;
        // New graphics never share the set's symbol.
        EXPECT_NE(t.makeFillSymbol().get(), t.fillSymbol.get());
        EXPECT_EQ(t.makeFillSymbol()->color(), 0x336699u);
    }
}

TEST_F(DefaultStylesInProgram, TheCalloutMarginsStopAt0And99)
{
    // The temporary set is gone after this statement; the returned pointer keeps the symbol alive
    // for the dialog and for the comparison at the end.
    auto fill = CGraphicTool().makeCalloutFillSymbol();
    CDlgCalloutStyle dialog(fill.get(), kCalloutRectangle, {5, 5, 5, 5}, nullptr);
    struct Side {
        const char* name;
        // Ties the name of each spin box to the field it must fill, so two swapped sides would be
        // noticed.
        int32_t CGraphicTool::Margins::*member;
    };
    for (const Side& side : {Side{"left", &CGraphicTool::Margins::left}, Side{"top", &CGraphicTool::Margins::top},
                             Side{"right", &CGraphicTool::Margins::right}, Side{"bottom", &CGraphicTool::Margins::bottom}}) {
        auto* spin = dialog.findChild<QSpinBox*>(QLatin1String(side.name));
        ASSERT_TRUE(spin) << side.name;
        // -3 stops at 0 and 150 at 99, while 12 passes unchanged and shows that the box has not
        // stuck at a limit. The margins are read straight from the open dialog, without OK.
        for (auto [typed, kept] : {std::pair{-3, 0}, std::pair{150, 99}, std::pair{12, 12}}) {
            spin->setValue(typed);
            EXPECT_EQ(dialog.margins().*side.member, kept) << side.name << " " << typed;
        }
    }
    EXPECT_NE(dialog.fill().get(), fill.get()) << "the dialog edits a copy";
}

TEST_F(DefaultStylesInProgram, NewGraphicsTakeTheFillChosenInTheDialogOnlyAfterOK)
{
    // The cancelled run comes first, while the set still holds the defaults. After an accepted
    // choice a hatched rectangle would prove nothing.
    chooseFill(0x2040A0, kv::framework::IDCANCEL);
    auto fill = kv::com::query<IFillSymbol>(drawRectangle()->symbol().get());
    ASSERT_TRUE(fill);
    EXPECT_FALSE(kv::com::query<ILineFillSymbol>(fill.get())) << "Cancel changes nothing";

    chooseFill(0x2040A0, kv::framework::IDOK);
    auto first = drawRectangle();
    // The second rectangle is there for the comparison of symbols below: with a shared symbol,
    // editing one graphic would change the other.
    auto second = drawRectangle();
    auto hatched = kv::com::query<ILineFillSymbol>(first->symbol().get());
    ASSERT_TRUE(hatched) << "the rectangle takes the chosen fill";
    EXPECT_EQ(hatched->color(), 0x2040A0u);
    EXPECT_NE(first->symbol().get(), second->symbol().get()) << "each graphic has a symbol of its own";
    EXPECT_EQ(program.frame->graphicStyles().fillColor, 0x2040A0u) << "the Fill Color button shows it";
}

TEST_F(DefaultStylesInProgram, TheStylesTravelWithTheWorkspaceState)
{
    chooseFill(0x00A0A0, kv::framework::IDOK);
    program.frame->graphicStyles().fontSize = 21;
    kv::xml::XmlDocument doc;
    XmlNode state = doc.append_child("Workspace");
    program.frame->SaveWorkspaceState(state, false, true);
    XmlNode stored = state.child("GraphicToolSymbol");
    ASSERT_TRUE(stored);
    // All six symbols must be stored with their class, including those the test did not touch.
    for (const char* child : {"DrawMarkSym", "DrawTextSym", "DrawFillSym", "DrawLineSym", "CalloutTextSym", "CalloutFillSym"})
        EXPECT_TRUE(stored.child(child).attribute("clsid")) << child;

    // Clears the set between saving and loading, and the rectangle drawn next confirms it. What
    // appears after the load can then come from the stored state alone.
    program.frame->graphicStyles().CreateDefaultSymbols();
    EXPECT_FALSE(kv::com::query<ILineFillSymbol>(drawRectangle()->symbol().get()));
    program.frame->LoadWorkspaceState(state, false);
    auto hatched = kv::com::query<ILineFillSymbol>(drawRectangle()->symbol().get());
    ASSERT_TRUE(hatched);
    EXPECT_EQ(hatched->color(), 0x00A0A0u);
    EXPECT_EQ(program.frame->graphicStyles().fontSize, 21) << "the font comes back with the text symbol";
}

TEST_F(DefaultStylesInProgram, ANewDocumentStartsFromTheDefaultStylesAndAStoredOneBringsItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("styled.kvd"));
    chooseFill(0x3070B0, kv::framework::IDOK);
    ASSERT_TRUE(program.doc->OnSaveDocument(path));

    // Opening or creating a document replaces the map, so the layer from SetUp is stale and is
    // fetched anew before each drawing. Without a layer the result is empty, which the callers
    // check before using it.
    auto drawnFill = [this] {
        graphics = MapGraphicsLayer(program.view->GetActiveMap().get());
        EXPECT_TRUE(graphics);
        return graphics ? kv::com::query<IFillSymbol>(drawRectangle()->symbol().get()) : ComPtr<IFillSymbol>();
    };
    // Clears the modified flag so that unsaved changes give no reason for a question here. The
    // responder left by chooseFill would treat any such dialog as the style dialog. The same holds
    // before opening the file below.
    program.doc->SetModifiedFlag(false);
    ASSERT_TRUE(program.frame->router()->execute(ID_FILE_NEW));
    auto fill = drawnFill();
    ASSERT_TRUE(fill);
    EXPECT_FALSE(kv::com::query<ILineFillSymbol>(fill.get())) << "the last document's fill stays with it";
    EXPECT_EQ(fill->color(), 0xBDFFD5u);
    EXPECT_EQ(program.frame->graphicStyles().fillColor, 0xBDFFD5u) << "the Fill Color button shows the default";

    program.doc->SetModifiedFlag(false);
    // The set holds the defaults at this point, so a hatched fill in the next rectangle must have
    // come from the file.
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    auto hatched = kv::com::query<ILineFillSymbol>(drawnFill().get());
    ASSERT_TRUE(hatched) << "the document brings the styles it was saved with";
    EXPECT_EQ(hatched->color(), 0x3070B0u);
}

namespace {

// Press at the point the callout points at, release where its text goes, type.
ComPtr<IMapElement> drawCallout(DefaultStylesInProgram& t, QPoint leader, QPoint text)
{
    EXPECT_TRUE(t.program.frame->router()->execute(ID_DRAW_CALLOUT));
    QWidget* map = t.program.view->mapControl()->widget();
    // The direction of the drag matters: the press fixes the point the callout refers to and the
    // release fixes the place of the text.
    QTest::mousePress(map, Qt::LeftButton, {}, leader);
    QTest::mouseMove(map, (leader + text) / 2);
    QTest::mouseMove(map, text);
    QTest::mouseRelease(map, Qt::LeftButton, {}, text);
    QLineEdit* editor = nullptr;
    // Editors of earlier callouts may still be children of the map, hence the search for a visible
    // one instead of the first with that name.
    for (auto* e : map->findChildren<QLineEdit*>(QStringLiteral("drawTextEditor")))
        if (e->isVisible()) editor = e;
    EXPECT_TRUE(editor);
    if (!editor) return {};
    QTest::keyClicks(editor, QStringLiteral("Sluice"));
    // Return ends the typing, and the element is fetched only afterwards.
    QTest::keyClick(editor, Qt::Key_Return);
    return t.graphics->element(t.graphics->count() - 1);
}

}  // namespace

TEST_F(DefaultStylesInProgram, NewCalloutsTakeTheTypeAndMarginsChosenInTheDialog)
{
    struct Case {
        const char* radio;
        int32_t type;
        CGraphicTool::Margins margins;
    };
    // The margins differ from side to side in the first two cases, so mixed-up sides show, and
    // they include the limits 0 and 99. The rectangle comes last because the cancelled run after
    // the loop expects to find it.
    for (const Case& c : {Case{"calloutRounded", kCalloutRounded, {3, 8, 12, 0}}, Case{"calloutLeader", kCalloutLeader, {99, 1, 2, 4}},
                          Case{"calloutRectangle", kCalloutRectangle, {7, 7, 7, 7}}}) {
        SCOPED_TRACE(c.radio);
        // Default Graphic Styles, then Callout... in it: the type and the four margins, OK, OK.
        UiSeam::setDialogResponder([&](QDialog& d) -> int {
            // One responder serves both dialogs, and it is entered twice. The outer call falls
            // through to the button, whose click opens the callout dialog and calls the responder
            // again; this branch answers that one with OK before the click returns.
            if (auto* callout = qobject_cast<CDlgCalloutStyle*>(&d)) {
                auto* radio = callout->findChild<QRadioButton*>(QLatin1String(c.radio));
                EXPECT_TRUE(radio);
                if (radio) radio->click();
                const std::pair<const char*, int> sides[] = {
                    {"left", c.margins.left}, {"top", c.margins.top}, {"right", c.margins.right}, {"bottom", c.margins.bottom}};
                for (auto [name, value] : sides)
                    if (auto* spin = callout->findChild<QSpinBox*>(QLatin1String(name))) spin->setValue(value);
                return kv::framework::IDOK;
            }
            auto* button = d.findChild<QPushButton*>(QStringLiteral("callout"));
            EXPECT_TRUE(button);
            if (button) button->click();
            // Accepts the outer dialog after the inner one has closed, so the callout choices are
            // already in it when they are taken over.
            return kv::framework::IDOK;
        });
        ASSERT_TRUE(program.frame->router()->execute(ID_DRAW_DEFAULT_STYLE));
        const CGraphicTool& styles = program.frame->graphicStyles();
        EXPECT_EQ(styles.CalloutType, c.type);
        EXPECT_EQ(styles.CalloutMargin, c.margins);

        auto drawn = drawCallout(*this, at(600, 200), at(700, 400));
        ASSERT_TRUE(drawn);
        auto back = drawn.query<ITextBackground>();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->backgroundKind(), kTextCallout);
        EXPECT_EQ(back->calloutType(), c.type);
        // The set keeps whole numbers and the drawn element doubles; the order is left, top,
        // right, bottom in both.
        EXPECT_EQ(back->margins(), (TextMargins{double(c.margins.left), double(c.margins.top), double(c.margins.right),
                                                double(c.margins.bottom)}));
    }

    // Cancel in the callout dialog keeps what was there.
    UiSeam::setDialogResponder([](QDialog& d) -> int {
        if (qobject_cast<CDlgCalloutStyle*>(&d)) {
            if (auto* radio = d.findChild<QRadioButton*>(QStringLiteral("calloutLeader"))) radio->click();
            return kv::framework::IDCANCEL;
        }
        if (auto* button = d.findChild<QPushButton*>(QStringLiteral("callout"))) button->click();
        // The outer dialog is still accepted, so a leader type leaking out of the cancelled inner
        // dialog would reach the set and fail the check below.
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(program.frame->router()->execute(ID_DRAW_DEFAULT_STYLE));
    EXPECT_EQ(program.frame->graphicStyles().CalloutType, kCalloutRectangle);
}

TEST_F(DefaultStylesInProgram, TheCalloutTypeAndMarginsTravelWithTheWorkspaceState)
{
    CGraphicTool& styles = program.frame->graphicStyles();
    styles.CalloutType = kCalloutRounded;
    styles.CalloutMargin = {0, 14, 99, 3};
    kv::xml::XmlDocument doc;
    XmlNode state = doc.append_child("Workspace");
    program.frame->SaveWorkspaceState(state, false, true);
    XmlNode stored = state.child("GraphicToolSymbol");
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored.attribute("calloutMode").value(), "1");
    EXPECT_STREQ(stored.attribute("calloutMarginRight").value(), "99");

    // The defaults are restored and checked first, so the rounded type and the margins seen after
    // loading can come from the state alone.
    styles.CreateDefaultSymbols();
    EXPECT_EQ(styles.CalloutType, kCalloutRectangle);
    program.frame->LoadWorkspaceState(state, false);
    EXPECT_EQ(styles.CalloutType, kCalloutRounded);
    EXPECT_EQ(styles.CalloutMargin, (CGraphicTool::Margins{0, 14, 99, 3}));

    // A state written before the type was kept, or with values out of range,
    // leaves the defaults.
    for (auto [mode, right] : {std::pair{"0", ""}, std::pair{"7", "100"}, std::pair{"x", "-2"}}) {
        SCOPED_TRACE(mode);
        stored.remove_attribute("calloutMarginLeft");
        // The node is a handle into the same document, so these edits change the state that Load
        // reads. Mode 7 is out of range and x is no number; for the right margin, 100 and -2 lie
        // just outside or below 0 to 99 and the empty text holds no number.
        stored.attribute("calloutMode").set_value(mode);
        stored.attribute("calloutMarginRight").set_value(right);
        CGraphicTool t;
        // Starts from values that are neither the defaults nor the stored ones. The expected 5
        // shows that a missing or refused margin is set to its default rather than left at 1,
        // while the valid top margin of 14 is still read.
        t.CalloutType = kCalloutLeader;
        t.CalloutMargin = {1, 1, 1, 1};
        t.Load(state);
        EXPECT_EQ(t.CalloutType, kCalloutRectangle);
        EXPECT_EQ(t.CalloutMargin.left, 5);
        EXPECT_EQ(t.CalloutMargin.top, 14);
        EXPECT_EQ(t.CalloutMargin.right, 5);
    }
}

// The box is the text plus its margins, centred in the button: 30 + 5 + 5 = 40 wide and 12 + 5 + 5
// = 22 high around (50, 25), which gives 30 to 70 across and 14 to 36 down.
TEST(CalloutPreview, TheBoxSitsInTheButtonWithItsTailOrLeaderToTheLowerLeftCorner)
{
    // A button (0, 0, 100, 50), margins 5, a text of 30 × 12 pixels: the box
    // runs from (30, 14) to (70, 36).
    const CGraphicTool::Margins m{5, 5, 5, 5};
    // The tail leaves the left edge 2 pixels below the leader's start at (30, 32), runs to the
    // button's lower left corner and returns 2 pixels above that start.
    const QPoint tail[] = {{30, 34}, {0, 50}, {30, 30}};
    struct Case {
        int32_t type;
        // Index of the first tail point. The tail sits between the last corner point and the
        // closing one: a rectangle has corners at 0 to 3, the tail at 4 to 6 and the closing point
        // at 7, while a rounded box has 16 corner points before it.
        int tailAt;
        QPoint first;
    };
    // Rounded: a 40 × 22 box has corner offsets 3, 0 and 1.
    for (const Case& c : {Case{kCalloutRectangle, 4, {30, 14}}, Case{kCalloutRounded, 16, {30, 17}}, Case{kCalloutLeader, 16, {30, 17}}}) {
        SCOPED_TRACE(c.type);
        const CalloutPreviewShape s = CalloutPreviewGeometry(0, 0, 100, 50, 30, 12, c.type, m);
        EXPECT_EQ(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)), QRect(QPoint(30, 14), QPoint(70, 36)));
        ASSERT_EQ(s.outline.size(), (c.type == kCalloutRectangle ? 5 : 17) + 3);
        EXPECT_EQ(s.outline.front(), c.first);
        EXPECT_EQ(s.outline.back(), c.first) << "closed";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.outline[c.tailAt + i], tail[i]) << i;
        EXPECT_EQ(s.leaderStart, QPoint(30, 32));
        EXPECT_EQ(s.anchor, QPoint(0, 50));
    }
    // The box keeps 10 pixels from the left and bottom edges.
    const CalloutPreviewShape tight = CalloutPreviewGeometry(0, 0, 40, 30, 60, 20, kCalloutRectangle, m);
    EXPECT_EQ(tight.left, 10);
    EXPECT_EQ(tight.bottom, 20);
}
