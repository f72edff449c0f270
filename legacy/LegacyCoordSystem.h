#pragma once
// The coordinate-system record of an old layer and the OGC well-known text made
// from it.
#include <QString>
#include <cstdint>
#include <vector>

namespace kv::legacy {

class LegacyStream;

struct LegacyCoordSystem {
    QString projectedName;
    QString geographicName;
    int32_t primeMeridian = 5;  // Greenwich
    int32_t angularUnit = 0;    // Degree
    bool hasProjection = false;
    QString projectionName;
    int32_t projectionValue = 0;
    std::vector<QString> parameterNames;
    std::vector<double> parameterValues;
    QString datumName;
    int32_t datumValue = 0;
    double datumValues[7] = {};
    double spheroidFirst = 0, spheroidSecond = 0;
    QString spheroidName;
    int32_t spheroidValue = 0;
};

// Reads the record by the stream's format: before 3005 a single name (a
// geographic one when it begins with "GCS_") and no meridian or unit indices.
LegacyCoordSystem readLegacyCoordSystem(LegacyStream& in);

// The well-known text: a GEOGCS element, or for a projected system a PROJCS
// element around it with the projection, its parameters and metres. Refused
// (ArchiveError) when the meridian or unit index has no entry or a parameter
// has no value.
QString legacyCoordSystemWkt(const LegacyCoordSystem& cs);

}  // namespace kv::legacy
