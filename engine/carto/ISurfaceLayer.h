#pragma once
// A layer that is read as a surface: elevation, slope and aspect at a point.
#include "platform/com/ComPtr.h"

struct ISurfaceLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{7E2A4C91-0B5D-4F38-8D6A-2C9E41B07F63}");
    using Base = IUnknown;

    // Whether the layer's data is read as a surface (an elevation raster).
    virtual bool isSurface() = 0;
    virtual void setSurface(bool surface) = 0;
    // At map point x, y of the layer's own system: aspect and slope in
    // radians (aspect clockwise from north, -1 degree on flat ground) and
    // the elevation; elevation NaN where the surface has no data.
    virtual void surfaceAt(double x, double y, double* aspect, double* slope, double* elevation) = 0;
};
