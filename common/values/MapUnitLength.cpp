/*
 * Finds the length of one map unit in metres from the kind of coordinate system. The projected
 * interface is asked for first, then the geographic one; null or neither gives 1.0.
 */
#include "common/values/MapUnitLength.h"

#include "platform/com/ComError.h"

using kv::com::checkPointer;
using kv::com::ComPtr;

double GetMetersPerMapUnit(ISpatialReference* spatialReference)
{
    if (!spatialReference) return 1.0;
    const ComPtr<ISpatialReference> sr(spatialReference);
    if (auto pcs = sr.query<IProjectedCoordinateSystem>()) {
        const ComPtr<ILinearUnit> unit = pcs->linearUnit();
        return checkPointer<IProjectedCoordinateSystem>(unit.get(), "no linear unit")->metersPerUnit();
    }
    if (auto gcs = sr.query<IGeographicCoordinateSystem>()) {
        const ComPtr<IHorizontalDatum> datum = gcs->horizontalDatum();
        // Each object in the chain goes through checkPointer before it is dereferenced.
        checkPointer<IGeographicCoordinateSystem>(datum.get(), "no datum");
        const ComPtr<IEllipsoid> ellipsoid = datum->ellipsoid();
        checkPointer<IHorizontalDatum>(ellipsoid.get(), "no ellipsoid");
        const ComPtr<ILinearUnit> axisUnit = ellipsoid->axisUnit();
        checkPointer<IEllipsoid>(axisUnit.get(), "no axis unit");
        const ComPtr<IAngularUnit> angularUnit = gcs->angularUnit();
        checkPointer<IGeographicCoordinateSystem>(angularUnit.get(), "no angular unit");
        // Arc length along the equator: for degrees and a semi-major axis of 6378137 m, 0.0174533
        // * 6378137 * 1 is about 111319 m.
        return angularUnit->radiansPerUnit() * ellipsoid->semiMajorAxis() * axisUnit->metersPerUnit();
    }
    return 1.0;
}
