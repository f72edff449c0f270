/*
 * Does the mouse, snapping, vertex and drawing work that sketch-editing tools share. Device pixels
 * come in through the mouse methods, snapPoint turns them into map coordinates, and the drawing
 * methods map sketch vertices back to pixels. bind supplies the editor and setHook the view.
 * cursorPoint_ and cursorValid_ carry the last snapped position from a mouse move to the next
 * painting, while heldPart_ and heldVertex_ carry a vertex drag from pressVertex through
 * dragVertex to releaseVertex.
 */
#include "engine/editing/EditToolBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/control/MeasureTools.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;

namespace kv::engine {

namespace {

constexpr int32_t kKeyEscape = 0x1B;
// The sketch's own snapping reach when the frame's snapping names none.
constexpr double kDefaultTolerancePixels = 10.0;
// Pixels the mouse may move while pressed on a vertex before it counts as a drag.
constexpr int kVertexDragStart = 3;
const QColor kSketchLine(0, 128, 0);
const QColor kVertexColor(0, 128, 0);
const QColor kLastVertexColor(220, 0, 0);
const QColor kHighlight(0, 200, 255);
const QColor kSnapColor(255, 0, 255);

bool isVertexLikeSnap(int32_t type) { return type == kSnapVertex || type == kSnapEnd || type == kSnapMidpoint; }

}  // namespace

// Projects p onto the line through a and b and clamps the position to the segment. For a = (0, 0)
// and b = (10, 0), p = (3, 4) gives t = 0.3 and the point (3, 0), while p = (12, 4) gives t = 1.2,
// clamped to 1, and so b. A segment without length gives a.
WKSPoint nearestOnSegment(const WKSPoint& p, const WKSPoint& a, const WKSPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return {a.x + t * dx, a.y + t * dy};
}

double distanceOf(const WKSPoint& a, const WKSPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

void EditToolBase::bind(IGeometryEditTool* editor, IEditEnvironment* environment)
{
    editor_ = editor;
    environment_ = environment;
}

bool EditToolBase::deactivate()
{
    resetConstruction();
    // Without a valid cursor the snap marker isn't painted again until a mouse move sets a new
    // position.
    cursorValid_ = false;
    return true;
}

void EditToolBase::setHook(IUnknown* hook)
{
    target_ = hook ? kv::com::query<ICommandTarget>(hook) : nullptr;
    sketchTarget_ = hook ? kv::com::query<ISketchTarget>(hook) : nullptr;
    // Gathered clicks are dropped when no command target is left to work on.
    if (!target_) resetConstruction();
}

void EditToolBase::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    mouseX_ = x;
    mouseY_ = y;
    cursorPoint_ = snapPoint(x, y);
    // Without a transformation snapPoint hands back raw pixels, which must not be drawn as map
    // coordinates.
    cursorValid_ = transformation() != nullptr;
    repaint();
}

void EditToolBase::keyDown(int32_t keyCode, int32_t)
{
    if (keyCode != kKeyEscape) return;
    resetConstruction();
    repaint();
}

// This and the next three methods answer IDispatch with nothing to offer: no type information, no
// known names and no members. Callers have to use the typed interfaces.
HRESULT EditToolBase::GetTypeInfoCount(uint32_t* n)
{
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
}
HRESULT EditToolBase::GetTypeInfo(uint32_t, LCID, IUnknown** out)
{
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT EditToolBase::GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }
HRESULT EditToolBase::Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*)
{
    return DISP_E_MEMBERNOTFOUND;
}

ComPtr<IDisplayTransformation> EditToolBase::transformation()
{
    return target_ ? target_->displayTransformation() : nullptr;
}

ComPtr<IMap> EditToolBase::map() { return target_ ? target_->targetMap() : nullptr; }

double EditToolBase::pixelsToMap(double pixels)
{
    auto t = transformation();
    // Without a transformation the number comes back unscaled.
    return t ? pixels * t->mapUnitsPerPixel() : pixels;
}

