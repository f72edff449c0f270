/*
 * Formats map and paper positions for display. FormatMapCursorText and FormatPaperCursorText put
 * the screen position into a localized pattern; the map variant then appends the result of
 * FormatCoordinatePair, which picks the layout by unit. Minutes and seconds are computed in whole
 * numbers: the angle is first rounded to a count of its smallest displayed step and only then
 * split by division, so neither part can show 60.
 */
#include "common/values/CoordinateText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/strings/LocalizedStrings.h"
#include "common/strings/PrintfFields.h"
#include "common/values/NumberText.h"
#include "common/values/Units.h"
#include "resources/ids/Ids.h"

namespace {

const QChar kDegree(0x00B0);

int64_t pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The magnitude in units of 1/(perDegree * 10^decimals) degree, rounded half
// away from zero, so that every place below the degrees carries at once.
int64_t scaledMagnitude(double degrees, int perDegree, int decimals)
{
    // 25.034 degrees with 60 parts and 3 decimals gives 1502040 thousandths of a minute. The sign
    // is lost here, so callers take it from the original value.
    return std::llround(std::fabs(degrees) * perDegree * double(pow10(decimals)));
}

// Digits of `fraction` (less than 10^decimals) after a point; nothing for 0 decimals.
QString decimalPart(int64_t fraction, int decimals)
{
    if (decimals <= 0) return {};
    // Leading zeros must be put back: 40 with 3 decimals is .040, not .40.
    return QLatin1Char('.') + QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
}

QString hemisphere(bool negative, bool longitude)
{
    if (longitude) return negative ? QStringLiteral("W") : QStringLiteral("E");
    return negative ? QStringLiteral("S") : QStringLiteral("N");
}

QString decimalDegrees(double v, bool longitude)
{
    const QString digits = QString::number(std::fabs(v), 'f', 8);
    // A value that rounds to zero takes the positive side.
    const bool negative = v < 0 && scaledMagnitude(v, 1, 8) != 0;
    return digits + kDegree + hemisphere(negative, longitude);
}

// 25.034 with 3 decimals: 25°2.040'N (the minutes keep their decimals).
QString degreesDecimalMinutes(double v, int decimals, bool longitude)
{
    const int64_t unit = pow10(decimals);
    const int64_t scaled = scaledMagnitude(v, 60, decimals);
    // For 1502040 and unit 1000: 1502040 / 60000 = 25 degrees with remainder 2040, which splits
    // into 2 minutes and the digits 040.
    const int64_t degrees = scaled / (60 * unit);
    const int64_t minutes = scaled % (60 * unit);
    // The sign counts only when scaled is not 0, so a tiny negative latitude that shows as zero
    // gets N.
    return QString::number(degrees) + kDegree + QString::number(minutes / unit) + decimalPart(minutes % unit, decimals) +
           QLatin1Char('\'') + hemisphere(v < 0 && scaled != 0, longitude);
}

// 121.5 with 3 decimals: 121°30'0"E (the seconds lose trailing zeros).
QString degreesMinutesSeconds(double v, int decimals, bool longitude)
{
    const int64_t unit = pow10(decimals);
    const int64_t scaled = scaledMagnitude(v, 3600, decimals);
    // 10.99999999 degrees with 3 decimals rounds to 39600000 thousandths, so 39600 whole seconds
    // and 11°0'0", not 10°59'60".
    const int64_t wholeSeconds = scaled / unit;
    QString seconds = QString::number(wholeSeconds % 60) + decimalPart(scaled % unit, decimals);
    TrimTrailingZeros(seconds);
    return QString::number(wholeSeconds / 3600) + kDegree + QString::number(wholeSeconds / 60 % 60) + QLatin1Char('\'') +
           seconds + QLatin1Char('"') + hemisphere(v < 0 && scaled != 0, longitude);
}

QString screenPart(uint32_t stringId, int screenX, int screenY, const QStringList& more = {})
{
    return FillPrintfFields(LoadLocalizedString(stringId), QStringList{QString::number(screenX), QString::number(screenY)} + more);
}

}  // namespace

QString FormatCoordinatePair(int displayUnit, double x, double y, int decimals)
{
    // llround has no defined result for NaN or infinity, so these leave before any counting.
    if (!std::isfinite(x) || !std::isfinite(y)) return {};
    // With at most 8 decimals and the limit of 1e6 degrees below, the largest count is 1e6 * 3600
    // * 10^8 = 3.6e17, which fits int64_t.
    decimals = std::clamp(decimals, 0, 8);
    // Beyond any longitude or latitude (a map without a geographic system):
    // minutes and seconds would not fit the counting, decimal degrees do.
    if (displayUnit == kUnitDegreesDecimalMinutes || displayUnit == kUnitDegreesMinutesSeconds)
        if (std::fabs(x) > 1e6 || std::fabs(y) > 1e6) displayUnit = kUnitDecimalDegrees;
    switch (displayUnit) {
    case kUnitDecimalDegrees: return decimalDegrees(x, true) + QStringLiteral(", ") + decimalDegrees(y, false);
    case kUnitDegreesDecimalMinutes:
        return degreesDecimalMinutes(x, decimals, true) + QStringLiteral(", ") + degreesDecimalMinutes(y, decimals, false);
    case kUnitDegreesMinutesSeconds:
        return degreesMinutesSeconds(x, decimals, true) + QStringLiteral(", ") + degreesMinutesSeconds(y, decimals, false);
    default: break;
    }
    return QString::number(x, 'f', decimals) + QStringLiteral(", ") + QString::number(y, 'f', decimals) +
           QLatin1Char(' ') + GetUnitName(displayUnit);
}

QString FormatMapCursorText(int screenX, int screenY, int displayUnit, double x, double y, int decimals)
{
    return screenPart(kv::ids::IDS_SCREEN_MAP_COORDINATES, screenX, screenY) +
           FormatCoordinatePair(displayUnit, x, y, decimals);
}

double MillimetresPerPageUnit(int pageUnit) { return pageUnit == 0 ? 25.4 : pageUnit == 1 ? 10.0 : 1.0; }

QString FormatPaperCursorText(int screenX, int screenY, double xMm, double yMm, int pageUnit)
{
    // 50.8 mm with page unit 0 is 50.8 / 25.4 = 2.00. The unit chosen next must follow the same
    // cases as MillimetresPerPageUnit, or number and name would disagree.
    const double divisor = MillimetresPerPageUnit(pageUnit);
    const int unit = pageUnit == 0 ? kUnitInches : pageUnit == 1 ? kUnitCentimeters : kUnitMillimeters;
    const QString name = GetUnitName(unit);
    // A non-finite value becomes an empty text instead of being left out, so the unit names keep
    // their places in the list.
    auto number = [](double v) { return std::isfinite(v) ? QString::number(v, 'f', 2) : QString(); };
    return screenPart(kv::ids::IDS_SCREEN_PAPER_COORDINATES, screenX, screenY,
                      {number(xMm / divisor), name, number(yMm / divisor), name});
}
