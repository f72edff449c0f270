#pragma once
// The Sketch tool: each click adds a vertex at the end of the geometry
// editor's current part, at the snapped place under the cursor (the frame's
// snapping and the sketch's own snap mask). A double click is left to the
// view, which finishes the sketch. While it draws, a line follows the
// pointer from the last vertex to where the next click would put one and,
// for a polygon, on to the part's first vertex, where the ring will close.
//
// Constraints on the next vertex (ISketchConstraint), angles in degrees
// counter-clockwise from east:
//   0 length: asks a length; the next click places the vertex at that
//     distance from the last vertex, in the direction of the click;
//   1 direction: asks a direction; the next click is moved onto the line from
//     the last vertex in that direction;
//   2 deflection: asks an angle to the previous segment, then as direction;
//   3 length and direction: asks both and places the vertex at once;
//   4 segment deflection: asks an angle to the previous segment (to east
//     when the sketch has one vertex) and a length, and places it at once;
//   5 perpendicular, 6 parallel: the next click keeps to a direction at right
//     angles to (or along) the segment under the cursor (of the sketch or of a
//     shown feature), or the sketch's last segment when no segment is near.
// A length and a direction held together fix the next vertex wherever the
// click is. Escape drops held constraints.
//
// Stream mode: a click starts streaming (and adds its vertex); while it
// streams, moving the mouse adds a vertex whenever the cursor is the
// streaming tolerance (pixels) away from the last one; the next click stops
// it; a double click ends it with the sketch.
//
// A sketch the tool is not drawing (a feature loaded for a task that does not
// take a drawn sketch, such as Modify Feature; without an edit environment, a
// sketch the tool did not leave as it is) can be reshaped: pressing on one of
// its vertices and dragging moves that vertex (snapped) to where the mouse is
// released; a press on a vertex without a drag changes nothing.
#include <optional>

#include "engine/editing/EditToolBase.h"

namespace kv::engine {

class SketchTool : public EditToolBase, public ISketchConstraint {
public:
    SketchTool() : EditToolBase("Sketch Tool", "Adds a vertex to the sketch at each click") {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return EditToolBase::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return EditToolBase::AddRef(); }
    uint32_t Release() override { return EditToolBase::Release(); }

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void doubleClick() override;

    // ISketchConstraint
    void constrain(int32_t code) override;
    bool streamMode() override { return stream_; }
    void setStreamMode(bool on) override;

    double streamTolerance() const { return streamTolerancePixels_; }
    void setStreamTolerance(double pixels) { streamTolerancePixels_ = pixels > 0 ? pixels : 1; }
    bool streaming() const { return streaming_; }

protected:
    void* queryExtra(REFIID riid) override
    {
        return riid == ISketchConstraint::iid ? static_cast<ISketchConstraint*>(this) : nullptr;
    }
    void resetConstruction() override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;
    void drawUnderSketch(QPainter& painter, IDisplayTransformation* t) override;

private:
    // Where a click at p puts the next vertex under the held constraints.
    WKSPoint constrained(const WKSPoint& p);
    void place(const WKSPoint& p);
    // Direction of the last segment of the current part (radians); false without one.
    bool lastSegmentDirection(double& radians);
    // What the sketch looked like after the tool's own last change: the tool
    // is drawing it while that still holds.
    struct Signature {
        int32_t parts = -1;
        int32_t vertices = -1;
        WKSPoint last{};
        bool operator==(const Signature& o) const
        {
            return parts == o.parts && vertices == o.vertices && last.x == o.last.x && last.y == o.last.y;
        }
    };
    Signature signature();
    bool drawingOwnSketch();

    std::optional<double> length_;
    std::optional<double> direction_;  // radians
    bool stream_ = false;
    bool streaming_ = false;
    double streamTolerancePixels_ = 8;
    QPointF lastStreamed_;
    Signature own_;
};

}  // namespace kv::engine
