/*
 * Translates the Measure window's menu ids into unit codes, area codes into localized names, and
 * numbers into display text. Distance ids are matched one by one, while the two area functions
 * shift between an id range and a code range. Nothing is stored between calls.
 */
#include "windows/MeasureText.h"

#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "common/values/Units.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

int DistanceUnitOfMenuId(int menuId)
{
    switch (menuId) {
    case ID_MEASURE_UNIT_MILLIMETERS: return kUnitMillimeters;
    case ID_MEASURE_UNIT_CENTIMETERS: return kUnitCentimeters;
    case ID_MEASURE_UNIT_DECIMETERS: return kUnitDecimeters;
    case ID_MEASURE_UNIT_METERS: return kUnitMeters;
    case ID_MEASURE_UNIT_KILOMETERS: return kUnitKilometers;
    case ID_MEASURE_UNIT_INCHES: return kUnitInches;
    case ID_MEASURE_UNIT_FEET: return kUnitFeet;
    case ID_MEASURE_UNIT_YARDS: return kUnitYards;
    case ID_MEASURE_UNIT_NAUTICAL_MILES: return kUnitNauticalMiles;
    case ID_MEASURE_UNIT_MILES: return kUnitMiles;
    case ID_MEASURE_UNIT_DECIMAL_DEGREES: return kUnitDecimalDegrees;
    case ID_MEASURE_UNIT_POINTS: return kUnitPoints;
    default: return kUnitUnknown;
    }
}

int AreaUnitOfMenuId(int menuId)
{
    if (menuId < IDS_SQUARE_METERS || menuId > IDS_SQUARE_MILES) return kAreaUnknown;
    // The offset in the id range becomes the offset in the code range: the id two after
    // IDS_SQUARE_METERS gives kAreaSquareMeters + 2. Both ranges must keep the same order without
    // gaps, here and in GetAreaUnitName.
    return kAreaSquareMeters + (menuId - IDS_SQUARE_METERS);
}

QString GetAreaUnitName(int areaCode)
{
    if (areaCode < kAreaSquareMeters || areaCode > kAreaSquareMiles) return LoadLocalizedString(IDS_UNKNOWN_UNITS);
    return LoadLocalizedString(uint32_t(IDS_SQUARE_METERS + (areaCode - kAreaSquareMeters)));
}

QString MeasureNumberText(double value)
{
    // "%f" writes a point as decimal sign whatever the locale.
    QString text = QString::asprintf("%f", value);
    TrimTrailingZeros(text);
    // A tiny negative value rounds to nothing: no sign before it.
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    // Separators come last, since the steps before work on plain digits: 1234.5 goes from
    // "1234.500000" to "1234.5" to "1,234.5".
    AddThousandsSeparators(text);
    return text;
}
