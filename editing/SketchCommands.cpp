// What the sketch commands share: the active frame, the sketch's counts,
// the vertex under the mouse, the redraw of the sketch and the click handed
// to the view as if the user had made it.
#include "editing/SketchCommands.h"

#include <QWidget>

#include "document/CKestrava3View.h"
#include "document/MapEditState.h"
#include "editing/CViewEditTools.h"
#include "editing/EditingFrames.h"
#include "editing/SketchStep.h"
#include "engine/control/MapCtrlEventSink.h"

namespace {
// How near the mouse a vertex must lie, in pixels.
constexpr double kVertexUnderMousePixels = 4.0;
}  // namespace

CMapFrameData* SketchCommands::frame() const { return kv::editing::ActiveFrame(&view_); }

bool SketchCommands::editing() const
{
    const CMapFrameData* f = frame();
    return f && f->IsEditing;
}

IGeometryEditTool* SketchCommands::editor() const { return view_.editState().geometryEditTool().get(); }

int SketchCommands::partCount() const { return editor() ? editor()->partCount() : 0; }

int SketchCommands::vertexCount(int part) const
{
    return part >= 0 && part < partCount() ? editor()->vertexCount(part) : 0;
}

int SketchCommands::frameSketchKind() const
{
    const CMapFrameData* f = frame();
    return f ? f->EditTargetKind : 0;
}

std::optional<WKSPoint> SketchCommands::lastMouseMapPoint() const
{
    const QPoint at = view_.lastMousePoint();
    if (at.x() == -1 || at.y() == -1) return std::nullopt;
    const auto t = view_.displayTransformation();
    if (!t) return std::nullopt;
    return t->deviceToMap(at.x(), at.y());
}

std::optional<std::pair<int, int>> SketchCommands::vertexUnderMouse() const
{
    const std::optional<WKSPoint> p = lastMouseMapPoint();
    if (!p || !editor()) return std::nullopt;
    int32_t part = -1, vertex = -1;
    editor()->hitTestVertex(p->x, p->y, view_.DeviceToMapDistance(kVertexUnderMousePixels), part, vertex);
    if (part < 0 || vertex < 0) return std::nullopt;
    return std::pair<int, int>(part, vertex);
}

void SketchCommands::redrawSketch() const
{
    // The sketch is painted over the map picture at every repaint of the map window.
    const auto control = view_.mapControl();
    if (QWidget* w = control ? control->widget() : nullptr) w->update();
}

void SketchCommands::clickAt(QPoint device) const
{
    kv::engine::MapCtrlEventSink* sink = view_.mapEventSink();
    const auto t = view_.displayTransformation();
    if (!sink || !t) return;
    const WKSPoint p = t->deviceToMap(device.x(), device.y());
    sink->onMouseDown(kButtonLeft, 0, device.x(), device.y(), p.x, p.y);
}

void SketchCommands::clickAtMapPoint(double x, double y) const
{
    const auto t = view_.displayTransformation();
    if (!t) return;
    const QPointF device = t->mapToDevice(x, y);
    // Typed coordinates are kept as typed: the press goes through the view's
    // handling of its map control's events as a click would, but the current
    // editing tool takes the map point itself, where the click's pixel would
    // move it to the pixel's centre and let it snap.
    CViewEditTools* tools = CViewEditTools::of(&view_);
    if (tools) tools->PressNextAt(WKSPoint{x, y});
    clickAt(device.toPoint());
    if (tools) tools->PressNextAt(std::nullopt);
}

void SketchCommands::removeVertex(int part, int vertex) const
{
    SketchStep step(editor());
    editor()->removeVertex(part, vertex);
    // A part without vertices is no part of the shape.
    if (editor()->vertexCount(part) == 0) editor()->removePart(part);
}
