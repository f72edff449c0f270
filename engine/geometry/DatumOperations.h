#pragma once
// The operations PROJ offers between two geographic coordinate systems (its
// database's datum transformations, best first), for choosing one of them.
#include <string>
#include <vector>

#include "engine/geometry/ISpatialReference.h"

namespace kv::engine {

struct DatumOperation {
    std::string name;
    std::string authority, code;  // empty for an operation PROJ composed
    double accuracy = -1;         // metres; below 0 when unknown
    std::string area;             // area of use
    double west = 0, south = 0, east = 0, north = 0;
    bool hasArea = false;
    // PROJ text over longitude/latitude in degrees, source -> target.
    std::string pipeline;
    // False when a grid it needs is not installed.
    bool usable = true;
    // A rough fallback that ignores the datum difference.
    bool ballpark = false;
};

// Every candidate, usable ones first in PROJ's order; none (with the reason
// in *error) when the systems cannot be read.
std::vector<DatumOperation> listDatumOperations(IGeographicCoordinateSystem* source, IGeographicCoordinateSystem* target,
                                                std::string* error = nullptr);

}  // namespace kv::engine
