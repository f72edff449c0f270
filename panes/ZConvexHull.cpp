/*
 * Finds the convex outline of a point set. ComputeHull moves the lowest, then leftmost, point to
 * the front as pivot, gives the others their angle around it and sorts by that; GrahamScan then
 * keeps only left turns and reverses the result. The scan depends on the sort. The members records
 * and pivot are overwritten by each run of four or more points, so calls on one object must not
 * overlap.
 */
#include "panes/ZConvexHull.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTolerance = 1e-12;
constexpr double kDegreesPerRadian = 57.29577951308232;

WKSPoint at(const ZConvexHull::Record& r) { return {r.x, r.y}; }

// Sorted by angle about the pivot; at equal angles the nearer point first.
bool HullAngleLess(const ZConvexHull::Record& a, const ZConvexHull::Record& b, const ZConvexHull::Record& pivot)
{
    if (a.angle != b.angle) return a.angle < b.angle;
    if (PointsCoincide(at(a), at(b))) return false;
    const double da = (a.x - pivot.x) * (a.x - pivot.x) + (a.y - pivot.y) * (a.y - pivot.y);
    const double db = (b.x - pivot.x) * (b.x - pivot.x) + (b.y - pivot.y) * (b.y - pivot.y);
    return da < db;
}

void GrahamScan(const std::vector<ZConvexHull::Record>& records, std::vector<WKSPoint>& hull)
{
    std::vector<WKSPoint> stack;
    stack.reserve(records.size());
    stack.push_back(at(records[0]));
    stack.push_back(at(records[1]));
    for (size_t i = 2; i < records.size(); ++i) {
        // With (0,0), (2,0), (1,1), (2,2), (0,2) sorted about (0,0), the point (1,1) is pushed
        // first and popped when (2,2) makes a clockwise turn after it; the result reads (0,2),
        // (2,2), (2,0), (0,0).
        const WKSPoint p = at(records[i]);
        // Only strict counter-clockwise turns stay.
        while (stack.size() >= 2 && TurnDirection(stack[stack.size() - 2], stack.back(), p) != 1) stack.pop_back();
        stack.push_back(p);
    }
    // Read from the top down: clockwise, ending with the pivot.
    hull.assign(stack.rbegin(), stack.rend());
}
}  // namespace

double PolarAngleDegrees(double dx, double dy)
{
    if (dx > 0 && dy > 0) return std::atan(dy / dx) * kDegreesPerRadian;
    // Each quadrant takes atan of a positive ratio and adds its base: (-1, 1) gives atan(1) = 45
    // degrees, plus 90 makes 135.
    if (dx < 0 && dy > 0) return std::atan(-dx / dy) * kDegreesPerRadian + 90;
    if (dx < 0 && dy < 0) return std::atan(dy / dx) * kDegreesPerRadian + 180;
    if (dx > 0 && dy < 0) return std::atan(-dx / dy) * kDegreesPerRadian + 270;
    if (dx == 0 && dy > 0) return 90;
    if (dx < 0 && dy == 0) return 180;
    if (dx == 0 && dy < 0) return 270;
    return 0;
}

int TurnDirection(const WKSPoint& p1, const WKSPoint& p2, const WKSPoint& p3)
{
    // Cross product of the two edges from p1: (0,0), (1,0), (1,1) gives 1, a left turn.
    const double g = (p2.x - p1.x) * (p3.y - p1.y) - (p3.x - p1.x) * (p2.y - p1.y);
    if (g >= -kTolerance && g <= kTolerance) return 0;
    return g < 0 ? -1 : 1;
}

bool PointsCoincide(const WKSPoint& a, const WKSPoint& b)
{
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance;
}

bool ZConvexHull::ComputeHull(const std::vector<WKSPoint>& points, std::vector<WKSPoint>& hull)
{
    hull.clear();
    if (points.size() < 4) {
        hull = points;
        return true;
    }
    records.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) records[i] = {points[i].x, points[i].y, 0};
    size_t low = 0;
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].y < records[low].y || (records[i].y == records[low].y && records[i].x < records[low].x)) low = i;
    std::swap(records[0], records[low]);
    pivot = records[0];
    // No point lies below the pivot, so the angles stay in the upper half and the sort makes a
    // single counter-clockwise sweep.
    for (size_t i = 1; i < records.size(); ++i)
        records[i].angle = PolarAngleDegrees(records[i].x - pivot.x, records[i].y - pivot.y);
    std::sort(records.begin() + 1, records.end(),
              [this](const Record& a, const Record& b) { return HullAngleLess(a, b, pivot); });
    GrahamScan(records, hull);
    return true;
}
