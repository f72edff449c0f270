/*
 * Carries an extent into another system by way of longitude and latitude: it projects to code
 * 4326, clips to the target's area of use and projects the clipped box on. A failed projection
 * comes back from the helper as null, which the first step answers with the whole world and the
 * last one hands to the caller.
 */
#include "engine/geometry/ExtentReprojection.h"

#include <ogr_spatialref.h>

#include <algorithm>

#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

kv::com::ComPtr<IEnvelope> projected(IEnvelope* e, ISpatialReference* target)
{
    try {
        auto p = kv::com::query<IEnvelope>(e->project(target).get());
        if (p && !p->isEmpty()) return p;
    } catch (const kv::com::ComError&) {
        // Some of it lies where the target cannot go.
    }
    return nullptr;
}

}  // namespace

kv::com::ComPtr<IEnvelope> reprojectExtent(IEnvelope* extent, ISpatialReference* from, ISpatialReference* to)
{
    if (!extent || extent->isEmpty() || !from || !to) return nullptr;
    auto wgs84 = spatialReferenceFromCode(4326);
    // A copy labelled with from, whatever system the extent itself carries.
    auto source = makeEnvelope(extent->xMin(), extent->yMin(), extent->xMax(), extent->yMax(), from);
    // Longitude and latitude of what is shown, cut to where the new system is meant for.
    auto lonLat = projected(source.get(), wgs84.get());
    double west = -180, south = -90, east = 180, north = 90;
    if (lonLat) {
        west = lonLat->xMin(), south = lonLat->yMin(), east = lonLat->xMax(), north = lonLat->yMax();
    }
    if (const auto target = ogrSpatialReferenceCopy(to)) {
        double w, s, e, n;
        const char* name = nullptr;
        // An area with w > e, such as 170 to -170, spans the 180 degree meridian and cannot be
        // expressed by max and min, so no cut is made for it.
        if (target->GetAreaOfUse(&w, &s, &e, &n, &name) && w <= e) {
            west = std::max(west, w), south = std::max(south, s), east = std::min(east, e), north = std::min(north, n);
        }
    }
    if (!(west < east) || !(south < north)) return nullptr;
    auto cut = makeEnvelope(west, south, east, north, wgs84.get());
    return projected(cut.get(), to);
}

}  // namespace kv::engine
