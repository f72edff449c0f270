#pragma once
// The topology tolerance the Geoprocessing Tool proposes for a map: about a
// centimetre on the ground, as a round number of map units (a power of ten or
// half of one).
#include <QString>

// The tolerance as text without trailing zeros ("0.01", "0.05", "10");
// metresPerMapUnit 0 (or not a number) counts as one metre.
QString TopologyToleranceText(double metresPerMapUnit);

struct ISpatialReference;

// The tolerance, given in map units, in the units of the data the operations
// read (they work in the input layer's coordinate system): a map in metres over
// data in degrees must not snap to a grid of hundredths of a degree. A degree
// counts as its length along the equator, its longest, so the grid is never
// coarser than asked. Data of no known coordinate system: unchanged.
double ToleranceInDataUnits(double tolerance, double metresPerMapUnit, ISpatialReference* data);
