#pragma once
// Tools that draw a whole shape into the sketch as a part of its own (the
// current part is ended first when it has vertices); a polygon sketch gets the
// ring's corners, a line sketch the same ring closed on its first vertex.
//
// Rectangle: the first click is a corner, the second the next corner (the
// side between them may lie at any angle), the third sets the width across
// that side (to the side of the third click). The cursor shows the rectangle
// in the making.
//
// Circle: the first click is the centre, the second a point of the circle;
// the circle goes into the sketch as 72 vertices, one every 5 degrees,
// starting at the second click.
#include "engine/editing/ConstructionTool.h"

namespace kv::engine {

class RectangleTool : public ConstructionTool {
public:
    RectangleTool() : ConstructionTool("Rectangle Tool", "Draws a rectangle: two corners, then its width") {}

    // The corners of the rectangle on side a-b reaching across to c.
    static void corners(const WKSPoint& a, const WKSPoint& b, const WKSPoint& c, WKSPoint out[4]);

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;
};

class CircleTool : public ConstructionTool {
public:
    CircleTool() : ConstructionTool("Circle Tool", "Draws a circle: its centre, then a point on it") {}

    static constexpr int kVertices = 72;

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;
};

}  // namespace kv::engine
