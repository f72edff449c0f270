#include "legacy/LegacyCoordSystem.h"

#include <charconv>
#include <cmath>
#include <string>

#include "legacy/LegacyStream.h"

namespace kv::legacy {

namespace {

struct NamedValue {
    const char* name;
    const char* value;
};

constexpr NamedValue kPrimeMeridians[] = {
    {"Athens", "23.71633747222222"},
    {"Bern", "7.439583305555556"},
    {"Bogota", "-74.0809166666667"},
    {"Brussels", "4.367974997222222"},
    {"Ferro", "-17.6678509027778"},
    {"Greenwich", "0.0"},
    {"Jakarta", "106.8077194444444"},
    {"Lisbon", "-9.13190611111111"},
    {"Madrid", "-3.68793888888889"},
    {"Oslo", "10.72291663888889"},
    {"Paris", "2.337229166666667"},
    {"Reference_Meridian", "0.0"},
    {"Rome", "12.45233333055556"},
    {"Stockholm", "18.05827777777778"},
};

constexpr NamedValue kAngularUnits[] = {
    {"Degree", "0.017453292519943295"},
    {"Gon", "0.015707963267948967"},
    {"Grad", "0.015707963267948967"},
    {"Microradian", "0.00000099999999999999995"},
    {"Mil_6400", "0.00098174770424681044"},
    {"Minute", "0.00029088820866572158"},
    {"Minute_Centesimal", "0.00015707963267948965"},
    {"Radian", "1"},
    {"Second", "0.0000048481368110953598"},
    {"Second_Centesimal", "0.0000015707963267948967"},
};

template <size_t N>
const NamedValue& entry(const NamedValue (&table)[N], int32_t index, const char* what)
{
    if (index < 0 || static_cast<size_t>(index) >= N)
        refuseRecord(std::string("A coordinate system names ") + what + " number " + std::to_string(index) +
                     ", which does not exist");
    return table[index];
}

// As the C format "%f" prints, but in the C locale whatever the process's is.
QString sixDecimals(double v)
{
    if (!std::isfinite(v)) refuseRecord("A coordinate system holds a value that is not a number");
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace

LegacyCoordSystem readLegacyCoordSystem(LegacyStream& in)
{
    LegacyCoordSystem cs;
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
        const int32_t names = in.count(1);
        for (int32_t i = 0; i < names; ++i) cs.parameterNames.push_back(in.text());
        const int32_t values = in.count(8);
        for (int32_t i = 0; i < values; ++i) cs.parameterValues.push_back(in.float64());
    }
    cs.datumName = in.text();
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
    const NamedValue& meridian = entry(kPrimeMeridians, cs.primeMeridian, "prime meridian");
    const NamedValue& unit = entry(kAngularUnits, cs.angularUnit, "angular unit");
    QString wkt;
    if (cs.hasProjection) wkt += QStringLiteral("PROJCS[\"%1\",").arg(cs.projectedName);
    wkt += QStringLiteral("GEOGCS[\"%1\",").arg(cs.geographicName);
    wkt += QStringLiteral("DATUM[\"%1\",").arg(cs.datumName);
    wkt += QStringLiteral("SPHEROID[\"%1\",%2,%3]],")
               .arg(cs.spheroidName, sixDecimals(cs.spheroidFirst), sixDecimals(cs.spheroidSecond));
    wkt += QStringLiteral("PRIMEM[\"%1\",%2],").arg(QLatin1String(meridian.name), QLatin1String(meridian.value));
    wkt += QStringLiteral("UNIT[\"%1\",%2]]").arg(QLatin1String(unit.name), QLatin1String(unit.value));
    if (!cs.hasProjection) return wkt;
    wkt += QStringLiteral(",PROJECTION[\"%1\"],").arg(cs.projectionName);
    for (size_t i = 0; i < cs.parameterNames.size(); ++i) {
        if (i >= cs.parameterValues.size())
            refuseRecord("The projection parameter \"" + cs.parameterNames[i].toStdString() + "\" has no value");
        wkt += QStringLiteral("PARAMETER[\"%1\",%2],").arg(cs.parameterNames[i], sixDecimals(cs.parameterValues[i]));
    }
    wkt += QStringLiteral("UNIT[\"Meter\",1]]");
    return wkt;
}

}  // namespace kv::legacy