double EditToolBase::tolerancePixels()
{
    if (!snapping_) return kDefaultTolerancePixels;
    // The widest reach the frame's snapping gives any layer.
    double widest = 0;
    // Unit 1 means the tolerances are in map units. They are converted to pixels below: 50 map
    // units at 5 per pixel make 10 pixels.
    const bool mapUnits = snapping_->toleranceUnit() == 1;
    auto t = transformation();
    for (int32_t i = 0; i < snapping_->layerCount(); ++i) {
        int32_t type = 0;
        double tolerance = 0;
        snapping_->layerSnap(snapping_->layer(i).get(), type, tolerance);
        // A layer with snap type 0 doesn't snap, so its tolerance must not widen the reach.
        if (type == 0) continue;
        if (mapUnits && t && t->mapUnitsPerPixel() > 0) tolerance /= t->mapUnitsPerPixel();
        widest = std::max(widest, tolerance);
    }
    return widest > 0 ? widest : kDefaultTolerancePixels;
}

// Runs a normal left click at an exact map position. The device pixels passed to mouseDown are
// rounded, so the unrounded point travels in exactPoint_, which snapPoint returns as it is,
// without snapping.
void EditToolBase::clickAtMapPoint(double x, double y)
{
    auto t = transformation();
    if (!t) return;
    const QPointF device = t->mapToDevice(x, y);
    exactPoint_ = WKSPoint{x, y};
    // Clears the exact point on leaving the function, also when mouseDown throws; otherwise later
    // mouse positions would all resolve to this point.
    struct Forget {
        std::optional<WKSPoint>& point;
        ~Forget() { point.reset(); }
    } forget{exactPoint_};
    mouseDown(kButtonLeft, 0, int32_t(std::lround(device.x())), int32_t(std::lround(device.y())));
}

// Finds the map point a device position stands for. An exact point wins outright; otherwise the
// frame's snapping and the sketch's own vertices and edges each offer a candidate, and the best
// one replaces the plain mouse position. With no candidate the unsnapped point is returned.
SnappedPoint EditToolBase::snapPoint(int32_t x, int32_t y)
{
    SnappedPoint out;
    if (exactPoint_) {
        out.point = *exactPoint_;
        return out;
    }
    auto t = transformation();
    if (!t) {
        out.point = {double(x), double(y)};
        return out;
    }
    const WKSPoint p = t->deviceToMap(x, y);
    out.point = p;
    // Candidates ranked by kind (vertex-like places before edges), then by distance.
    int32_t bestRank = 2;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Rank decides before distance: a vertex 9 units away beats an edge 1 unit away. Both
    // comparisons are strict, so on a full tie the earlier offer stays, which puts the frame's
    // snapping ahead of the sketch.
    auto offer = [&](const WKSPoint& at, const SnapHit& hit) {
        const int32_t rank = isVertexLikeSnap(hit.type) ? 0 : 1;
        const double d = distanceOf(p, at);
        if (rank < bestRank || (rank == bestRank && d < bestDistance)) {
            bestRank = rank;
            bestDistance = d;
            out.point = at;
            out.hit = hit;
        }
    };
    if (snapping_) {
        SnapHit hit;
        if (snapping_->snap(p.x, p.y, t.get(), hit) && hit.type != 0) offer({hit.x, hit.y}, hit);
    }
    const int32_t mask = editor_ ? editor_->sketchSnapMask() : 0;
    if (mask != 0) {
        // The hit tests below work in map coordinates, so the pixel reach is scaled: 10 pixels at
        // 5 map units each reach 50 units.
        const double reach = tolerancePixels() * t->mapUnitsPerPixel();
        int32_t part = -1, vertex = -1;
        if (mask & kSnapVertex) {
            editor_->hitTestVertex(p.x, p.y, reach, part, vertex);
            if (part >= 0) {
                const SketchVertex v = editor_->vertex(part, vertex);
                offer({v.x, v.y}, SnapHit{v.x, v.y, kSnapVertex, "Sketch"});
            }
        }
        if (mask & kSnapEdge) {
            editor_->hitTestSegment(p.x, p.y, reach, part, vertex);
            if (part >= 0) {
                const int32_t n = editor_->vertexCount(part);
                const SketchVertex a = editor_->vertex(part, vertex);
                // The modulo closes a ring: with 4 vertices, the segment starting at vertex 3 ends
                // at vertex 0.
                const SketchVertex b = editor_->vertex(part, (vertex + 1) % n);
                const WKSPoint on = nearestOnSegment(p, {a.x, a.y}, {b.x, b.y});
                offer(on, SnapHit{on.x, on.y, kSnapEdge, "Sketch"});
            }
        }
    }
    return out;
}

