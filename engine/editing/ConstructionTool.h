#pragma once
// Base of the construction tools: tools that gather a few clicks (snapped
// like the Sketch tool's) and then put one or more vertices into the
// geometry editor's sketch. Escape, or another tool becoming current, drops
// the clicks gathered so far.
#include <vector>

#include "engine/editing/EditToolBase.h"

namespace kv::engine {

class ConstructionTool : public EditToolBase {
public:
    using EditToolBase::EditToolBase;

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    const std::vector<WKSPoint>& clicks() const { return clicks_; }

protected:
    // A left click at a snapped map point (x, y are its device pixels).
    virtual void onClick(const WKSPoint& p, int32_t x, int32_t y) = 0;
    void resetConstruction() override { clicks_.clear(); }
    // Makes the next vertices a part of their own when the current part has some.
    void startOwnPart();
    // The editor's sketch is a polygon.
    bool polygonSketch();
    // Draws the gathered clicks as markers and a line from the last one to the cursor.
    void drawClicks(QPainter& painter, IDisplayTransformation* t, bool lineToCursor);

    std::vector<WKSPoint> clicks_;
};

}  // namespace kv::engine
