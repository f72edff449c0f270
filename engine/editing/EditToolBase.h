#pragma once
// What every sketch and construction tool shares: the geometry editor and
// edit environment it is bound to, the map's command target it works on, the
// snapping of a device point (the frame's snapping environment and the
// sketch's own snap mask, vertices before edges), the drawing of the sketch
// (segments, vertices with the last one marked, the snap tip) and the
// command texts.
#include <optional>
#include <string>
#include <vector>

#include <QPolygonF>

#include "engine/control/ISketchTarget.h"
#include "engine/editing/IEditTools.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

// A map point a tool will place, with what it snapped to (hit.type 0: nothing).
struct SnappedPoint {
    WKSPoint point{};
    SnapHit hit;
};

class EditToolBase : public kv::com::ComObject<IEditTool, IKvCommand, ISketchDraw, IMapPointClick> {
public:
    EditToolBase(std::string caption, std::string message) : caption_(std::move(caption)), message_(std::move(message)) {}

    // IEditTool
    void bind(IGeometryEditTool* editor, IEditEnvironment* environment) override;
    void setSnapEnvironment(ISnapEnvironment* snapping) override { snapping_ = snapping; }

    // ITool
    QCursor cursor() override { return QCursor(Qt::CrossCursor); }
    bool deactivate() override;
    void setHook(IUnknown* hook) override;
    void mouseDown(int32_t, int32_t, int32_t, int32_t) override {}
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t, int32_t, int32_t, int32_t) override {}
    void doubleClick() override {}
    // Escape drops what the tool was in the middle of.
    void keyDown(int32_t keyCode, int32_t shift) override;
    void keyUp(int32_t, int32_t) override {}
    bool contextMenu(int32_t, int32_t) override { return false; }

    // IKvCommand
    std::string caption() override { return caption_; }
    std::string tooltip() override { return caption_; }
    std::string message() override { return message_; }
    bool enabled() override { return editor_ != nullptr; }
    bool checked() override { return false; }
    int32_t bitmap() override { return 0; }
    std::string name() override { return caption_; }
    std::string category() override { return "Editor"; }
    void click(IUnknown*) override {}
    void onCreate(IUnknown* hook) override { setHook(hook); }
    HRESULT GetTypeInfoCount(uint32_t* n) override;
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** out) override;
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override;
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override;

    // ISketchDraw: the sketch, then the tool's own construction feedback
    // (drawFeedback), then a marker where the pointer snapped while the
    // editor's snap tips are on (the tip itself goes to the status bar).
    void drawSketch(QPainter& painter, IDisplayTransformation* transformation) override;
    void drawPart(QPainter& painter, IDisplayTransformation* transformation, int32_t part) override;
    void drawVertices(QPainter& painter, IDisplayTransformation* transformation, int32_t part, const int32_t* indices,
                      int32_t count) override;
    std::string snapTip() override { return cursorValid_ ? snapTipText(cursorPoint_.hit) : std::string(); }

    // IMapPointClick: a press at the device point of (x, y) whose map point
    // is (x, y) itself, neither rounded to the pixel nor snapped.
    void clickAtMapPoint(double x, double y) override;

    // The snap tip text of a hit ("Vertex: Roads"); empty when nothing snapped.
    static std::string snapTipText(const SnapHit& hit);

protected:
    // Drops the tool's pending clicks (Escape, deactivation).
    virtual void resetConstruction() {}
    // Construction lines and markers of the tool (device pixels of transformation).
    virtual void drawFeedback(QPainter&, IDisplayTransformation*) {}
    // Lines of the tool drawn before the sketch, so that its vertices stay on top.
    virtual void drawUnderSketch(QPainter&, IDisplayTransformation*) {}

    kv::com::ComPtr<IDisplayTransformation> transformation();
    kv::com::ComPtr<IMap> map();
    // The map point under a device point, snapped.
    SnappedPoint snapPoint(int32_t x, int32_t y);
    // The sketch's own snapping tolerance and the reach of clicks on edges, in pixels.
    double tolerancePixels();
    double pixelsToMap(double pixels);
    // Adds a vertex at the end of the editor's current part.
    void addVertex(const WKSPoint& p);
    // The last vertex of the sketch's last part; false when there is none.
    bool lastVertex(WKSPoint& p, int32_t back = 0);
    // The segment of the sketch or of a shown feature nearest a device point
    // within the click reach; false when none is near.
    bool edgeNear(int32_t x, int32_t y, WKSPoint& a, WKSPoint& b);
    // Asks the map window to repaint (the picture is kept; the view draws the
    // sketch over it again).
    void repaint();
    QWidget* window();
    // Marker of a construction point (device position).
    static void drawMarker(QPainter& painter, const QPointF& at, const QColor& color);

    // Dragging a vertex of the sketch: a press on one (within the sketch's
    // snapping reach) holds it; once the mouse has moved a few pixels away
    // the vertex follows it, snapped (never to itself), and the release
    // leaves it at the snapped place under the pointer. A press without a
    // drag changes nothing.
    bool pressVertex(int32_t x, int32_t y);
    // A move while a vertex is held: true when the move was the hold's.
    bool dragVertex(int32_t button, int32_t x, int32_t y);
    // Ends the hold at (x, y); true when the vertex was dragged.
    bool releaseVertex(int32_t x, int32_t y);
    void dropVertexHold();
    bool holdsVertex() const { return heldPart_ >= 0; }
    bool vertexDragged() const { return heldPart_ >= 0 && heldMoved_; }

    kv::com::ComPtr<IGeometryEditTool> editor_;
    kv::com::ComPtr<IEditEnvironment> environment_;
    kv::com::ComPtr<ISnapEnvironment> snapping_;
    kv::com::ComPtr<ICommandTarget> target_;
    kv::com::ComPtr<ISketchTarget> sketchTarget_;
    // The last mouse position over the map (device) and the snapped map point there.
    int32_t mouseX_ = -1;
    int32_t mouseY_ = -1;
    SnappedPoint cursorPoint_;
    bool cursorValid_ = false;
    // While a press at an exact map point is handled: that point.
    std::optional<WKSPoint> exactPoint_;

private:
    void drawParts(QPainter& painter, IDisplayTransformation* t, int32_t only);
    void moveHeldVertex(int32_t x, int32_t y);

    int32_t heldPart_ = -1;
    int32_t heldVertex_ = -1;
    bool heldMoved_ = false;
    QPoint heldAt_;

    std::string caption_;
    std::string message_;
    QPolygonF scratch_;  // reused by every draw
};

// Geometry helpers of the construction tools.
WKSPoint nearestOnSegment(const WKSPoint& p, const WKSPoint& a, const WKSPoint& b);
double distanceOf(const WKSPoint& a, const WKSPoint& b);

}  // namespace kv::engine
