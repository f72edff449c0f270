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

// The PROJ text PROJ's own database gives for the operation `id` ("EPSG:1173",
// "INVERSE(EPSG):1173") between the two systems, in the form listed above;
// empty when the database does not offer it between them.
std::string datumOperationFromDatabase(IGeographicCoordinateSystem* source, IGeographicCoordinateSystem* target,
                                       const std::string& id);

// True when PROJ text read from a file is a plain PROJ string that names no
// file by path: grids only by their bare names (found in PROJ's own folders),
// no init files. Text from elsewhere may point PROJ at any file otherwise.
bool isSafeStoredDatumOperation(const std::string& projText);

}  // namespace kv::engine
