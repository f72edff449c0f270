/*
 * Turns mouse and key events on the view into new graphics, or into changes of the selected ones.
 * A tool collects device pixels or map positions, shows its progress as an overlay on the sketch
 * target, and converts to map units through the display transformation. The drawing tools then
 * create an element, give it a fresh symbol from the shared styles and pass it to the sink through
 * hand. The rotating and vertex tools have no sink and report through their own callbacks. The
 * hook must be set first, since without a sketch target a press does nothing.
 */
#include "document/tools/DrawingTools.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

#include "engine/display/IDisplay.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/ITextBackground.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

namespace kv::draw {

namespace {

// A drag shorter than this (pixels) is a click: no box is drawn.
constexpr int kClickSlop = 3;
// Where a clicked callout puts its text from the point (pixels).
constexpr int kCalloutOffset = 40;
// Ellipse outlines of the rubber band.
constexpr int kEllipseSteps = 48;

// Measures each axis on its own, so the tolerance is a square: with a slop of 3, (10,10) and
// (13,13) are near, (10,10) and (14,10) are not. A slop of 0 asks for the same pixel.
bool near(QPoint a, QPoint b, int slop) { return std::abs(a.x() - b.x()) <= slop && std::abs(a.y() - b.y()) <= slop; }

// A one-line editor that reports Escape.
class TextEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEscape;

protected:
    // Escape ends here and does not reach QLineEdit. The callback runs inside the editor's own
    // event handler, so it must not destroy the editor before this returns.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

}  // namespace

bool DrawingToolBase::deactivate()
{
    reset();
    return true;
}

void DrawingToolBase::setHook(IUnknown* hook)
{
    NavigationCommand::setHook(hook);
    // Must come before sketch_ is replaced: once the hook is gone, nothing here could reach the
    // old overlay to remove it.
    if (sketch_ && !hook) sketch_->clearOverlay();
    target_ = hook ? kv::com::query<ICommandTarget>(hook) : nullptr;
    // A sketch target is only looked for on a hook that is also a command target, so a tool with
    // sketch_ set has target_ too.
    sketch_ = target_ ? kv::com::query<ISketchTarget>(hook) : nullptr;
}

void DrawingToolBase::reset()
{
    if (sketch_) sketch_->clearOverlay();
}

WKSPoint DrawingToolBase::toMap(QPoint p) const
{
    auto t = target_ ? target_->displayTransformation() : ComPtr<IDisplayTransformation>();
    // Without a transformation the pixel numbers themselves are taken as map units.
    return t ? t->deviceToMap(p.x(), p.y()) : WKSPoint{double(p.x()), double(p.y())};
}

void DrawingToolBase::showBand(const std::vector<QPoint>& points, bool closed)
{
    if (!sketch_) return;
    MapOverlayItem item;
    item.points.reserve(points.size());
    // The overlay holds map positions, not pixels, so the points are converted here.
    for (QPoint p : points) item.points.push_back(toMap(p));
    item.closed = closed;
    item.color = 0x0000FF;
    sketch_->setOverlay({std::move(item)});
}

void DrawingToolBase::hand(IMapElement* element)
{
    // The overlay goes before the element is handed over, so the sink never runs with the rubber
    // band still set. The caller's pointer keeps the element alive during the call; a sink that
    // keeps it longer needs its own reference.
    if (sketch_) sketch_->clearOverlay();
    if (element && sink_) sink_(element);
}

DrawShapeTool::DrawShapeTool(const CGraphicTool& styles, ElementSink sink)
    : DrawingToolBase("Rectangle", "Draw a rectangle", styles, std::move(sink))
{
}

void DrawShapeTool::setKind(int32_t kind)
{
    // A shape begun under the old kind is dropped, since its points would otherwise be finished by
    // the rules of the new one.
    reset();
    kind_ = kind;
}

void DrawShapeTool::reset()
{
    points_.clear();
    dragging_ = false;
    DrawingToolBase::reset();
}

void DrawShapeTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !sketch_) return;
    const QPoint p(x, y);
    moving_ = p;
    // Dragged kinds start over with one point and end at mouseUp. The others gather a vertex at
    // each press with dragging_ left false, so mouseUp ignores them and doubleClick ends them.
    if (dragKind()) {
        points_.assign(1, p);
        dragging_ = true;
        band();
        return;
    }
    // The press that opens a double click adds no second vertex.
    if (points_.empty() || !near(points_.back(), p, 1)) points_.push_back(p);
    band();
}

void DrawShapeTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    const QPoint p(x, y);
    if (points_.empty()) return;
    moving_ = p;
    // A freehand line gains a vertex only when the pointer is more than one pixel away on some
    // axis: after (10,10), (11,11) adds none and (12,10) adds one.
    if (kind_ == kDrawFreehand && dragging_ && !near(points_.back(), p, 1)) points_.push_back(p);
    band();
}

void DrawShapeTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !dragging_) return;
    dragging_ = false;
    moving_ = QPoint(x, y);
    if (kind_ == kDrawFreehand) {
        // The release point is added unless it is exactly the last vertex, so the line ends where
        // the button came up even after a step too small for mouseMove.
        if (!near(points_.back(), moving_, 0)) points_.push_back(moving_);
        finishPath();
    } else {
        finishBox();
    }
}

void DrawShapeTool::doubleClick()
{
    if (kind_ != kDrawPolyline && kind_ != kDrawPolygon) return;
    // The double click's own place, where the pointer stands, is the last
    // vertex (whether or not its press came as a press of its own).
    if (!points_.empty() && !near(points_.back(), moving_, 1)) points_.push_back(moving_);
    // For a polygon with presses at A and B and a double click at C, the press at C has already
    // added the third vertex, so three points arrive here.
    finishPath();
}

void DrawShapeTool::keyDown(int32_t key, int32_t)
{
    // Escape drops the shape being drawn.
    if (key == 0x1B) reset();
}

void DrawShapeTool::band()
{
    if (points_.empty()) return;
    if (kind_ == kDrawRectangle || kind_ == kDrawEllipse) {
        // Normalizing lets the drag run in any direction from its first corner.
        const QRect r = QRect(points_.front(), moving_).normalized();
        std::vector<QPoint> outline;
        if (kind_ == kDrawRectangle) {
            outline = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
        } else {
            // The pixel rectangle counts both edges: a drag from (0,0) to (100,50) is 101 by 51
            // pixels, so the radii are 50.5 and 25.5 around (50,25). The 48 points lie 7.5 degrees
            // apart.
            const double cx = r.center().x(), cy = r.center().y(), rx = r.width() / 2.0, ry = r.height() / 2.0;
            outline.reserve(kEllipseSteps);
            for (int i = 0; i < kEllipseSteps; ++i) {
                const double a = 2 * M_PI * i / kEllipseSteps;
                outline.emplace_back(int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy + ry * std::sin(a))));
            }
        }
        showBand(outline, true);
        return;
    }
    // The band works on a copy, so the pointer's place shows as the next vertex without becoming
    // one. Freehand needs no such point, as its vertices already follow the pointer.
    std::vector<QPoint> path = points_;
    if (kind_ != kDrawFreehand && !near(path.back(), moving_, 0)) path.push_back(moving_);
    showBand(path, kind_ == kDrawPolygon);
}

