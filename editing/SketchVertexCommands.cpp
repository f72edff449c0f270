// The sketch vertex commands: Move To, Offset, Insert Vertex, Delete Vertex
// and Flip, and when they are available.
#include <vector>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "editing/CDlgXY.h"
#include "editing/CVertexWnd.h"
#include "editing/EditPanes.h"
#include "editing/SketchCommands.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

void SketchCommands::OnMoveVertexTo()
{
    const std::optional<WKSPoint> mouse = lastMouseMapPoint();
    const auto under = mouse ? vertexUnderMouse() : std::nullopt;
    CDlgXY dialog(&view_);
    dialog.SetCaption(LoadLocalizedString(kv::ids::IDS_MOVE_VERTEX_TO_X_Y));
    if (mouse) {
        dialog.m_x = mouse->x;
        dialog.m_y = mouse->y;
    }
    if (dialog.DoModal() != 1) return;
    if (under) {
        editor()->moveVertex(under->first, under->second, SketchVertex{dialog.m_x, dialog.m_y, 0.0, 0.0});
        redrawSketch();
        return;
    }
    // No vertex to move: the current sketch tool adds one there, as for a click.
    clickAtMapPoint(dialog.m_x, dialog.m_y);
}

void SketchCommands::OnOffsetVertex()
{
    if (!editor()) return;
    const auto under = vertexUnderMouse();
    // The base point: the vertex under the mouse, else the last vertex of the last part.
    WKSPoint base{-1.0, -1.0};
    const int parts = partCount();
    if (parts > 0 && vertexCount(parts - 1) > 0) {
        const SketchVertex last = editor()->vertex(parts - 1, vertexCount(parts - 1) - 1);
        base = {last.x, last.y};
    }
    CDlgXY dialog(&view_);
    dialog.SetCaption(LoadLocalizedString(kv::ids::IDS_OFFSET_VERTEX_X_Y));
    if (under) {
        const SketchVertex v = editor()->vertex(under->first, under->second);
        base = {v.x, v.y};
    } else if (const std::optional<WKSPoint> mouse = lastMouseMapPoint(); mouse && !(base.x == -1.0 && base.y == -1.0)) {
        // Confirming the proposed offsets puts the new vertex where the mouse is.
        dialog.m_x = mouse->x - base.x;
        dialog.m_y = mouse->y - base.y;
    }
    if (dialog.DoModal() != 1) return;
    if (dialog.m_x == 0.0 && dialog.m_y == 0.0) return;
    const double x = base.x + dialog.m_x, y = base.y + dialog.m_y;
    if (under) {
        editor()->moveVertex(under->first, under->second, SketchVertex{x, y, 0.0, 0.0});
        redrawSketch();
        return;
    }
    clickAtMapPoint(x, y);
}

void SketchCommands::OnInsertVertex()
{
    const auto t = view_.displayTransformation();
    if (!t || !editor()) return;
    // The clicked point itself goes into the sketch, after the segment's first vertex.
    const WKSPoint p = t->deviceToMap(view_.contextPoint().point.x(), view_.contextPoint().point.y());
    int32_t part = -1, vertex = -1;
    editor()->hitTestSegment(p.x, p.y, -1.0, part, vertex);
    if (part < 0 || vertex < 0) return;
    editor()->insertVertex(part, vertex + 1, SketchVertex{p.x, p.y, 0.0, 0.0});
    redrawSketch();
    // The shown vertex pane lists the new vertex and selects it.
    if (CVertexWnd* pane = kv::editing::VertexPane(); pane && pane->isVisible()) pane->SelectInsertedVertex(part, vertex + 1);
}

void SketchCommands::OnDeleteVertex()
{
    const auto under = vertexUnderMouse();
    if (!under) return;
    removeVertex(under->first, under->second);
    redrawSketch();
}

void SketchCommands::OnFlipSketch()
{
    const int part = partCount() - 1;
    const int count = vertexCount(part);
    if (count < 1) return;
    // Only the last part turns round; the others keep their direction.
    std::vector<SketchVertex> reversed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) reversed[static_cast<size_t>(count - 1 - i)] = editor()->vertex(part, i);
    editor()->replaceVertices(part, reversed.data(), count);
    redrawSketch();
}

void SketchCommands::OnUpdateVertexUnderMouse(kv::framework::CmdUI& ui)
{
    ui.Enable(editing() && vertexUnderMouse().has_value());
}

void SketchCommands::OnUpdateOffsetVertex(kv::framework::CmdUI& ui)
{
    // With no vertex under the mouse the offset is taken from the last vertex.
    const int parts = partCount();
    ui.Enable(editing() && parts > 0 && vertexCount(parts - 1) > 0);
}

void SketchCommands::OnUpdateInsertVertex(kv::framework::CmdUI& ui)
{
    // The Arc tool places its vertices on a circle: none may be inserted then.
    ui.Enable(editing() && mapViewSettings().currentToolId != kv::ids::ID_EDITOR_ARC_TOOL);
}

void SketchCommands::OnUpdateFlipSketch(kv::framework::CmdUI& ui)
{
    const int parts = partCount();
    ui.Enable(editing() && (frameSketchKind() & 0xFF) != 1 && parts > 0 && vertexCount(parts - 1) >= 2);
}
