#include "engine/editing/SketchTool.h"

#include <cmath>
#include <numbers>

#include "engine/control/SketchValueDialog.h"
#include "engine/editing/EditTasks.h"

namespace kv::engine {

namespace {

constexpr double kSketchDegree = std::numbers::pi / 180.0;

double sketchDegreesOf(double radians)
{
    double d = radians / kSketchDegree;
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

}  // namespace

SketchTool::Signature SketchTool::signature()
{
    Signature s;
    if (!editor_) return s;
    s.parts = editor_->partCount();
    if (s.parts > 0) s.vertices = editor_->vertexCount(s.parts - 1);
    lastVertex(s.last);
    return s;
}

bool SketchTool::drawingOwnSketch()
{
    if (!editor_ || editor_->partCount() == 0) return true;
    bool any = false;
    for (int32_t i = 0; i < editor_->partCount() && !any; ++i) any = editor_->vertexCount(i) > 0;
    if (!any) return true;
    // In a session the task says it: Modify Feature works on the shape loaded
    // from its feature (a press on a vertex drags it), though like every task
    // it takes the sketch when it is finished; any other task gets one drawn.
    if (environment_) {
        auto task = environment_->currentTask();
        return !task || kv::com::query<IModifyFeatureTask>(task.get()) == nullptr;
    }
    return signature() == own_;
}

void SketchTool::resetConstruction()
{
    length_.reset();
    direction_.reset();
    streaming_ = false;
    dropVertexHold();
}

void SketchTool::setStreamMode(bool on)
{
    stream_ = on;
    streaming_ = false;
}

void SketchTool::place(const WKSPoint& p)
{
    addVertex(p);
    own_ = signature();
    length_.reset();
    direction_.reset();
    repaint();
}

WKSPoint SketchTool::constrained(const WKSPoint& p)
{
    WKSPoint last;
    if ((!length_ && !direction_) || !lastVertex(last)) return p;
    const double dx = p.x - last.x, dy = p.y - last.y;
    if (direction_) {
        const double ux = std::cos(*direction_), uy = std::sin(*direction_);
        // Along the held direction: the typed length, else as far as the click reaches.
        const double along = length_ ? *length_ : dx * ux + dy * uy;
        return {last.x + along * ux, last.y + along * uy};
    }
    const double d = std::hypot(dx, dy);
    const double ux = d > 0 ? dx / d : 1.0, uy = d > 0 ? dy / d : 0.0;
    return {last.x + *length_ * ux, last.y + *length_ * uy};
}

bool SketchTool::lastSegmentDirection(double& radians)
{
    WKSPoint a, b;
    if (!lastVertex(b, 0) || !lastVertex(a, 1)) return false;
    if (a.x == b.x && a.y == b.y) return false;
    radians = std::atan2(b.y - a.y, b.x - a.x);
    return true;
}

void SketchTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    auto t = transformation();
    if (button != kButtonLeft || !editor_ || !t) return;
    mouseX_ = x;
    mouseY_ = y;
    // A sketch being modified: a press on one of its vertices may start a drag.
    if (!drawingOwnSketch() && pressVertex(x, y)) return;
    const SnappedPoint at = snapPoint(x, y);
    if (streaming_) {
        // The click that stops the stream adds its vertex unless the stream just put one there.
        streaming_ = false;
        WKSPoint last;
        if (!lastVertex(last) || last.x != at.point.x || last.y != at.point.y) place(at.point);
        return;
    }
    place(constrained(at.point));
    if (stream_ && (editor_->geometryKind() & 0xFF) != 1) {
        streaming_ = true;
        lastStreamed_ = t->mapToDevice(at.point.x, at.point.y);
    }
}

void SketchTool::mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y)
{
    if (dragVertex(button, x, y)) return;
    EditToolBase::mouseMove(button, shift, x, y);
    if (!streaming_ || !cursorValid_) return;
    auto t = transformation();
    const QPointF now = t->mapToDevice(cursorPoint_.point.x, cursorPoint_.point.y);
    if (std::hypot(now.x() - lastStreamed_.x(), now.y() - lastStreamed_.y()) < streamTolerancePixels_) return;
    place(cursorPoint_.point);
    lastStreamed_ = now;
}

void SketchTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !holdsVertex()) return;
    releaseVertex(x, y);
    repaint();
}

void SketchTool::doubleClick()
{
    // The view finishes the sketch; streaming and held constraints end with it.
    streaming_ = false;
    length_.reset();
    direction_.reset();
}

