#pragma once
// Converts coordinates between two spatial references, with the datum
// transformations it was given. Source -> target is forward.
#include <cstdint>

#include "engine/geometry/ISpatialReference.h"

struct ICoordinateTransformer : IUnknown {
    static constexpr IID iid = kv::com::guid("{848211C5-B0ED-4E12-BD08-D84AC37A6EB1}");
    using Base = IUnknown;

    // count x,y pairs in place; 0 = done, else nothing was changed.
    virtual int32_t transform(int32_t count, double* xy) = 0;
    virtual int32_t inverseTransform(int32_t count, double* xy) = 0;
    virtual kv::com::ComPtr<ISpatialReference> source() = 0;
    virtual void setSource(ISpatialReference* sr) = 0;
    virtual kv::com::ComPtr<ISpatialReference> target() = 0;
    virtual void setTarget(ISpatialReference* sr) = 0;
    // Used when its source and target systems match the two sides' geographic
    // systems (either way round); kept in the order added.
    virtual void addTransformation(IGeographicTransform* t) = 0;
    virtual void clearTransformations() = 0;
};
using ICoordinateConverter = ICoordinateTransformer;
