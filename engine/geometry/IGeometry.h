#pragma once
// Geometry interfaces. Methods are declared in the order of their slots; a
// failed call throws kv::com::ComError carrying the interface's iid.
#include <cstdint>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/ISpatialReference.h"
#include "engine/geometry/WksTypes.h"
#include "platform/com/ComPtr.h"

struct IEnvelope;

struct IGeometry : IUnknown {
    static constexpr IID iid = kv::com::guid("{6A124031-FE38-11D0-BECE-00805F7C4268}");
    using Base = IUnknown;

    // 0 point, 1 line, 2 area (of the highest-dimension member).
    virtual int dimension() = 0;
    virtual kv::com::ComPtr<ISpatialReference> spatialReference() = 0;
    // Assigns without projecting the coordinates.
    virtual void setSpatialReference(ISpatialReference* sr) = 0;
    virtual bool isEmpty() = 0;
    virtual void setEmpty() = 0;
    virtual bool isSimple() = 0;
    // A new envelope object of the geometry's bounds (empty for an empty geometry).
    virtual kv::com::ComPtr<IEnvelope> envelope() = 0;
    virtual kv::com::ComPtr<IGeometry> clone() = 0;
    // A new geometry in the target system; a copy when either system is missing
    // or both are the same object.
    virtual kv::com::ComPtr<IGeometry> project(ISpatialReference* target) = 0;
    virtual WKSEnvelope extent2D() = 0;
    // In place.
    virtual void affineTransform(const kv::engine::GeometryXform& xform) = 0;
    virtual kv::engine::GeometryType geometryType() = 0;
    virtual bool hasZ() = 0;
    virtual bool hasM() = 0;
};

// Direct read access to a geometry's coordinates, for drawing and analysis
// loops that must not go through a call per vertex.
struct IGeometryBuffer : IUnknown {
    static constexpr IID iid = kv::com::guid("{3C0F6E2A-71D8-4B4E-9A4F-5E0B7C1D2A61}");
    using Base = IUnknown;

    virtual const kv::engine::GeometryBuffer& buffer() = 0;
    // Replaces the coordinates; the buffer's type must be the object's type
    // (a mismatch throws E_INVALIDARG).
    virtual void setBuffer(const kv::engine::GeometryBuffer& b) = 0;
};

struct IPoint : IGeometry {
    static constexpr IID iid = kv::com::guid("{6A124035-FE38-11D0-BECE-00805F7C4268}");
    using Base = IGeometry;

    virtual WKSPoint coords() = 0;
    virtual void setCoords(double x, double y) = 0;
    virtual double x() = 0;
    virtual void setX(double x) = 0;
    virtual double y() = 0;
    virtual void setY(double y) = 0;
};

// Z and M of a point; setting either makes the point carry that ordinate.
struct IPointZ : IPoint {
    static constexpr IID iid = kv::com::guid("{8E2A3B10-4C5D-4F61-9B7A-2D3E4F506172}");
    using Base = IPoint;

    virtual double z() = 0;
    virtual void setZ(double z) = 0;
    virtual double m() = 0;
    virtual void setM(double m) = 0;
};

struct IEnvelope : IGeometry {
    static constexpr IID iid = kv::com::guid("{2011D6D7-6543-4D95-AA42-67F55D9A1525}");
    using Base = IGeometry;

    virtual void putCoords(double xmin, double ymin, double xmax, double ymax) = 0;
    // Grows to take in the other envelope; an empty one changes nothing.
    virtual void unionWith(IEnvelope* other) = 0;
    // Shrinks to the common part; empty when they do not meet.
    virtual void intersectWith(IEnvelope* other) = 0;
    virtual double width() = 0;
    virtual double height() = 0;
    virtual double xMin() = 0;
    virtual void setXMin(double v) = 0;
    virtual double yMin() = 0;
    virtual void setYMin(double v) = 0;
    virtual double xMax() = 0;
    virtual void setXMax(double v) = 0;
    virtual double yMax() = 0;
    virtual void setYMax(double v) = 0;
    // Moves the bounds out by dx, dy (negative shrinks).
    virtual void expand(double dx, double dy) = 0;
    virtual void centerAt(double x, double y) = 0;
    virtual bool containsPoint(double x, double y) = 0;
    virtual bool intersectsEnvelope(IEnvelope* other) = 0;
};

struct ICurve : IGeometry {
    static constexpr IID iid = kv::com::guid("{3AB9DEE3-C97F-46CE-BB7A-399C1750AC6E}");
    using Base = IGeometry;

    virtual double length() = 0;
    virtual kv::com::ComPtr<IPoint> startPoint() = 0;
    virtual kv::com::ComPtr<IPoint> endPoint() = 0;
    virtual bool isClosed() = 0;
};

struct ILineString : ICurve {
    static constexpr IID iid = kv::com::guid("{CCEBC02B-8242-4610-979B-3033B86E2723}");
    using Base = ICurve;

    virtual int32_t numPoints() = 0;
    // A new point object (index 0 .. numPoints-1, else E_INVALIDARG).
    virtual kv::com::ComPtr<IPoint> point(int32_t index) = 0;
    virtual WKSPoint pointAt(int32_t index) = 0;
};

struct ISurface : IGeometry {
    static constexpr IID iid = kv::com::guid("{6A124039-FE38-11D0-BECE-00805F7C4268}");
    using Base = IGeometry;

    virtual double area() = 0;
    virtual kv::com::ComPtr<IPoint> pointOnSurface() = 0;
    // None for an empty surface.
    virtual kv::com::ComPtr<IPoint> centroid() = 0;
};

struct IPolygon : ISurface {
    static constexpr IID iid = kv::com::guid("{303CFCD6-2D9D-4311-AC13-215BE11D4816}");
    using Base = ISurface;

    virtual kv::com::ComPtr<ILineString> exteriorRing() = 0;
    virtual int32_t numInteriorRings() = 0;
    virtual kv::com::ComPtr<ILineString> interiorRing(int32_t index) = 0;
};

struct IGeometryCollection : IGeometry {
    static constexpr IID iid = kv::com::guid("{B479EEE4-5B20-471A-BECF-BD72D4D4A956}");
    using Base = IGeometry;

    virtual int32_t numGeometries() = 0;
    // A new object holding a copy of member i (0 .. numGeometries-1).
    virtual kv::com::ComPtr<IGeometry> geometry(int32_t index) = 0;
    // Appends a copy of the member; its kind must fit the collection (E_INVALIDARG).
    virtual void addGeometry(IGeometry* member) = 0;
};

struct IMultiPoint : IGeometryCollection {
    static constexpr IID iid = kv::com::guid("{F11F93A1-365E-4E82-A5F7-400D29584C04}");
    using Base = IGeometryCollection;
};

struct IMultiLine : IGeometryCollection {
    static constexpr IID iid = kv::com::guid("{7E0A8AEE-FA97-4912-AFCB-5E954C053A7E}");
    using Base = IGeometryCollection;

    virtual double length() = 0;
};
using IMultiLineString = IMultiLine;

struct IMultiPolygon : IGeometryCollection {
    static constexpr IID iid = kv::com::guid("{AD6017DA-E4D4-4EF5-8831-7B417B775176}");
    using Base = IGeometryCollection;

    virtual double area() = 0;
    virtual kv::com::ComPtr<IPoint> centroid() = 0;
};
