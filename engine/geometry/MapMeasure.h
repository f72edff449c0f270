#pragma once
// Lengths and areas of map coordinates in metres: on the ellipsoid (geodesic
// lines) when the system is geographic, in the plane times the unit's length
// when it is projected, and in map units when there is no system at all.
#include <geodesic.h>

#include <cstddef>

#include "engine/geometry/ISpatialReference.h"
#include "engine/geometry/WksTypes.h"

namespace kv::engine {

class MapMeasure {
public:
    // The system's unit and ellipsoid are read once here; a geographic system
    // without a usable ellipsoid or unit measures in the plane.
    explicit MapMeasure(ISpatialReference* sr);

    // Whether results are metres (a system was given) rather than map units.
    bool metric() const { return mode_ != Mode::MapUnits; }
    bool geodesic() const { return mode_ == Mode::Geodesic; }

    double distance(const WKSPoint& a, const WKSPoint& b) const;
    // Along the points in order (a ring closes only when its last point
    // repeats the first).
    double pathLength(const WKSPoint* points, size_t count) const;
    // The area of a ring, whichever way it turns (not negative).
    double ringArea(const WKSPoint* points, size_t count) const;

private:
    enum class Mode { MapUnits, Planar, Geodesic };
    Mode mode_ = Mode::MapUnits;
    double metersPerUnit_ = 1.0;  // planar
    double degreesPerUnit_ = 1.0;  // geodesic
    geod_geodesic geod_{};
};

}  // namespace kv::engine
