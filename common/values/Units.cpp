/*
 * Converts lengths and areas by going through metres: a value is multiplied by the size of its map
 * unit and divided by the size of the target unit, both in metres or square metres. The two switch
 * tables supply the divisors, and their default of 1 makes a code without an entry come out in
 * metres. Unit names come from the string table instead and share only the codes.
 */
#include "common/values/Units.h"

#include <cstdint>
#include <utility>

#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// String-table identifiers of the unit names: "Unknown Units" for code 0,
// "Millimeters" to "Points" for codes 1 to 14.
constexpr uint32_t kUnknownUnitsString = kv::ids::IDS_UNKNOWN_UNITS;
// GetUnitName adds the code's distance from millimetres to this, so the 14 identifiers must stay
// consecutive and in code order.
constexpr uint32_t kFirstUnitString = kv::ids::IDS_MILLIMETERS;

constexpr double kMetersPerInch = 0.0254;
constexpr double kMetersPerFoot = 0.3048;
constexpr double kMetersPerYard = 0.9144;
constexpr double kMetersPerMile = 1609.344;

}  // namespace

double MetersPerDistanceUnit(int unitCode)
{
    switch (unitCode) {
    case kUnitMillimeters: return 0.001;
    case kUnitCentimeters: return 0.01;
    case kUnitDecimeters: return 0.1;
    case kUnitMeters: return 1.0;
    case kUnitKilometers: return 1000.0;
    case kUnitInches: return kMetersPerInch;
    case kUnitFeet: return kMetersPerFoot;
    case kUnitYards: return kMetersPerYard;
    case kUnitMiles: return kMetersPerMile;
    case kUnitNauticalMiles: return 1852.0;
    case kUnitDecimalDegrees: return kMetersPerDegreeAtEquator;
    case kUnitPoints: return kMetersPerInch / 72.0;
    default: return 1.0;
    }
}

double SquareMetersPerAreaUnit(int areaCode)
{
    switch (areaCode) {
    case kAreaSquareMeters: return 1.0;
    case kAreaPing: return 400.0 / 121.0;  // 6 shaku squared: (10/33 m x 6)^2
    case kAreaAres: return 100.0;
    case kAreaHectares: return 10000.0;
    case kAreaSquareKilometers: return 1.0e6;
    case kAreaSquareFeet: return kMetersPerFoot * kMetersPerFoot;
    case kAreaSquareYards: return kMetersPerYard * kMetersPerYard;
    // 4840 square yards, about 4046.86 square metres.
    case kAreaAcres: return 4840.0 * kMetersPerYard * kMetersPerYard;
    case kAreaSquareMiles: return kMetersPerMile * kMetersPerMile;
    default: return 1.0;
    }
}

QString GetUnitName(int unitCode)
{
    if (unitCode == kUnitUnknown) return LoadLocalizedString(kUnknownUnitsString);
    if (unitCode < kUnitMillimeters || unitCode > kUnitPoints) return {};
    return LoadLocalizedString(kFirstUnitString + uint32_t(unitCode - kUnitMillimeters));
}

// With a map unit of 1 m and kilometres as target, 5000 becomes 5000 * (1 / 1000) = 5.
void ConvertLengthUnits(double metersPerMapUnit, int targetUnit, double& value)
{
    if (targetUnit == kUnitUnknown) return;
    // Without this exit an unknown map unit would turn each length into 0.
    if (metersPerMapUnit == 0.0) return;
    value *= metersPerMapUnit / MetersPerDistanceUnit(targetUnit);
}

// The factor must already be squared: for a map unit of 0.3048 m the caller passes 0.3048 *
// 0.3048.
void ConvertAreaUnits(double squareMetersPerMapUnit, int targetAreaUnit, double& value)
{
    if (targetAreaUnit == kAreaUnknown) return;
    if (squareMetersPerMapUnit == 0.0) return;
    value *= squareMetersPerMapUnit / SquareMetersPerAreaUnit(targetAreaUnit);
}
