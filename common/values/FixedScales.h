#pragma once
// Stepping through the fixed scales of a map frame (scale values, the larger
// the more detail).
#include <vector>

// The fixed scale a zoom goes to: the one nearest the target (the first of
// equal distances); when that is the one chosen last, the next one (direction
// 0) or the previous one (direction 1) where there is one. The target itself
// without fixed scales. The result becomes the last chosen one.
double SnapToFixedScale(const std::vector<double>& fixedScales, double target, int direction, double& lastChosen);
