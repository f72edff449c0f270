#pragma once
// Distance units of the Buffer tool and the conversion of a typed distance
// into map units of the layer that is buffered.
#include <array>
#include <cstddef>

namespace kv::tools {

// Metres of one degree of longitude at the equator of the WGS 84 ellipsoid: the
// metres of one map unit of a geographic layer.
inline constexpr double kMetresPerDegree = 111319.4907932736;

// Metres of one unit by unit code (the map-unit numbering); code 0, unknown
// units, has none.
inline constexpr std::array<double, 13> kMetresPerUnit = {
    0.0,       0.001,  0.01,         0.1,             1.0,  1000.0,           0.0254,
    0.3048,    0.9143999986, 1609.3440006146, 1852.0, kMetresPerDegree, 0.0003527777};

// value x (metres of the unit) / (metres of one map unit) for codes 1 to 12;
// any other code leaves the value as it is.
double ConvertBufferDistance(double value, double metresPerMapUnit, int unitCode);

// The distance in map units of a layer: on a geographic layer unknown units are
// taken as metres, on any other layer as map units.
double BufferDistanceInMapUnits(double value, int unitCode, bool geographicLayer);

// Half the earth's circumference at the equator of the WGS 84 ellipsoid: no
// shape on earth can take a buffer distance longer than that.
inline constexpr double kLongestBufferMetres = 20037508.342789244;

// The metres a distance in a layer's map units stands for (a geographic
// layer's in degrees at the equator, any other's taken as metres, as
// BufferDistanceInMapUnits takes them).
double BufferMapUnitsInMetres(double mapUnits, bool geographicLayer);

// Whether no shape on earth can take the distance (in the layer's map units).
bool IsBufferDistanceTooLong(double mapUnits, bool geographicLayer);

// The three buffer settings of a quality option (0 better quality, 1 default,
// 2 better performance, anything else: no choice).
struct BufferQuality {
    double angularTolerance;  // radians
    double distanceTolerance;
    int quadrant;  // segments per quarter circle
};
BufferQuality BufferQualityOf(int optionIndex);

}  // namespace kv::tools