void SketchTool::constrain(int32_t code)
{
    WKSPoint last;
    if (!editor_ || !lastVertex(last)) return;
    // The rubber band's present length and direction are what the dialogs offer first.
    double rubberLength = 0, rubberDirection = 0;
    if (cursorValid_) {
        rubberLength = distanceOf(last, cursorPoint_.point);
        if (rubberLength > 0) rubberDirection = std::atan2(cursorPoint_.point.y - last.y, cursorPoint_.point.x - last.x);
    }
    double previous = 0;
    const bool hasPrevious = lastSegmentDirection(previous);
    QWidget* parent = window();
    switch (code) {
    case 0: {
        std::vector<SketchValueField> f{{QStringLiteral("Length:"), rubberLength}};
        if (AskSketchValues(QStringLiteral("Segment Length"), f, parent)) length_ = std::abs(f[0].value);
        break;
    }
    case 1: {
        std::vector<SketchValueField> f{{QStringLiteral("Direction (degrees):"), sketchDegreesOf(rubberDirection)}};
        if (AskSketchValues(QStringLiteral("Direction"), f, parent)) direction_ = f[0].value * kSketchDegree;
        break;
    }
    case 2: {
        if (!hasPrevious) return;
        std::vector<SketchValueField> f{{QStringLiteral("Deflection (degrees):"), 0.0}};
        if (AskSketchValues(QStringLiteral("Deflection"), f, parent)) direction_ = previous + f[0].value * kSketchDegree;
        break;
    }
    case 3: {
        std::vector<SketchValueField> f{{QStringLiteral("Length:"), rubberLength},
                                        {QStringLiteral("Direction (degrees):"), sketchDegreesOf(rubberDirection)}};
        if (!AskSketchValues(QStringLiteral("Length and Direction"), f, parent)) return;
        const double a = f[1].value * kSketchDegree;
        place({last.x + f[0].value * std::cos(a), last.y + f[0].value * std::sin(a)});
        return;
    }
    case 4: {
        std::vector<SketchValueField> f{{QStringLiteral("Deflection (degrees):"), 0.0},
                                        {QStringLiteral("Length:"), rubberLength}};
        if (!AskSketchValues(QStringLiteral("Segment Deflection"), f, parent)) return;
        const double a = (hasPrevious ? previous : 0.0) + f[0].value * kSketchDegree;
        place({last.x + f[1].value * std::cos(a), last.y + f[1].value * std::sin(a)});
        return;
    }
    case 5:
    case 6: {
        WKSPoint a, b;
        double along = 0;
        if (mouseX_ >= 0 && edgeNear(mouseX_, mouseY_, a, b) && (a.x != b.x || a.y != b.y))
            along = std::atan2(b.y - a.y, b.x - a.x);
        else if (!lastSegmentDirection(along))
            return;
        direction_ = code == 5 ? along + std::numbers::pi / 2 : along;
        break;
    }
    default: return;
    }
    repaint();
}

void SketchTool::drawUnderSketch(QPainter& painter, IDisplayTransformation* t)
{
    WKSPoint last;
    if (!cursorValid_ || holdsVertex() || !editor_ || !lastVertex(last)) return;
    const int kind = editor_->geometryKind() & 0xFF;
    // Points have no segment to show, and a sketch being modified is
    // reshaped by dragging, not drawn on.
    if (kind == 1 || !drawingOwnSketch()) return;
    // Where a click would put the next vertex: the rubber band from the last
    // vertex and, for a polygon, the line that will close it to the first
    // vertex of the part.
    const WKSPoint next = constrained(cursorPoint_.point);
    const QPointF to = t->mapToDevice(next.x, next.y);
    painter.save();
    painter.setPen(QPen(length_ || direction_ ? QColor(0, 0, 200) : QColor(0, 128, 0), 1, Qt::DashLine));
    painter.drawLine(t->mapToDevice(last.x, last.y), to);
    const int32_t part = editor_->partCount() - 1;
    if (kind == 3 && part >= 0 && editor_->vertexCount(part) >= 2) {
        const SketchVertex first = editor_->vertex(part, 0);
        painter.drawLine(to, t->mapToDevice(first.x, first.y));
    }
    painter.restore();
}

void SketchTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    WKSPoint last;
    if ((!length_ && !direction_) || !cursorValid_ || !lastVertex(last)) return;
    // Where a click would put the constrained vertex.
    const WKSPoint next = constrained(cursorPoint_.point);
    drawMarker(painter, t->mapToDevice(next.x, next.y), QColor(0, 0, 200));
}

}  // namespace kv::engine
