#pragma once
// The Trace tool: press on an edge of a shown feature (within the snapping
// reach) and drag; the trace follows that edge from the press to the point
// of it nearest the cursor, passing the feature's own vertices, and on
// release the traced points go into the sketch's current part. Around a ring
// the trace takes the shorter way. A press away from every feature, or
// Escape during the drag, adds nothing.
#include "engine/editing/EditToolBase.h"
#include "engine/editing/SketchLinework.h"

namespace kv::engine {

class TraceTool : public EditToolBase {
public:
    TraceTool() : EditToolBase("Trace Tool", "Adds vertices along the edges of existing features") {}

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;

protected:
    void resetConstruction() override { tracing_ = false; }
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;

private:
    // The position on the traced path nearest a map point.
    double measureNear(const WKSPoint& p) const;
    // The traced points from the start to the position.
    void trace(double to, std::vector<WKSPoint>& out) const;

    bool tracing_ = false;
    GeometryBuffer shape_;
    VertexPath path_;  // the traced path, with its Z and M
    double from_ = 0;
    double to_ = 0;
    std::vector<WKSPoint> traced_;
    QPolygonF shown_;
};

}  // namespace kv::engine
