#pragma once
// The outline of a rounded callout box: each corner cut by two points at 30
// and 60 degrees, the radius an eighth of the box's shorter side.
#include <QPointF>

inline constexpr int kRoundedCalloutPoints = 17;

// Fills points with the closed ring (l, t, r, b in device coordinates, t
// above b on screen), starting on the left edge below the top corner and
// running clockwise on screen; the corner offsets are whole units, rounded
// half up. Returns the number of points.
int BuildRoundedCalloutOutline(double l, double t, double r, double b, QPointF points[kRoundedCalloutPoints]);
