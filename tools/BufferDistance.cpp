/*
 * Turns typed distances into map units by going through metres, and back into metres for the
 * length check.
 */
#include "tools/BufferDistance.h"

#include <cmath>

namespace kv::tools {

double ConvertBufferDistance(double value, double metresPerMapUnit, int unitCode)
{
    if (unitCode < 1 || unitCode >= static_cast<int>(kMetresPerUnit.size())) return value;
    return value * kMetresPerUnit[static_cast<std::size_t>(unitCode)] / metresPerMapUnit;
}

double BufferDistanceInMapUnits(double value, int unitCode, bool geographicLayer)
{
    if (geographicLayer) {
        // Code 0 would come back from ConvertBufferDistance unchanged, making 1000 mean 1000
        // degrees; divided here it is about 0.009.
        if (unitCode == 0) return value / kMetresPerDegree;
        return ConvertBufferDistance(value, kMetresPerDegree, unitCode);
    }
    return ConvertBufferDistance(value, 1.0, unitCode);
}

double BufferMapUnitsInMetres(double mapUnits, bool geographicLayer)
{
    return geographicLayer ? mapUnits * kMetresPerDegree : mapUnits;
}

bool IsBufferDistanceTooLong(double mapUnits, bool geographicLayer)
{
    const double metres = BufferMapUnitsInMetres(mapUnits, geographicLayer);
    // The size counts, not the sign. Written as a negated comparison so that NaN, which fails
    // every comparison, also counts as too long.
    return !(std::fabs(metres) <= kLongestBufferMetres);
}

BufferQuality BufferQualityOf(int optionIndex)
{
    switch (optionIndex) {
    case 0: return {0.01745328, 0.0, 30};
    case 1: return {0.0872664, 0.0, 5};
    case 2: return {0.436332, 0.0, 2};
    default: return {0.0, 0.0, 5};
    }
}

}  // namespace kv::tools
