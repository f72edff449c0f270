// The Draw toolbar's drawing tools: each command prepares its tool object
// with the default styles and makes it the current tool of the view shown,
// the map's or the page layout's. The tools hand what they draw to that
// view, which adds it as one undo step. Picture places a picture file.
#include <algorithm>

#include "app/CMainFrame.h"
#include "app/DrawStyleControls.h"
#include "app/PlaceholderViews.h"
#include "document/CDlgDefaultStyle.h"
#include "document/CKestrava3View.h"
#include "document/GraphicsChanges.h"
#include "document/PictureFile.h"
#include "document/tools/CGraphicTool.h"
#include "document/tools/DrawingTools.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComObject.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

struct DrawingToolSet {
    CGraphicTool styles;
    ComPtr<kv::draw::DrawShapeTool> shape;
    ComPtr<kv::draw::DrawMarkerTool> marker;
    ComPtr<kv::draw::DrawTextTool> text;
    ComPtr<kv::draw::RotateGraphicsTool> rotate;
    ComPtr<kv::draw::EditVerticesTool> vertices;
};

namespace {

// The drawing commands that have a tool, with the shape or text kind they set.
struct DrawingCommand {
    int id;
    int32_t kind;      // 0: not the shape tool
    int32_t textKind;  // 0: not the text tool
};
constexpr DrawingCommand kDrawingCommands[] = {
    {ID_DRAW_RECTANGLE, kv::draw::kDrawRectangle, 0},
    {ID_DRAW_ELLIPSE, kv::draw::kDrawEllipse, 0},
    {ID_DRAW_POLYLINE, kv::draw::kDrawPolyline, 0},
    {ID_DRAW_POLYGON, kv::draw::kDrawPolygon, 0},
    {ID_DRAW_FREEHAND, kv::draw::kDrawFreehand, 0},
    {ID_DRAW_MARKER, 0, 0},
    {ID_DRAW_TEXT, 0, kv::draw::kTextKindPlain},
    {ID_DRAW_RECTANGLE_TEXT, 0, kv::draw::kTextKindRectangle},
    {ID_DRAW_ELLIPSE_TEXT, 0, kv::draw::kTextKindEllipse},
    {ID_DRAW_CALLOUT, 0, kv::draw::kTextKindCallout},
    {ID_DRAW_ROTATE, 0, 0},
    {ID_DRAW_EDIT_VERTICES, 0, 0},
};

// The graphic Edit Vertices works on: the one selected line or polygon.
ComPtr<IMapElement> vertexEditTarget(CMainFrame& frame)
{
    auto selection = DrawingSelection(frame, frame.programParts().document);
    if (!selection || selection->selectedCount() != 1) return {};
    auto element = selection->selected(0);
    return element.query<IGeometryElement>() ? element : ComPtr<IMapElement>();
}

// Rotate: rectangles, lines, polygons and markers turn; texts keep their
// angle. The page turns its graphics with its own Rotate commands.
bool turnableSelected(CMainFrame& frame)
{
    if (frame.layoutShown()) return false;
    auto selection = DrawingSelection(frame, frame.programParts().document);
    for (int32_t i = 0; selection && i < selection->selectedCount(); ++i) {
        auto e = selection->selected(i);
        if (e.query<IRectangleElement>() || e.query<IGeometryElement>() || e.query<IMarkerElement>()) return true;
    }
    return false;
}

}  // namespace

void CMainFrame::registerDrawingCommands()
{
    for (const DrawingCommand& c : kDrawingCommands) {
        onCommand(c.id, [this, id = c.id] { OnDrawingTool(id); });
        if (c.id != ID_DRAW_ROTATE && c.id != ID_DRAW_EDIT_VERTICES)
            onUpdate(c.id, [this](kv::framework::CmdUI& ui) { OnUpdateDrawingTool(ui); });
    }
    onUpdate(ID_DRAW_ROTATE, [this](kv::framework::CmdUI& ui) {
        ui.Enable(turnableSelected(*this));
        ui.SetCheck(mapViewSettings().currentToolId == ui.id());
    });
    onUpdate(ID_DRAW_EDIT_VERTICES, [this](kv::framework::CmdUI& ui) {
        ui.Enable(static_cast<bool>(vertexEditTarget(*this)));
        ui.SetCheck(mapViewSettings().currentToolId == ui.id());
    });
    // The font and colour controls (the frame owns them). Restored bars get
    // their controls again; with a template's bars kept the colour buttons
    // and font checks show the styles the template brought.
    auto* controls = new DrawStyleControls(bars_, parts_.document, graphicStyles());
    connect(this, &CMainFrame::toolbarsReset, controls, [controls](bool templateKept) {
        if (templateKept)
            controls->SyncDrawingToolbar();
        else
            controls->Install();
    });
    onCommand(ID_DRAW_DEFAULT_STYLE, [this] {
        CDlgDefaultStyle dialog(graphicStyles(), this);
        if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return;
        graphicStyles().CopyFrom(dialog.working(), true);
        if (DrawStyleControls* controls = DrawStyleControls::of(*this)) controls->SyncDrawingToolbar();
    });
    onUpdate(ID_DRAW_DEFAULT_STYLE, [](kv::framework::CmdUI& ui) { ui.Enable(true); });
    // Picture on the map (the page layout takes the command itself while it is shown).
    onCommand(ID_DRAW_PICTURE, [this] {
        CKestrava3View* view = mapViewWnd();
        if (!view || layoutShown()) return;
        const QString path = ChoosePictureFile(this);
        if (!path.isEmpty()) view->InsertPictureFile(path);
    });
    onUpdate(ID_DRAW_PICTURE, [this](kv::framework::CmdUI& ui) {
        ui.Enable(mapViewWnd() != nullptr && !layoutShown());
        ui.SetCheck(false);
    });
}