// Starts a possible drag by remembering the sketch vertex within reach and where it was pressed.
// Nothing moves yet; the result tells whether a vertex is now held.
bool EditToolBase::pressVertex(int32_t x, int32_t y)
{
    dropVertexHold();
    auto t = transformation();
    if (!editor_ || !t || editor_->partCount() == 0) return false;
    const WKSPoint p = t->deviceToMap(x, y);
    editor_->hitTestVertex(p.x, p.y, tolerancePixels() * t->mapUnitsPerPixel(), heldPart_, heldVertex_);
    if (heldPart_ < 0) {
        dropVertexHold();
        return false;
    }
    heldAt_ = QPoint(x, y);
    return true;
}

void EditToolBase::moveHeldVertex(int32_t x, int32_t y)
{
    // The held vertex itself is no place to snap to.
    const int32_t mask = editor_->sketchSnapMask();
    // The mask belongs to the editor, not to this tool, so it is put back on both the normal path
    // and the exception path.
    editor_->setSketchSnapMask(mask & ~kSnapVertex);
    // The whole vertex is read first and only x and y are replaced, so its other values survive
    // the move.
    SketchVertex v = editor_->vertex(heldPart_, heldVertex_);
    SnappedPoint at;
    try {
        at = snapPoint(x, y);
    } catch (...) {
        editor_->setSketchSnapMask(mask);
        throw;
    }
    editor_->setSketchSnapMask(mask);
    v.x = at.point.x;
    v.y = at.point.y;
    editor_->moveVertex(heldPart_, heldVertex_, v);
    cursorPoint_ = at;
    cursorValid_ = true;
    repaint();
}

// Returns true as long as a vertex is held with the left button down, even before the drag has
// started. A move of 3 pixels on either axis is still a click and 4 is a drag; once started,
// coming back near the press point doesn't end it.
bool EditToolBase::dragVertex(int32_t button, int32_t x, int32_t y)
{
    if (heldPart_ < 0 || !(button & kButtonLeft) || !editor_) return false;
    mouseX_ = x;
    mouseY_ = y;
    if (!heldMoved_ && (std::abs(x - heldAt_.x()) > kVertexDragStart || std::abs(y - heldAt_.y()) > kVertexDragStart))
        heldMoved_ = true;
    if (heldMoved_) moveHeldVertex(x, y);
    return true;
}

bool EditToolBase::releaseVertex(int32_t x, int32_t y)
{
    // Must be read before dropVertexHold, which clears the state it depends on.
    const bool moved = vertexDragged() && editor_;
    // The release point is where the vertex stays, whatever moves were seen.
    if (moved) moveHeldVertex(x, y);
    dropVertexHold();
    return moved;
}

void EditToolBase::dropVertexHold()
{
    heldPart_ = heldVertex_ = -1;
    heldMoved_ = false;
}

void EditToolBase::addVertex(const WKSPoint& p)
{
    if (!editor_) return;
    SketchVertex v;
    v.x = p.x;
    v.y = p.y;
    editor_->insertVertex(-1, -1, v);
}

