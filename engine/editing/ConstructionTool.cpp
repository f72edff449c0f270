/*
 * Passes left clicks to the derived tool's onClick as snapped map points and gives those tools
 * shared helpers for parts and feedback. mouseDown ignores clicks until both an editor and a
 * target are set, so an onClick reached through it can rely on both.
 */
#include "engine/editing/ConstructionTool.h"

namespace kv::engine {

void ConstructionTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !editor_ || !target_) return;
    mouseX_ = x;
    mouseY_ = y;
    onClick(snapPoint(x, y).point, x, y);
    repaint();
}

void ConstructionTool::startOwnPart()
{
    const int32_t parts = editor_->partCount();
    if (parts > 0 && editor_->vertexCount(parts - 1) > 0) editor_->finishPart();
}

// Masking compares the low byte of the kind alone, so flags in higher bits make no difference.
bool ConstructionTool::polygonSketch() { return editor_ && (editor_->geometryKind() & 0xFF) == 3; }

void ConstructionTool::drawClicks(QPainter& painter, IDisplayTransformation* t, bool lineToCursor)
{
    const QColor color(0, 0, 200);
    for (const WKSPoint& c : clicks_) drawMarker(painter, t->mapToDevice(c.x, c.y), color);
    if (lineToCursor && !clicks_.empty() && cursorValid_) {
        painter.setPen(QPen(color, 1, Qt::DashLine));
        painter.drawLine(t->mapToDevice(clicks_.back().x, clicks_.back().y),
                         t->mapToDevice(cursorPoint_.point.x, cursorPoint_.point.y));
    }
}

}  // namespace kv::engine
