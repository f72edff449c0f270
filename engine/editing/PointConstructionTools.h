#pragma once
// Construction tools that work out one new vertex of the sketch from a few
// clicks (snapped) and typed values; the vertex goes at the end of the
// editor's current part. Angles are degrees counter-clockwise from east.
//
// Midpoint: two clicks; the vertex goes half way between them.
// Nearest Distance: a click on a segment (of the sketch or of a shown
//   feature); the vertex goes to the point of that segment nearest the
//   sketch's last vertex (the foot of the perpendicular when it falls on the
//   segment), or nearest the click when the sketch has no vertex yet.
// Intersection: a click on one segment and a click on another; the vertex
//   goes where the two lines (extended as far as needed) cross. Parallel lines
//   give a message and no vertex.
// Distance-Distance: a click and a typed distance, twice; the vertex goes
//   where the two circles meet, the crossing nearer a third click when there
//   are two.
// Direction-Distance: a click and a typed direction, then a click and a typed
//   distance; the vertex goes where the line from the first point meets the
//   circle around the second, the crossing nearer a third click when there
//   are two.
// A cancelled value dialog drops the clicks; so does Escape.
#include "engine/editing/ConstructionTool.h"

namespace kv::engine {

class MidpointTool : public ConstructionTool {
public:
    MidpointTool() : ConstructionTool("Midpoint Tool", "Adds a vertex half way between two clicked points") {}

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;
};

class NearestDistanceTool : public ConstructionTool {
public:
    NearestDistanceTool()
        : ConstructionTool("Nearest Distance Tool", "Adds the vertex of a clicked segment nearest the last vertex")
    {
    }

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
};

class IntersectionTool : public ConstructionTool {
public:
    IntersectionTool() : ConstructionTool("Intersection Tool", "Adds a vertex where two clicked segments cross") {}

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
    void resetConstruction() override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;

private:
    bool hasFirst_ = false;
    WKSPoint a_{}, b_{};
};

// The two-circle and line-circle tools: a third click picks one of two crossings.
class CrossingTool : public ConstructionTool {
public:
    using ConstructionTool::ConstructionTool;

protected:
    void resetConstruction() override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;
    // Places the single crossing, or keeps two for the next click; none: a message.
    void offer(const std::vector<WKSPoint>& crossings);
    // The click picks the crossing nearer it; true when there were crossings to pick.
    bool pick(const WKSPoint& p);
    // Asks one value; false when cancelled (the clicks are dropped).
    bool ask(const QString& title, const QString& label, double& value);

    std::vector<WKSPoint> crossings_;
    std::vector<double> values_;
};

class DistanceDistanceTool : public CrossingTool {
public:
    DistanceDistanceTool()
        : CrossingTool("Distance-Distance Tool", "Adds a vertex at given distances from two points")
    {
    }

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
};

class DirectionDistanceTool : public CrossingTool {
public:
    DirectionDistanceTool()
        : CrossingTool("Direction-Distance Tool", "Adds a vertex on a direction from one point at a distance from another")
    {
    }

protected:
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
};

// Crossings of the circles (c1, r1) and (c2, r2): none, one (touching) or two.
std::vector<WKSPoint> circleCrossings(const WKSPoint& c1, double r1, const WKSPoint& c2, double r2);
// Crossings of the line through p with direction (radians) and the circle (c, r).
std::vector<WKSPoint> lineCircleCrossings(const WKSPoint& p, double direction, const WKSPoint& c, double r);
// Where the lines a1-b1 and a2-b2 cross; false when they are parallel.
bool lineCrossing(const WKSPoint& a1, const WKSPoint& b1, const WKSPoint& a2, const WKSPoint& b2, WKSPoint& out);

}  // namespace kv::engine
