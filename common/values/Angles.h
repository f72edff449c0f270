#pragma once
// Directions for the editing and measuring tools: mathematical angles (counter-
// clockwise from east) against azimuths (clockwise from north), in degrees.

// Direction of the vector from (x2, y2) to (x1, y1), clockwise from north;
// 0 for two equal points.
double AzimuthDegrees(double x1, double y1, double x2, double y2);
// Angle counter-clockwise from east (0 to 360) to clockwise from north.
// Other angles are first brought into 0 to below 360.
double MathAngleToAzimuth(double angle);
// Direction from (x1, y1) to (x2, y2), 0 to below 360, measured from south
// through east: south 0, east 90, north 180, west 270.
double LineAngleDegrees(double x1, double y1, double x2, double y2);