void DrawShapeTool::finishBox()
{
    const QPoint a = points_.empty() ? moving_ : points_.front();
    points_.clear();
    // Both axes must stay within the slop to count as a click: from (10,10) to (13,12) nothing is
    // drawn, to (14,12) a box is.
    if (near(a, moving_, kClickSlop)) {
        reset();
        return;
    }
    const WKSPoint p = toMap(a), q = toMap(moving_);
    // The corners are sorted after the conversion, because the drag may run either way and device
    // and map y can grow in opposite directions.
    auto box = kv::engine::makeEnvelope(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
    element->setGeometry(box.query<IGeometry>().get());
    // An ellipse is the same element as a rectangle, told apart only by this setting, with the
    // dragged box as its geometry.
    element.query<IRectangleElement>()->setShape(kind_ == kDrawEllipse ? kShapeEllipse : kShapeRectangle);
    element->setSymbol(styles_.makeFillSymbol().get());
    hand(element.get());
}

void DrawShapeTool::finishPath()
{
    const bool area = kind_ == kDrawPolygon;
    std::vector<QPoint> points;
    // Swapping empties points_ before the sink is called, so the tool is ready for the next shape
    // by then.
    points.swap(points_);
    dragging_ = false;
    // An area needs three vertices and a line two; with fewer, the attempt is dropped without an
    // element.
    if (points.size() < (area ? 3u : 2u)) {
        reset();
        return;
    }
    std::vector<WKSPoint> map;
    map.reserve(points.size());
    for (QPoint p : points) map.push_back(toMap(p));
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_GeometryElement);
    element.query<IGeometryElement>()->setShape(kv::engine::makePath(map, area).get());
    if (area) element->setSymbol(styles_.makeFillSymbol().get());
    else
        element->setSymbol(styles_.makeLineSymbol().get());
    hand(element.get());
}

DrawMarkerTool::DrawMarkerTool(const CGraphicTool& styles, ElementSink sink)
    : DrawingToolBase("Marker", "Draw a marker", styles, std::move(sink))
{
}

// One press makes one whole marker, so this tool keeps no state between events.
void DrawMarkerTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !sketch_) return;
    const WKSPoint p = toMap(QPoint(x, y));
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MarkerElement);
    element.query<IMarkerElement>()->setPosition(p.x, p.y);
    element->setSymbol(styles_.makeMarkerSymbol().get());
    hand(element.get());
}

DrawTextTool::DrawTextTool(const CGraphicTool& styles, ElementSink sink)
    : DrawingToolBase("Text", "Draw a text", styles, std::move(sink))
{
}

DrawTextTool::~DrawTextTool()
{
    // The editor is a child of the view's widget, so it could outlive the tool, while its
    // callbacks hold a pointer to the tool.
    if (editor_) delete editor_.data();
}

void DrawTextTool::setKind(int32_t kind)
{
    // Drops the text being typed before the kind changes, since commit chooses symbol and
    // background by kind_.
    reset();
    kind_ = kind;
}

void DrawTextTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !sketch_ || !sketch_->widget()) return;
    // A click elsewhere first places the text being typed.
    commit();
    // The earlier text had to be placed first, because commit reads anchor_ and leader_, which
    // this press is about to overwrite.
    if (kind_ == kTextKindCallout) {
        pointing_ = true;
        leaderDevice_ = QPoint(x, y);
        leader_ = toMap(leaderDevice_);
        return;
    }
    openEditor(QPoint(x, y));
}

void DrawTextTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    if (pointing_) showBand({leaderDevice_, QPoint(x, y)}, false);
}

void DrawTextTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !pointing_) return;
    pointing_ = false;
    if (sketch_) sketch_->clearOverlay();
    QPoint at(x, y);
    // A click without a drag: the text goes above and to the right.
    if (near(at, leaderDevice_, kClickSlop)) at = leaderDevice_ + QPoint(kCalloutOffset, -kCalloutOffset);
    openEditor(at);
}

void DrawTextTool::openEditor(QPoint at)
{
    // The place is kept in map units, so the finished text does not depend on where the view
    // stands when typing ends.
    anchor_ = toMap(at);
    auto* editor = new TextEditor(sketch_->widget());
    editor->setObjectName(QStringLiteral("drawTextEditor"));
    // The floor of 6 points only keeps the editor legible: at size 10 and a factor of 0.25 it
    // shows 6, while commit still scales the symbol by the factor itself.
    editor->setFont(QFont(QString::fromStdString(styles_.fontName), std::max(6, int(std::lround(styles_.fontSize * sizeFactor_)))));
    editor->setMinimumWidth(120);
    editor->adjustSize();
    editor->move(at.x() - editor->width() / 2, at.y() - editor->height() / 2);
    editor->onEscape = [this] { reset(); };
    // Qt emits this on Enter and also when the editor loses focus, so leaving the editor places
    // the text too.
    QObject::connect(editor, &QLineEdit::editingFinished, editor, [this] { commit(); });
    editor_ = editor;
    editor->show();
    editor->setFocus();
}