// Looks at the last part only. back counts from the end: with 3 vertices, 0 gives index 2 and 1
// gives index 1. An empty last part gives false even when earlier parts have vertices, and p is
// then left alone.
bool EditToolBase::lastVertex(WKSPoint& p, int32_t back)
{
    if (!editor_) return false;
    const int32_t parts = editor_->partCount();
    if (parts == 0) return false;
    const int32_t n = editor_->vertexCount(parts - 1);
    if (n <= back) return false;
    const SketchVertex v = editor_->vertex(parts - 1, n - 1 - back);
    p = {v.x, v.y};
    return true;
}

// Finds the closest segment within reach, first in the sketch and then in a nearby feature's
// shape. The ends are meaningful only when it returns true, since a feature segment beyond reach
// can still be written to a and b.
bool EditToolBase::edgeNear(int32_t x, int32_t y, WKSPoint& a, WKSPoint& b)
{
    auto t = transformation();
    if (!t) return false;
    const WKSPoint p = t->deviceToMap(x, y);
    const double reach = tolerancePixels() * t->mapUnitsPerPixel();
    double best = std::numeric_limits<double>::infinity();
    if (editor_) {
        int32_t part = -1, vertex = -1;
        editor_->hitTestSegment(p.x, p.y, reach, part, vertex);
        if (part >= 0) {
            const int32_t n = editor_->vertexCount(part);
            const SketchVertex va = editor_->vertex(part, vertex), vb = editor_->vertex(part, (vertex + 1) % n);
            a = {va.x, va.y};
            b = {vb.x, vb.y};
            best = distanceOf(p, nearestOnSegment(p, a, b));
        }
    }
    auto m = map();
    // best is still infinite if the sketch had no segment here, so the comparison then gives
    // false.
    if (!m) return best <= reach;
    auto mapSr = t->spatialReference();
    ComPtr<IGeometry> shape = FeatureShapeNear(m.get(), mapSr.get(), p, reach);
    // p is in the map's coordinate system, so the shape has to be brought there before distances
    // are compared.
    ComPtr<IGeometry> shown = shape && mapSr ? shape->project(mapSr.get()) : shape;
    GeometryBuffer buffer;
    if (shown && geometryToBuffer(shown.get(), buffer)) {
        for (size_t path = 0; path < buffer.pathCount(); ++path) {
            const uint32_t begin = buffer.pathBegin(path), end = buffer.pathEnd(path);
            // Stops one short of the path's end, so no segment joins the last point of one path to
            // the first of the next. xy holds x and y alternately, hence the factor 2.
            for (uint32_t i = begin; i + 1 < end; ++i) {
                const WKSPoint s{buffer.xy[2 * i], buffer.xy[2 * i + 1]}, e{buffer.xy[2 * i + 2], buffer.xy[2 * i + 3]};
                const double d = distanceOf(p, nearestOnSegment(p, s, e));
                // Strictly closer, so a sketch edge keeps its place against a feature edge at the
                // same distance.
                if (d < best) {
                    best = d;
                    a = s;
                    b = e;
                }
            }
        }
    }
    return best <= reach;
}

QWidget* EditToolBase::window() { return sketchTarget_ ? sketchTarget_->widget() : nullptr; }

void EditToolBase::repaint()
{
    if (QWidget* w = window()) w->update();
}

void EditToolBase::drawMarker(QPainter& painter, const QPointF& at, const QColor& color)
{
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, 5, 5);
    painter.drawLine(at - QPointF(7, 0), at + QPointF(7, 0));
    painter.drawLine(at - QPointF(0, 7), at + QPointF(0, 7));
}

