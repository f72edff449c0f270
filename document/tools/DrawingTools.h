#pragma once
// The drawing tools of the Draw toolbar: each draws one graphic element with
// the mouse and hands it to a sink (the map view adds it to the active map's
// graphics, the page layout to the page's, as one undo step). They work on
// whatever they are hooked to, the map control or the page layout, in its
// units; rubber bands show in its sketch.
#include <QPoint>
#include <QPointer>
#include <functional>
#include <vector>

#include "document/tools/CGraphicTool.h"
#include "engine/control/ISketchTarget.h"
#include "engine/control/NavigationTools.h"
#include "engine/elements/IElements.h"
#include "engine/geometry/GeometryBuffer.h"

#include <QLineEdit>

namespace kv::draw {

using ElementSink = std::function<void(IMapElement*)>;

// What the shape tool draws (the kinds the toolbar commands set).
enum ShapeKind : int32_t {
    kDrawRectangle = 1,
    kDrawEllipse = 2,
    kDrawPolyline = 5,
    kDrawPolygon = 6,
    kDrawFreehand = 7,
};

// Shared by the tools: the styles, the sink, map points of device points and
// the overlay.
class DrawingToolBase : public kv::engine::NavigationCommand {
public:
    DrawingToolBase(std::string caption, std::string tooltip, const CGraphicTool& styles, ElementSink sink)
        : NavigationCommand(std::move(caption), std::move(tooltip)), styles_(styles), sink_(std::move(sink))
    {
    }
    std::string category() override { return "Draw"; }
    bool enabled() override { return sketch_ != nullptr; }
    bool deactivate() override;
    // The map control or the page layout (none: let go).
    void setHook(IUnknown* hook) override;

protected:
    // Drops a drawing in progress and its rubber band.
    virtual void reset();
    WKSPoint toMap(QPoint p) const;
    void showBand(const std::vector<QPoint>& points, bool closed);
    void hand(IMapElement* element);

    const CGraphicTool& styles_;
    ElementSink sink_;
    // What the tool is hooked to: its units and its window and sketch.
    kv::com::ComPtr<ICommandTarget> target_;
    kv::com::ComPtr<ISketchTarget> sketch_;
};

// Rectangle and ellipse (drag a box), polyline and polygon (click the
// vertices, double-click to finish) and freehand lines (drag).
class DrawShapeTool : public DrawingToolBase {
public:
    DrawShapeTool(const CGraphicTool& styles, ElementSink sink);
    void setKind(int32_t kind);
    int32_t kind() const { return kind_; }

    QCursor cursor() override { return QCursor(Qt::CrossCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void doubleClick() override;
    void keyDown(int32_t key, int32_t shift) override;

protected:
    void reset() override;

private:
    bool dragKind() const { return kind_ == kDrawRectangle || kind_ == kDrawEllipse || kind_ == kDrawFreehand; }
    void finishPath();
    void finishBox();
    void band();

    int32_t kind_ = kDrawRectangle;
    std::vector<QPoint> points_;  // device points of the drawing in progress
    QPoint moving_;
    bool dragging_ = false;
};

// A click places a marker.
class DrawMarkerTool : public DrawingToolBase {
public:
    DrawMarkerTool(const CGraphicTool& styles, ElementSink sink);
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
};

// The text kinds the Text button's tools set.
enum TextKind : int32_t {
    kTextKindPlain = 8,
    kTextKindRectangle = 9,
    kTextKindCallout = 10,
    kTextKindEllipse = 21,
};

// A click opens a one-line editor at the point; Enter (or leaving the editor)
// places the typed text there, Escape drops it. Rectangle and ellipse texts
// stand on a background of the default fill. A callout is dragged from the
// point it points at to where its text goes (a click puts the text above
// and to the right of the point). On the page the texts' size follows the
// sheet (setSizeFactor: the sheet's size against A4).
class DrawTextTool : public DrawingToolBase {
public:
    DrawTextTool(const CGraphicTool& styles, ElementSink sink);
    ~DrawTextTool() override;
    void setKind(int32_t kind);
    int32_t kind() const { return kind_; }
    void setSizeFactor(double factor) { sizeFactor_ = factor > 0 ? factor : 1; }
    double sizeFactor() const { return sizeFactor_; }

    QCursor cursor() override { return QCursor(Qt::IBeamCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    // The editor while one is open (tests type into it).
    QLineEdit* editor() const { return editor_; }

protected:
    void reset() override;

private:
    void openEditor(QPoint at);
    void commit();

    int32_t kind_ = kTextKindPlain;
    double sizeFactor_ = 1;
    QPointer<QLineEdit> editor_;
    WKSPoint anchor_{0, 0};
    // A callout being dragged: the device point it points at.
    bool pointing_ = false;
    QPoint leaderDevice_;
    WKSPoint leader_{0, 0};
};

// Turns the selected graphics about the centre of their bounds: press, drag
// round the centre and release; the angle swept (counter-clockwise) is the
// turn. Escape drops a turn in progress.
class RotateGraphicsTool : public DrawingToolBase {
public:
    // The bounds of the graphics to turn, in map units; false when none.
    using Bounds = std::function<bool(WKSEnvelope&)>;
    using Turn = std::function<void(double degrees)>;
    RotateGraphicsTool(const CGraphicTool& styles, Bounds bounds, Turn turn);

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void keyDown(int32_t key, int32_t shift) override;

protected:
    void reset() override;

private:
    // The angle of a device point seen from the centre, in degrees.
    double angleAt(QPoint p) const;
    void band(double degrees, QPoint pointer);

    Bounds bounds_;
    Turn turn_;
    bool turning_ = false;
    WKSEnvelope box_{0, 0, 0, 0};
    WKSPoint centre_{0, 0};
    double start_ = 0;
};

// Moves the vertices of the one selected line or polygon graphic: its
// vertices show as small squares; drag one to where it goes. Escape drops a
// drag in progress.
class EditVerticesTool : public DrawingToolBase {
public:
    // The graphic being edited, or none.
    using Target = std::function<kv::com::ComPtr<IMapElement>()>;
    // Applies a change to the graphic as one undo step.
    using Change = std::function<void(const std::function<bool(IMapElement*)>&)>;
    EditVerticesTool(const CGraphicTool& styles, Target target, Change change);

    // Becoming the map's tool shows the vertices.
    void setHook(IUnknown* hook) override;
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void keyDown(int32_t key, int32_t shift) override;

protected:
    void reset() override;

private:
    // The squares on the graphic's vertices (the one being dragged at `to`).
    void showVertices(const WKSPoint* to = nullptr);

    Target target_;
    Change change_;
    kv::engine::GeometryBuffer shape_;  // of the graphic (as the drag began)
    int vertex_ = -1;                   // the vertex being dragged
};

}  // namespace kv::draw