void DrawTextTool::reset()
{
    pointing_ = false;
    if (QLineEdit* editor = editor_) {
        // The editor is forgotten and disconnected before it is hidden, because hiding it takes
        // the focus away, and the signal from that would commit a text being cancelled. Deletion
        // waits for the event loop, since this may run inside the editor's own key handler or
        // signal.
        editor_ = nullptr;
        QObject::disconnect(editor, nullptr, nullptr, nullptr);
        editor->hide();
        editor->deleteLater();
    }
    DrawingToolBase::reset();
}

void DrawTextTool::commit()
{
    QLineEdit* editor = editor_;
    if (!editor) return;
    const std::string text = editor->text().trimmed().toStdString();
    // The text is read before this line, which lets go of the editor; anchor_ and leader_ survive
    // it. A second call finds no editor and returns, so a text is placed once.
    reset();
    if (text.empty()) return;
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_TextElement);
    auto textElement = element.query<ITextElement>();
    textElement->setText(text);
    textElement->setAnchor(anchor_.x, anchor_.y);
    auto symbol = kind_ == kTextKindCallout ? styles_.makeCalloutTextSymbol() : styles_.makeTextSymbol();
    // Scales the fresh symbol only, so the shared styles keep their size: 10 points with a factor
    // of 1.5 gives 15.
    if (sizeFactor_ != 1 && symbol) {
        TextFont font = symbol->font();
        font.size *= sizeFactor_;
        symbol->setFont(font);
    }
    element->setSymbol(symbol.get());
    if (kind_ != kTextKindPlain) {
        auto background = element.query<ITextBackground>();
        const int32_t shape = kind_ == kTextKindRectangle ? kTextRectangle
                              : kind_ == kTextKindEllipse ? kTextEllipse
                                                          : kTextCallout;
        background->setBackgroundKind(shape);
        // The temporary that owns the new fill lives until the end of this statement, so the raw
        // pointer stays valid through the call.
        background->setBackgroundSymbol(shape == kTextCallout ? styles_.makeCalloutFillSymbol().get()
                                                              : styles_.makeFillSymbol().get());
        const CGraphicTool::Margins& m = styles_.CalloutMargin;
        background->setMargins({double(m.left), double(m.top), double(m.right), double(m.bottom)});
        if (shape == kTextCallout) background->setCalloutType(styles_.CalloutType);
        // A rectangle or ellipse has no leader, so its leader point is put on the text's own
        // anchor.
        background->setLeaderPoint(shape == kTextCallout ? leader_.x : anchor_.x, shape == kTextCallout ? leader_.y : anchor_.y);
    }
    hand(element.get());
}

RotateGraphicsTool::RotateGraphicsTool(const CGraphicTool& styles, Bounds bounds, Turn turn)
    : DrawingToolBase("Rotate", "Rotate the selected graphics", styles, {}), bounds_(std::move(bounds)), turn_(std::move(turn))
{
}

// Direction from centre_ to the point in degrees, from -180 to 180, measured in map units from the
// x axis towards the y axis. centre_ must be set first.
double RotateGraphicsTool::angleAt(QPoint p) const
{
    const WKSPoint m = toMap(p);
    return std::atan2(m.y - centre_.y, m.x - centre_.x) * 180 / M_PI;
}

void RotateGraphicsTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    // bounds_ fills box_ and returns false to refuse the turn. The box and its centre then stay
    // fixed until the next press.
    if (button != kButtonLeft || !sketch_ || !bounds_ || !bounds_(box_)) return;
    centre_ = {(box_.minx + box_.maxx) / 2, (box_.miny + box_.maxy) / 2};
    start_ = angleAt(QPoint(x, y));
    turning_ = true;
    band(0, QPoint(x, y));
}

void RotateGraphicsTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    if (turning_) band(angleAt(QPoint(x, y)) - start_, QPoint(x, y));
}

void RotateGraphicsTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !turning_) return;
    // Brings the turn to the short way round: from 170 to -170 degrees the difference is -340,
    // which becomes 20.
    double degrees = std::fmod(angleAt(QPoint(x, y)) - start_, 360.0);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    // The drag ends before the callback runs, so turn_ finds no overlay of the old box. A click
    // without movement gives about 0 degrees and does not call it.
    reset();
    if (std::abs(degrees) > 1e-6 && turn_) turn_(degrees);
}

void RotateGraphicsTool::keyDown(int32_t key, int32_t)
{
    if (key == 0x1B) reset();
}

void RotateGraphicsTool::reset()
{
    turning_ = false;
    DrawingToolBase::reset();
}

void RotateGraphicsTool::band(double degrees, QPoint pointer)
{
    if (!sketch_) return;
    // The selection's box as it would stand, and the arm from the centre.
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    MapOverlayItem box;
    box.closed = true;
    box.color = 0x0000FF;
    for (WKSPoint p : {WKSPoint{box_.minx, box_.miny}, WKSPoint{box_.maxx, box_.miny}, WKSPoint{box_.maxx, box_.maxy},
                       WKSPoint{box_.minx, box_.maxy}}) {
        const double dx = p.x - centre_.x, dy = p.y - centre_.y;
        // Turns each corner's offset from the centre: at 90 degrees an offset of (10,0) becomes
        // (0,10). The angle needs no normalizing here, as sine and cosine repeat every 360
        // degrees.
        box.points.push_back({centre_.x + dx * c - dy * s, centre_.y + dx * s + dy * c});
    }
    MapOverlayItem arm;
    arm.points = {centre_, toMap(pointer)};
    arm.color = 0x0000FF;
    sketch_->setOverlay({std::move(box), std::move(arm)});
}

// The target_ of this class is its own callback for the element to edit; it hides the command
// target of the same name that toMap uses in the base.
EditVerticesTool::EditVerticesTool(const CGraphicTool& styles, Target target, Change change)
    : DrawingToolBase("Edit Vertices", "Move the vertices of the selected graphic", styles, {}), target_(std::move(target)),
      change_(std::move(change))
{
}

namespace {

// The vertex of a path that closes its ring (the same place as its first).
int closingTwin(const kv::engine::GeometryBuffer& b, int vertex)
{
    for (size_t p = 0; p < b.pathCount(); ++p) {
        const int first = int(b.pathBegin(p)), last = int(b.pathEnd(p)) - 1;
        // Skips paths with fewer than two vertices and open ones; closed means exactly equal
        // coordinates. In a closed square with vertices 0 to 4, 0 and 4 are each other's twin and
        // 2 has none.
        if (last <= first || b.xy[2 * first] != b.xy[2 * last] || b.xy[2 * first + 1] != b.xy[2 * last + 1]) continue;
        if (vertex == first) return last;
        if (vertex == last) return first;
    }
    return -1;
}

}  // namespace

void EditVerticesTool::setHook(IUnknown* hook)
{
    DrawingToolBase::setHook(hook);
    // The squares appear as soon as the tool has a view; without a hook there is no sketch target
    // and this does nothing.
    showVertices();
}

