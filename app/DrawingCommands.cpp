// The Draw toolbar's drawing tools: each command prepares its tool object
// with the default styles and makes it the map's current tool. The tools
// hand what they draw to the map view, which adds it as one undo step.
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "document/tools/CGraphicTool.h"
#include "document/tools/DrawingTools.h"
#include "platform/com/ComObject.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

struct DrawingToolSet {
    CGraphicTool styles;
    ComPtr<kv::draw::DrawShapeTool> shape;
    ComPtr<kv::draw::DrawMarkerTool> marker;
    ComPtr<kv::draw::DrawTextTool> text;
};

namespace {

// The drawing commands that have a tool, with the shape kind they set.
struct DrawingCommand {
    int id;
    int32_t kind;  // 0: not the shape tool
};
constexpr DrawingCommand kDrawingCommands[] = {
    {ID_DRAW_RECTANGLE, kv::draw::kDrawRectangle}, {ID_DRAW_ELLIPSE, kv::draw::kDrawEllipse},
    {ID_DRAW_POLYLINE, kv::draw::kDrawPolyline},   {ID_DRAW_POLYGON, kv::draw::kDrawPolygon},
    {ID_DRAW_FREEHAND, kv::draw::kDrawFreehand},   {ID_DRAW_MARKER, 0},
    {ID_DRAW_TEXT, 0},
};

}  // namespace

void CMainFrame::registerDrawingCommands()
{
    for (const DrawingCommand& c : kDrawingCommands) {
        onCommand(c.id, [this, id = c.id] { OnDrawingTool(id); });
        onUpdate(c.id, [this](kv::framework::CmdUI& ui) { OnUpdateDrawingTool(ui); });
    }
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
            if (CKestrava3View* view = mapViewWnd()) view->addGraphicWithUndo(element);
        };
        drawing_->shape = kv::com::make<kv::draw::DrawShapeTool>(drawing_->styles, sink);
        drawing_->marker = kv::com::make<kv::draw::DrawMarkerTool>(drawing_->styles, sink);
        drawing_->text = kv::com::make<kv::draw::DrawTextTool>(drawing_->styles, sink);
    }
    switch (id) {
    case ID_DRAW_RECTANGLE:
    case ID_DRAW_ELLIPSE:
    case ID_DRAW_POLYLINE:
    case ID_DRAW_POLYGON:
    case ID_DRAW_FREEHAND: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->shape.get()));
    case ID_DRAW_MARKER: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->marker.get()));
    case ID_DRAW_TEXT: return ComPtr<IUnknown>(static_cast<IKvCommand*>(drawing_->text.get()));
    default: return {};
    }
}

void CMainFrame::OnDrawingTool(int id)
{
    CKestrava3View* view = mapViewWnd();
    ComPtr<IUnknown> tool = drawingTool(id);
    if (!view || !tool || layoutShown()) return;
    for (const DrawingCommand& c : kDrawingCommands)
        if (c.id == id && c.kind) drawing_->shape->setKind(c.kind);
    auto command = tool.query<IKvCommand>();
    if (!command || !tool.query<ITool>()) return;
    view->SetCurrentMapTool(command.get());
    mapViewSettings().currentToolId = id;
}

void CMainFrame::OnUpdateDrawingTool(kv::framework::CmdUI& ui)
{
    // Drawing on the page comes with the page layout's own tools.
    ui.Enable(mapViewWnd() != nullptr && !layoutShown());
    ui.SetCheck(mapViewSettings().currentToolId == ui.id());
}
