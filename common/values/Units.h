#pragma once
// Distance and area units the user picks for display, independent of the map's
// own unit, and conversions from map units into them.
#include <QString>

// Distance unit codes; map units of a map frame use the same codes. 12 and 13
// are display formats: their lengths come out in metres.
enum DistanceUnitCode {
    kUnitUnknown = 0,
    kUnitMillimeters = 1,
    kUnitCentimeters = 2,
    kUnitDecimeters = 3,
    kUnitMeters = 4,
    kUnitKilometers = 5,
    kUnitInches = 6,
    kUnitFeet = 7,
    kUnitYards = 8,
    kUnitMiles = 9,
    kUnitNauticalMiles = 10,
    kUnitDecimalDegrees = 11,
    kUnitDegreesDecimalMinutes = 12,
    kUnitDegreesMinutesSeconds = 13,
    kUnitPoints = 14,
};

enum AreaUnitCode {
    kAreaUnknown = 0,
    kAreaSquareMeters = 1,
    kAreaPing = 2,
    kAreaAres = 3,
    kAreaHectares = 4,
    kAreaSquareKilometers = 5,
    kAreaSquareFeet = 6,
    kAreaSquareYards = 7,
    kAreaAcres = 8,
    kAreaSquareMiles = 9,
};

// One degree of longitude along the equator of the WGS 84 ellipsoid, in metres.
inline constexpr double kMetersPerDegreeAtEquator = 6378137.0 * 3.141592653589793 / 180.0;

// Metres in one unit of a distance code for conversions; 1 for codes without an
// entry (12 and 13 included). Exact definitions (international mile and foot).
double MetersPerDistanceUnit(int unitCode);
// Square metres in one unit of an area code; 1 for codes without an entry.
double SquareMetersPerAreaUnit(int areaCode);

// The localized name of a distance unit code; empty outside 0 to 14.
QString GetUnitName(int unitCode);

// Converts `value` from map units into `targetUnit`. The caller says what a map
// unit is (its document's answer); metersPerMapUnit 0 (not known) or a target
// of 0 leaves the value as it is.
void ConvertLengthUnits(double metersPerMapUnit, int targetUnit, double& value);
// The same for areas, given the square metres of a square map unit.
void ConvertAreaUnits(double squareMetersPerMapUnit, int targetAreaUnit, double& value);
