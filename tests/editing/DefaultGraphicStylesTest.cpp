// The default styles of new graphics: the toolbar colours reach the chosen
// symbols, the Default Graphic Styles dialog edits copies that new graphics
// take on OK, and the styles travel with the workspace state.
#include <gtest/gtest.h>

#include <QDialog>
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
    CGraphicTool t;
    t.markerSymbol = t.makeMarkerSymbol();
    t.textSymbol = t.makeTextSymbol();
    t.fillSymbol = t.makeFillSymbol();
    t.lineSymbol = t.makeLineSymbol();
    t.calloutTextSymbol = t.makeCalloutTextSymbol();
    t.calloutFillSymbol = t.makeCalloutFillSymbol();
    return t;
}

int32_t outlineStyle(IFillSymbol* fill) { return fill->outline().query<ISimpleLineSymbol>()->style(); }
int32_t fillStyle(IFillSymbol* fill) { return kv::com::query<ISimpleFillSymbol>(fill)->style(); }

ComPtr<IFillSymbol> hatchedFill(uint32_t color)
{
    auto fill = kv::com::createInstance<IFillSymbol>(kv::engine::CLSID_LineFillSymbol);
    fill->setColor(color);
    return fill;
}

}  // namespace

// The symbol classes are registered by the program.
struct DefaultStylesInProgram : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(program.start());
        program.view->ZoomToExtent({0, 0, 1000, 700}, false);
        graphics = MapGraphicsLayer(program.view->GetActiveMap().get());
        ASSERT_TRUE(graphics);
    }
    void TearDown() override { program.frame->graphicStyles().CreateDefaultSymbols(); }
    QPoint at(double x, double y) const { return program.view->displayTransformation()->mapToDevice(x, y).toPoint(); }
    // Draws a rectangle on the map and returns it.
    ComPtr<IMapElement> drawRectangle()
    {
        EXPECT_TRUE(program.frame->router()->execute(ID_DRAW_RECTANGLE));
        QWidget* map = program.view->mapControl()->widget();
        const QPoint a = at(100, 100), b = at(300, 250);
        QTest::mousePress(map, Qt::LeftButton, {}, a);
        QTest::mouseMove(map, (a + b) / 2);
        QTest::mouseMove(map, b);
        QTest::mouseRelease(map, Qt::LeftButton, {}, b);
        return graphics->element(graphics->count() - 1);
    }
    // Runs the dialog: chooses a hatched fill of the colour, then OK or Cancel.
    void chooseFill(uint32_t color, int answer)
    {
        UiSeam::setDialogResponder([&, color, answer](QDialog& d) -> int {
            auto* fill = d.findChild<CSymbolButton*>(QStringLiteral("fill"));
            EXPECT_TRUE(fill);
            if (!fill) return kv::framework::IDCANCEL;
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

    kv::framework::ScopedResponders responders;
    kv::test::ShownProgram program;
    ComPtr<IGraphicsLayer> graphics;
};

TEST_F(DefaultStylesInProgram, ToolbarColoursReachTheChosenSymbols)
{
    CGraphicTool t = chosenSymbols();
    t.SetLineColor(kNoColor);
    EXPECT_EQ(t.lineColor, kNoColor);
    EXPECT_EQ(t.lineSymbol->color(), 0u);
    for (IFillSymbol* f : {t.fillSymbol.get(), t.calloutFillSymbol.get()}) EXPECT_EQ(outlineStyle(f), kLineNone);
    EXPECT_EQ(outlineStyle(t.makeFillSymbol().get()), kLineNone) << "new graphics take it";
    t.SetLineColor(0x0000FF);
    for (IFillSymbol* f : {t.fillSymbol.get(), t.calloutFillSymbol.get()}) {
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
    t.SetTextColor(0x123456);
    EXPECT_EQ(t.makeTextSymbol()->color(), 0x123456u);
    EXPECT_EQ(t.makeCalloutTextSymbol()->color(), 0x123456u);
}

TEST_F(DefaultStylesInProgram, CopiesDifferFromTheSourceButDrawTheSameSharedOnesAreTheSame)
{
    CGraphicTool source = chosenSymbols();
    source.fillSymbol->setColor(0x336699);
    source.fontSize = 17;
    for (bool share : {false, true}) {
        CGraphicTool t;
        t.CopyFrom(source, share);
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

TEST_F(DefaultStylesInProgram, TheCalloutMarginStopsAt0And99)
{
    auto fill = CGraphicTool().makeCalloutFillSymbol();
    CDlgCalloutStyle dialog(fill.get(), 5, nullptr);
    auto* margin = dialog.findChild<QSpinBox*>(QStringLiteral("margin"));
    ASSERT_TRUE(margin);
    for (auto [typed, kept] : {std::pair{-3, 0}, std::pair{150, 99}, std::pair{12, 12}}) {
        margin->setValue(typed);
        EXPECT_EQ(dialog.margin(), kept) << typed;
    }
    EXPECT_NE(dialog.fill().get(), fill.get()) << "the dialog edits a copy";
}

TEST_F(DefaultStylesInProgram, NewGraphicsTakeTheFillChosenInTheDialogOnlyAfterOK)
{
    chooseFill(0x2040A0, kv::framework::IDCANCEL);
    auto fill = kv::com::query<IFillSymbol>(drawRectangle()->symbol().get());
    ASSERT_TRUE(fill);
    EXPECT_FALSE(kv::com::query<ILineFillSymbol>(fill.get())) << "Cancel changes nothing";

    chooseFill(0x2040A0, kv::framework::IDOK);
    auto first = drawRectangle();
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
    for (const char* child : {"DrawMarkSym", "DrawTextSym", "DrawFillSym", "DrawLineSym", "CalloutTextSym", "CalloutFillSym"})
        EXPECT_TRUE(stored.child(child).attribute("clsid")) << child;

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

    auto drawnFill = [this] {
        graphics = MapGraphicsLayer(program.view->GetActiveMap().get());
        EXPECT_TRUE(graphics);
        return graphics ? kv::com::query<IFillSymbol>(drawRectangle()->symbol().get()) : ComPtr<IFillSymbol>();
    };
    program.doc->SetModifiedFlag(false);
    ASSERT_TRUE(program.frame->router()->execute(ID_FILE_NEW));
    auto fill = drawnFill();
    ASSERT_TRUE(fill);
    EXPECT_FALSE(kv::com::query<ILineFillSymbol>(fill.get())) << "the last document's fill stays with it";
    EXPECT_EQ(fill->color(), 0xBDFFD5u);
    EXPECT_EQ(program.frame->graphicStyles().fillColor, 0xBDFFD5u) << "the Fill Color button shows the default";

    program.doc->SetModifiedFlag(false);
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    auto hatched = kv::com::query<ILineFillSymbol>(drawnFill().get());
    ASSERT_TRUE(hatched) << "the document brings the styles it was saved with";
    EXPECT_EQ(hatched->color(), 0x3070B0u);
}
