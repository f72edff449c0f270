/*
 * Reads an old layer's coordinate-system record and builds well-known text from it. The two steps
 * meet only in LegacyCoordSystem: the reader stores names, values and table numbers in stream
 * order without checking that they fit together, and the text builder looks the numbers up and
 * refuses a record that does not work out.
 */
#include "legacy/LegacyCoordSystem.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "app/ConstantTables.h"
#include "legacy/LegacyStream.h"

namespace kv::legacy {

namespace {

// A row of the program's fixed meridian or angular-unit table, which old
// projects address by number; a number outside it is refused.
std::pair<QString, QString> tableRow(bool (*row)(int, const wchar_t**, const wchar_t**), int32_t index, const char* what)
{
    const wchar_t* name = nullptr;
    const wchar_t* value = nullptr;
    if (!row(index, &name, &value))
        refuseRecord(std::string("A coordinate system names ") + what + " number " + std::to_string(index) +
                     ", which does not exist");
    return {QString::fromWCharArray(name), QString::fromWCharArray(value)};
}

// As the C format "%f" prints, but in the C locale whatever the process's is.
QString sixDecimals(double v)
{
    if (!std::isfinite(v)) refuseRecord("A coordinate system holds a value that is not a number");
    // A finite double needs at most 317 characters here (sign, 309 digits, point, 6 decimals), so
    // the buffer cannot run out.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

LegacyCoordSystem readLegacyCoordSystem(LegacyStream& in)
{
    LegacyCoordSystem cs;
    // The older format leaves the meridian and unit at their defaults, 5 and 0, which the text
    // builder then looks up like stored numbers.
    if (in.format() < 3005) {
        const QString name = in.text();
        if (name.startsWith(QLatin1String("GCS_")))
            cs.geographicName = name;
        else
            cs.projectedName = name;
    } else {
        cs.projectedName = in.text();
        cs.geographicName = in.text();
        cs.primeMeridian = in.int32();
        cs.angularUnit = in.int32();
    }
    if (in.int32() != 0) {
        cs.hasProjection = true;
        cs.projectionName = in.text();
        cs.projectionValue = in.int32();
        // Names and values carry counts of their own, so the two lists can differ in length.
        const int32_t names = in.count(1);
        for (int32_t i = 0; i < names; ++i) cs.parameterNames.push_back(in.text());
        const int32_t values = in.count(8);
        for (int32_t i = 0; i < values; ++i) cs.parameterValues.push_back(in.float64());
    }
    cs.datumName = in.text();
    // This number, the seven values below and spheroidValue do not enter the text, but they must
    // be read to keep the stream in step.
    cs.datumValue = in.int32();
    for (double& v : cs.datumValues) v = in.float64();
    cs.spheroidFirst = in.float64();
    cs.spheroidSecond = in.float64();
    cs.spheroidName = in.text();
    cs.spheroidValue = in.int32();
    return cs;
}

QString legacyCoordSystemWkt(const LegacyCoordSystem& cs)
{
    const auto [meridian, meridianValue] = tableRow(&PrimeMeridianRow, cs.primeMeridian, "prime meridian");
    const auto [unit, unitValue] = tableRow(&AngularUnitRow, cs.angularUnit, "angular unit");
    QString wkt;
    // The PROJCS bracket opened here is closed by the last UNIT element, so a projected system
    // must not take the early return.
    if (cs.hasProjection) wkt += QStringLiteral("PROJCS[\"%1\",").arg(cs.projectedName);
    wkt += QStringLiteral("GEOGCS[\"%1\",").arg(cs.geographicName);
    wkt += QStringLiteral("DATUM[\"%1\",").arg(cs.datumName);
    wkt += QStringLiteral("SPHEROID[\"%1\",%2,%3]],")
               .arg(cs.spheroidName, sixDecimals(cs.spheroidFirst), sixDecimals(cs.spheroidSecond));
    wkt += QStringLiteral("PRIMEM[\"%1\",%2],").arg(meridian, meridianValue);
    // The second bracket closes GEOGCS, which completes the text of a geographic system.
    wkt += QStringLiteral("UNIT[\"%1\",%2]]").arg(unit, unitValue);
    if (!cs.hasProjection) return wkt;
    wkt += QStringLiteral(",PROJECTION[\"%1\"],").arg(cs.projectionName);
    for (size_t i = 0; i < cs.parameterNames.size(); ++i) {
        // Three names with two values are refused at the third name; values beyond the last name
        // are ignored.
        if (i >= cs.parameterValues.size())
            refuseRecord("The projection parameter \"" + cs.parameterNames[i].toStdString() + "\" has no value");
        wkt += QStringLiteral("PARAMETER[\"%1\",%2],").arg(cs.parameterNames[i], sixDecimals(cs.parameterValues[i]));
    }
    wkt += QStringLiteral("UNIT[\"Meter\",1]]");
    return wkt;
}

}  // namespace kv::legacy
