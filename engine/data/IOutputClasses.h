#pragma once
// Creation of shapefile and KVG feature classes, and opening them by path.
#include <cstdint>
#include <string>

#include "engine/data/IFields.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

// Shape codes: shapefile 1 point, 3 polyline, 5 polygon, 8 multipoint (+10 Z,
// +20 M), 31 multipatch; KVG 1 point, 5 line, 7 polygon (+10 Z).
struct IShapefileFeatureClass : IUnknown {
    static constexpr IID iid = kv::com::guid("{C5D6E7F8-091A-4B2C-8D3E-4F5061728394}");
    using Base = IUnknown;
    // False (no error) when the class cannot be created; the object then stays unopened.
    virtual bool create(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                        ISpatialReference* sr) = 0;
    virtual int32_t codePage() = 0;
    virtual int32_t shapeCode() = 0;
};

struct IKvgFeatureClass : IUnknown {
    static constexpr IID iid = kv::com::guid("{D6E7F809-1A2B-4C3D-9E4F-506172839405}");
    using Base = IUnknown;
    virtual bool create(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                        ISpatialReference* sr) = 0;
    virtual int32_t codePage() = 0;
    virtual int32_t shapeCode() = 0;
};

struct IShapefileSource : IUnknown {
    static constexpr IID iid = kv::com::guid("{B58181E7-FB01-4563-813D-FF1B84D9AE2B}");
    using Base = IUnknown;
    // 1 when opened, 0 otherwise.
    virtual int32_t open(const std::string& path) = 0;
};

struct IKvgSource : IUnknown {
    static constexpr IID iid = kv::com::guid("{F0BD292F-83E2-4996-9FFD-E59CF8AE9C95}");
    using Base = IUnknown;
    virtual int32_t open(const std::string& path) = 0;
};