void EditVerticesTool::showVertices(const WKSPoint* to)
{
    if (!sketch_) return;
    auto element = target_ ? target_() : kv::com::ComPtr<IMapElement>();
    auto geometry = element ? kv::com::query<IGeometryElement>(element.get()) : kv::com::ComPtr<IGeometryElement>();
    auto shape = geometry ? geometry->shape() : kv::com::ComPtr<IGeometry>();
    if (!shape) {
        sketch_->clearOverlay();
        return;
    }
    // The shape is read anew only while no vertex is held. During a drag shape_ stays as it was at
    // the press, so vertex_ keeps pointing into the same buffer.
    if (vertex_ < 0 && !kv::engine::geometryToBuffer(shape.get(), shape_)) return;
    const kv::engine::GeometryBuffer& b = shape_;
    MapOverlayItem squares;
    squares.markers = true;
    squares.points.reserve(b.vertexCount());
    const int twin = vertex_ >= 0 ? closingTwin(b, vertex_) : -1;
    for (size_t i = 0; i < b.vertexCount(); ++i)
        squares.points.push_back(to && (int(i) == vertex_ || int(i) == twin) ? *to : WKSPoint{b.xy[2 * i], b.xy[2 * i + 1]});
    sketch_->setOverlay({std::move(squares)});
}

void EditVerticesTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !sketch_ || !target_) return;
    auto element = target_();
    auto geometry = element ? kv::com::query<IGeometryElement>(element.get()) : kv::com::ComPtr<IGeometryElement>();
    auto shape = geometry ? geometry->shape() : kv::com::ComPtr<IGeometry>();
    if (!shape) return;
    // The nearest vertex within a few pixels of the press.
    const WKSPoint p = toMap(QPoint(x, y)), q = toMap(QPoint(x + kClickSlop + 2, y));
    // Five pixels measured in map units, so the reach on screen is the same at every scale: at 10
    // units a pixel it is 50.
    const double reach = std::abs(q.x - p.x);
    kv::engine::GeometryBuffer b;
    if (!kv::engine::geometryToBuffer(shape.get(), b)) return;
    double best = reach * reach;
    vertex_ = -1;
    for (size_t i = 0; i < b.vertexCount(); ++i) {
        const double dx = b.xy[2 * i] - p.x, dy = b.xy[2 * i + 1] - p.y;
        // On a tie the later vertex wins, so a press on a ring's closing point picks the last one;
        // closingTwin then finds the first.
        if (dx * dx + dy * dy <= best) {
            best = dx * dx + dy * dy;
            vertex_ = int(i);
        }
    }
    if (vertex_ >= 0) shape_ = std::move(b);
}

void EditVerticesTool::mouseMove(int32_t, int32_t, int32_t x, int32_t y)
{
    if (vertex_ < 0) return;
    const WKSPoint to = toMap(QPoint(x, y));
    // Only the squares follow the pointer; the element itself is not changed before mouseUp.
    showVertices(&to);
}

void EditVerticesTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || vertex_ < 0) return;
    const WKSPoint to = toMap(QPoint(x, y));
    kv::engine::GeometryBuffer moved = shape_;
    // Both ends of a closed ring move together, otherwise the ring would open at that corner.
    for (int v : {vertex_, closingTwin(shape_, vertex_)})
        if (v >= 0) {
            moved.xy[2 * size_t(v)] = to.x;
            moved.xy[2 * size_t(v) + 1] = to.y;
        }
    // Letting go of the vertex before the callback makes showVertices read the element's new shape
    // instead of the buffer from the press.
    vertex_ = -1;
    if (change_)
        change_([&moved](IMapElement* element) {
            // This function holds moved by reference, so change_ must call it before returning. It
            // writes the buffer into a clone and sets that as the shape; false means the element
            // was left unchanged.
            auto geometry = kv::com::query<IGeometryElement>(element);
            auto shape = geometry ? geometry->shape() : kv::com::ComPtr<IGeometry>();
            if (!shape) return false;
            auto copy = shape->clone();
            auto coordinates = copy.query<IGeometryBuffer>();
            if (!coordinates) return false;
            coordinates->setBuffer(moved);
            geometry->setShape(copy.get());
            return true;
        });
    showVertices();
}

void EditVerticesTool::keyDown(int32_t key, int32_t)
{
    if (key != 0x1B) return;
    // Escape lets go of the vertex and shows the squares at the element's unchanged places,
    // whereas reset also removes the squares.
    vertex_ = -1;
    showVertices();
}

void EditVerticesTool::reset()
{
    vertex_ = -1;
    DrawingToolBase::reset();
}

}  // namespace kv::draw
