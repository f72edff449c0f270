#pragma once
// The topology tolerance the Geoprocessing Tool proposes for a map: about a
// centimetre on the ground, as a round number of map units (a power of ten or
// half of one).
#include <QString>

// The tolerance as text without trailing zeros ("0.01", "0.05", "10");
// metresPerMapUnit 0 (or not a number) counts as one metre.
QString TopologyToleranceText(double metresPerMapUnit);