CGraphicTool& CMainFrame::graphicStyles()
{
    drawingTool(0);
    return drawing_->styles;
}

ComPtr<IUnknown> CMainFrame::drawingTool(int id)
{
    if (!drawing_) {
        drawing_ = std::make_shared<DrawingToolSet>();
        // The view of the moment takes the element: a new document brings a new view.
        auto sink = [this](IMapElement* element) {
            if (layoutShown()) {
                if (layoutView_) layoutView_->addDrawnElement(element, mapViewSettings().currentToolId);
            } else if (CKestrava3View* view = mapViewWnd()) {
                view->addGraphicWithUndo(element);
            }
        };
        drawing_->shape = kv::com::make<kv::draw::DrawShapeTool>(drawing_->styles, sink);
        drawing_->marker = kv::com::make<kv::draw::DrawMarkerTool>(drawing_->styles, sink);
        drawing_->text = kv::com::make<kv::draw::DrawTextTool>(drawing_->styles, sink);
        drawing_->rotate = kv::com::make<kv::draw::RotateGraphicsTool>(
            drawing_->styles,
            [this](WKSEnvelope& box) {
                auto selection = DrawingSelection(*this, parts_.document);
                if (!selection || selection->selectedCount() <= 0) return false;
                box = selection->selected(0)->bounds();
                for (int32_t i = 1; i < selection->selectedCount(); ++i) {
                    const WKSEnvelope e = selection->selected(i)->bounds();
                    box = {std::min(box.minx, e.minx), std::min(box.miny, e.miny), std::max(box.maxx, e.maxx),
                           std::max(box.maxy, e.maxy)};
                }
                return true;
            },
            [this](double degrees) {
                auto selection = DrawingSelection(*this, parts_.document);
                if (CKestrava3View* view = mapViewWnd(); view && selection)
                    ChangeSelectionWithUndo(*view, [&] { return selection->rotate(degrees); });
            });
        drawing_->vertices = kv::com::make<kv::draw::EditVerticesTool>(
            drawing_->styles, [this] { return vertexEditTarget(*this); },
            [this](const std::function<bool(IMapElement*)>& change) {
                if (layoutShown()) {
                    if (layoutView_) layoutView_->changeSelectedGraphics(change);
                } else if (CKestrava3View* view = mapViewWnd()) {
                    ChangeSelectedGraphics(*view, change);
                }
            });
    }
    switch (id) {
    case ID_DRAW_RECTANGLE:
    case ID_DRAW_ELLIPSE:
    case ID_DRAW_POLYLINE:
    case ID_DRAW_POLYGON:
    case ID_DRAW_FREEHAND: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->shape.get()));
    case ID_DRAW_MARKER: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->marker.get()));
    case ID_DRAW_TEXT:
    case ID_DRAW_RECTANGLE_TEXT:
    case ID_DRAW_ELLIPSE_TEXT:
    case ID_DRAW_CALLOUT: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->text.get()));
    case ID_DRAW_ROTATE: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->rotate.get()));
    case ID_DRAW_EDIT_VERTICES: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->vertices.get()));
    default: return {};
    }
}

void CMainFrame::OnDrawingTool(int id)
{
    CKestrava3View* view = mapViewWnd();
    ComPtr<IUnknown> tool = drawingTool(id);
    const bool page = layoutShown();
    if (!view || !tool || (page && (id == ID_DRAW_ROTATE || !(layoutView_ && layoutView_->drawingGraphics())))) return;
    for (const DrawingCommand& c : kDrawingCommands) {
        if (c.id != id) continue;
        if (c.kind) drawing_->shape->setKind(c.kind);
        if (c.textKind) drawing_->text->setKind(c.textKind);
    }
    // Texts on the page grow with the sheet.
    drawing_->text->setSizeFactor(page ? layoutView_->pageScaleToA4() : 1);
    auto command = tool.query<IKvCommand>();
    auto asTool = tool.query<ITool>();
    if (!command || !asTool) return;
    if (page) {
        if (!layoutView_->setDrawingTool(asTool.get())) return;
    } else {
        view->SetCurrentMapTool(command.get());
    }
    mapViewSettings().currentToolId = id;
}

bool CMainFrame::drawingToolCommand(int id)
{
    for (const DrawingCommand& c : kDrawingCommands)
        if (c.id == id) return true;
    return false;
}

void CMainFrame::OnUpdateDrawingTool(kv::framework::CmdUI& ui)
{
    // The controls follow the graphics of the view shown now.
    if (DrawStyleControls* controls = DrawStyleControls::of(*this)) controls->FollowGraphicsSelection();
    // On the page the tools draw once the sheet can take graphics.
    const bool page = layoutShown();
    ui.Enable(mapViewWnd() != nullptr && (!page || (layoutView_ && layoutView_->drawingGraphics())));
    ui.SetCheck(mapViewSettings().currentToolId == ui.id());
}
