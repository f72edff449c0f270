// The Draw toolbar's tools on the page: the frame makes them current on the
// layout target, which hands them the page's mouse in view pixels and the
// page's transformation, so they draw in page millimetres. What they draw
// joins the page as one undo step; their changes to the selected graphics
// (moved vertices, fonts, colours) are one undo step each.
#include <QPainter>

#include "document/MapViewSettings.h"
#include "engine/display/IDisplayTransformation.h"
#include "layout/CLayoutView.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// The tools after whose one graphic Select Graphics is current again (a text
// tool stays for the next text).
bool oneShapeTool(int tool)
{
    switch (tool) {
    case ID_DRAW_RECTANGLE:
    case ID_DRAW_ELLIPSE:
    case ID_DRAW_POLYLINE:
    case ID_DRAW_POLYGON:
    case ID_DRAW_MARKER:
    case ID_DRAW_CALLOUT:
    case ID_DRAW_RECTANGLE_TEXT: return true;
    default: return false;
    }
}

QColor colourOf(uint32_t colorref) { return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF); }

}  // namespace

IGraphicsLayer* CLayoutView::drawingGraphics() const { return canInsert() ? graphicsLayer_.get() : nullptr; }

bool CLayoutView::setDrawingTool(ITool* tool)
{
    if (!target_ || (tool && !canInsert())) return false;
    if (!target_->SetCurrentTool(tool)) return false;
    if (tool && isVisible()) setFocus();
    return true;
}

void CLayoutView::OnSelectGraphicsTool()
{
    if (target_) target_->SetCurrentTool(nullptr);
    mapViewSettings().currentToolId = ID_DRAW_SELECT_GRAPHICS;
    setCursor(Qt::ArrowCursor);
    if (isVisible()) setFocus();
}

void CLayoutView::addDrawnElement(IMapElement* element, int tool)
{
    if (!element || !canInsert()) return;
    // Drawn on the sheet: its coordinates are page millimetres.
    element->setFlags(element->flags() | kElementInPageUnits);
    insertElement(element);
    if (oneShapeTool(tool)) OnSelectGraphicsTool();
}

int CLayoutView::changeSelectedGraphics(const std::function<bool(IMapElement*)>& change)
{
    auto s = selection();
    if (!s || !change || s->selectedCount() <= 0) return 0;
    const bool outer = editOpen_;
    if (!outer) BeginPageEdit();
    int changed = 0;
    // The selection may change under the change: take the elements first.
    std::vector<ComPtr<IMapElement>> elements;
    for (int32_t i = 0; i < s->selectedCount(); ++i) elements.push_back(s->selected(i));
    for (const auto& e : elements)
        if (change(e.get())) ++changed;
    if (!outer) EndPageEdit();
    if (changed > 0) update();
    return changed;
}

void CLayoutView::drawSketch(QPainter& painter)
{
    if (!target_ || target_->overlay().empty() || !transformation_) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF poly;
    for (const MapOverlayItem& item : target_->overlay()) {
        poly.clear();
        for (const WKSPoint& m : item.points) poly << transformation_->mapToDevice(m.x, m.y);
        painter.setPen(QPen(colourOf(item.color), item.width));
        if (item.markers) {
            painter.setBrush(colourOf(item.color));
            for (const QPointF& d : poly) painter.drawRect(QRectF(d.x() - 2.5, d.y() - 2.5, 5, 5));
        } else if (item.closed) {
            painter.setBrush(item.fillColor == 0xFFFFFFFFu ? QBrush(Qt::NoBrush) : QBrush(colourOf(item.fillColor)));
            painter.drawPolygon(poly);
        } else {
            painter.drawPolyline(poly);
        }
    }
    painter.restore();
}
