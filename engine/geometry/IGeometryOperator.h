#pragma once
// Relational tests, overlay operators, well-known text/binary export and the
// geometry factory. Methods are in slot order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/IGeometry.h"

// target.test(other): true/false; a failure of the geometry engine throws.
struct ISpatialRelation : IUnknown {
    static constexpr IID iid = kv::com::guid("{6A124040-FE38-11D0-BECE-00805F7C4268}");
    using Base = IUnknown;

    virtual bool equals(IGeometry* other) = 0;
    virtual bool touches(IGeometry* other) = 0;
    virtual bool contains(IGeometry* other) = 0;
    virtual bool within(IGeometry* other) = 0;
    virtual bool disjoint(IGeometry* other) = 0;
    virtual bool crosses(IGeometry* other) = 0;
    virtual bool overlaps(IGeometry* other) = 0;
    virtual bool intersects(IGeometry* other) = 0;
};

struct ISpatialRelation2 : ISpatialRelation {
    static constexpr IID iid = kv::com::guid("{CB97E89C-7514-449C-82EA-6C842D342231}");
    using Base = ISpatialRelation;

    // DE-9IM pattern of nine characters from "TF*012"; anything else throws E_INVALIDARG.
    virtual bool relate(IGeometry* other, const std::string& pattern) = 0;
    // The DE-9IM matrix text.
    virtual std::string relateMatrix(IGeometry* other) = 0;
};

// Operators; a result that is empty comes back as none (not an error).
struct IGeometryOperator : IUnknown {
    static constexpr IID iid = kv::com::guid("{6A124042-FE38-11D0-BECE-00805F7C4268}");
    using Base = IUnknown;

    virtual double distance(IGeometry* other) = 0;
    virtual kv::com::ComPtr<IGeometry> boundary() = 0;
    // Negative distances shrink areas.
    virtual kv::com::ComPtr<IGeometry> buffer(double distance) = 0;
    virtual kv::com::ComPtr<IGeometry> convexHull() = 0;
    virtual kv::com::ComPtr<IGeometry> intersection(IGeometry* other) = 0;
    virtual kv::com::ComPtr<IGeometry> unionWith(IGeometry* other) = 0;
    virtual kv::com::ComPtr<IGeometry> difference(IGeometry* other) = 0;
    virtual kv::com::ComPtr<IGeometry> symmetricDifference(IGeometry* other) = 0;
    // Douglas-Peucker simplification keeping the topology valid.
    virtual kv::com::ComPtr<IGeometry> simplify(double tolerance) = 0;
    virtual kv::com::ComPtr<IGeometry> bufferWithSegments(double distance, int32_t quadrantSegments) = 0;
};
using IBufferOperator = IGeometryOperator;

// Well-known binary (ISO codes, little-endian) and text of a geometry.
struct IWks : IUnknown {
    static constexpr IID iid = kv::com::guid("{ED89C58D-C7D0-42F8-9B38-E2EA1127B90D}");
    using Base = IUnknown;

    virtual std::vector<uint8_t> exportToWkb() = 0;
    virtual std::string exportToWkt() = 0;
    // Appends to out (reused buffers, no allocation once grown).
    virtual void appendWkb(std::vector<uint8_t>& out) = 0;
};

struct IGeometryFactory : IUnknown {
    static constexpr IID iid = kv::com::guid("{8D8C385C-B1DB-4FEA-9AC1-8102F9C9D364}");
    using Base = IUnknown;

    // Malformed input throws E_INVALIDARG with a message naming the fault.
    virtual kv::com::ComPtr<IGeometry> createFromWkb(const uint8_t* data, size_t size, ISpatialReference* sr) = 0;
    virtual kv::com::ComPtr<IGeometry> createFromWkt(const std::string& wkt, ISpatialReference* sr) = 0;
};