// Joins the kind of place and the layer's name, as in "Vertex: Sketch" for a sketch vertex. Other
// snap types give an empty text.
std::string EditToolBase::snapTipText(const SnapHit& hit)
{
    const char* kind = nullptr;
    switch (hit.type) {
    case kSnapEnd: kind = "Endpoint"; break;
    case kSnapVertex: kind = "Vertex"; break;
    case kSnapEdge: kind = "Edge"; break;
    case kSnapMidpoint: kind = "Midpoint"; break;
    default: return {};
    }
    return std::string(kind) + ": " + hit.layerName;
}

// Draws all parts when only is negative, or just that part in the thicker highlight colour. Device
// points are gathered in scratch_, which is reused from part to part.
void EditToolBase::drawParts(QPainter& painter, IDisplayTransformation* t, int32_t only)
{
    if (!editor_ || !t) return;
    const int32_t parts = editor_->partCount();
    const bool polygon = (editor_->geometryKind() & 0xFF) == 3;
    const bool points = (editor_->geometryKind() & 0xFF) == 1;
    for (int32_t part = 0; part < parts; ++part) {
        if (only >= 0 && part != only) continue;
        const int32_t n = editor_->vertexCount(part);
        scratch_.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            const SketchVertex v = editor_->vertex(part, i);
            scratch_[i] = t->mapToDevice(v.x, v.y);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(only >= 0 ? kHighlight : kSketchLine, only >= 0 ? 3 : 1.5));
        if (!points) {
            // With fewer than 3 vertices there is no area yet, so a polygon part is drawn as an
            // open line.
            if (polygon && n >= 3)
                painter.drawPolygon(scratch_);
            else
                painter.drawPolyline(scratch_);
        }
        // Vertices as small squares; the very last one of the sketch stands out.
        painter.setPen(Qt::NoPen);
        for (int32_t i = 0; i < n; ++i) {
            // Judged against the whole sketch, so an earlier part drawn alone has no vertex in the
            // last-vertex colour.
            const bool last = part == parts - 1 && i == n - 1;
            painter.setBrush(last ? kLastVertexColor : kVertexColor);
            painter.drawRect(QRectF(scratch_[i].x() - 3, scratch_[i].y() - 3, 7, 7));
        }
    }
}

// Paints in layers: the derived tool's underlay, the sketch, the tool's feedback, and the snap
// marker on top. save and restore keep pen, brush and render hints from leaking to the caller's
// painter.
void EditToolBase::drawSketch(QPainter& painter, IDisplayTransformation* transformation)
{
    if (!transformation) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawUnderSketch(painter, transformation);
    drawParts(painter, transformation, -1);
    drawFeedback(painter, transformation);
    if (cursorValid_ && cursorPoint_.hit.type != 0 && editor_ && editor_->snapTips()) {
        const QPointF at = transformation->mapToDevice(cursorPoint_.point.x, cursorPoint_.point.y);
        drawMarker(painter, at, kSnapColor);
    }
    painter.restore();
}

void EditToolBase::drawPart(QPainter& painter, IDisplayTransformation* transformation, int32_t part)
{
    if (!transformation || !editor_ || part < 0 || part >= editor_->partCount()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawParts(painter, transformation, part);
    painter.restore();
}

void EditToolBase::drawVertices(QPainter& painter, IDisplayTransformation* transformation, int32_t part,
                                const int32_t* indices, int32_t count)
{
    if (!transformation || !editor_ || part < 0 || part >= editor_->partCount() || !indices) return;
    const int32_t n = editor_->vertexCount(part);
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(kHighlight);
    for (int32_t k = 0; k < count; ++k) {
        // Indices the part doesn't have are skipped, so a list gathered before vertices were
        // removed still draws the rest.
        if (indices[k] < 0 || indices[k] >= n) continue;
        const SketchVertex v = editor_->vertex(part, indices[k]);
        const QPointF d = transformation->mapToDevice(v.x, v.y);
        painter.drawRect(QRectF(d.x() - 4, d.y() - 4, 9, 9));
    }
    painter.restore();
}

}  // namespace kv::engine
