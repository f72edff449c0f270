/*
 * Picks the nearest fixed scale and moves one entry on when that would repeat the last choice.
 */
#include "common/values/FixedScales.h"

#include <cmath>

double SnapToFixedScale(const std::vector<double>& fixedScales, double target, int direction, double& lastChosen)
{
    if (fixedScales.empty()) return target;
    size_t best = 0;
    for (size_t i = 1; i < fixedScales.size(); ++i)
        if (std::fabs(fixedScales[i] - target) < std::fabs(fixedScales[best] - target)) best = i;
    // Exact comparison works once an earlier call has copied lastChosen from the list: scales 1,
    // 2, 4 with target and last choice 2 give 4 for direction 0.
    if (fixedScales[best] == lastChosen) {
        if (direction == 0 && best + 1 < fixedScales.size()) ++best;
        else if (direction == 1 && best > 0)
            --best;
    }
    lastChosen = fixedScales[best];
    return lastChosen;
}
