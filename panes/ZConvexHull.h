#pragma once
// The convex hull of 2D points by a Graham scan, clockwise; it outlines point
// features as one clipping ring of a map.
#include <vector>

#include "engine/geometry/WksTypes.h"

class ConvexHull {
public:
    virtual ~ConvexHull() = default;
    // Fills hull from points (cleared first); true when done.
    virtual bool ComputeHull(const std::vector<WKSPoint>& points, std::vector<WKSPoint>& hull) = 0;
};

class ZConvexHull : public ConvexHull {
public:
    // Fewer than 4 points come back unchanged; otherwise the hull points in
    // clockwise order ending with the lowest (then leftmost) point, not closed.
    // Collinear and coinciding points are left out.
    bool ComputeHull(const std::vector<WKSPoint>& points, std::vector<WKSPoint>& hull) override;

    struct Record {
        double x = 0, y = 0, angle = 0;
    };

private:
    std::vector<Record> records;
    Record pivot;
};

// Angle of a vector in degrees, 0 up to below 360 (0 for the null vector).
double PolarAngleDegrees(double dx, double dy);
// +1 counter-clockwise, -1 clockwise, 0 collinear within 1e-12.
int TurnDirection(const WKSPoint& p1, const WKSPoint& p2, const WKSPoint& p3);
bool PointsCoincide(const WKSPoint& a, const WKSPoint& b);
