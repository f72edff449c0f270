#pragma once
// Spatial-reference interfaces: coordinate systems, their parts, parameters,
// datum transformations and the factories that make them. Methods are in slot
// order; a failed call throws kv::com::ComError carrying the interface's iid.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"

// The descriptive properties every spatial-reference object has.
struct ISpatialReferenceInfo : IUnknown {
    static constexpr IID iid = kv::com::guid("{4C4C5C00-FE1E-11D0-AD87-080009B6F22B}");
    using Base = IUnknown;

    virtual std::string name() = 0;
    virtual void setName(const std::string& v) = 0;
    virtual std::string authority() = 0;
    virtual void setAuthority(const std::string& v) = 0;
    virtual int32_t code() = 0;
    virtual void setCode(int32_t v) = 0;
    virtual std::string alias() = 0;
    virtual void setAlias(const std::string& v) = 0;
    virtual std::string abbreviation() = 0;
    virtual void setAbbreviation(const std::string& v) = 0;
    virtual std::string remarks() = 0;
    virtual void setRemarks(const std::string& v) = 0;
    // Well-known text (WKT1 with axis order easting/longitude first).
    virtual std::string wkt() = 0;
};

// A coordinate system (geographic or projected); which one is told by the
// interface it answers.
struct ISpatialReference : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{5EB513C0-FE1F-11D0-AD87-080009B6F22B}");
    using Base = ISpatialReferenceInfo;

    // Same coordinate system (same datum, projection and units), whatever the names.
    virtual bool isSame(ISpatialReference* other) = 0;
    // PROJ text of the system (empty when it has none).
    virtual std::string projString() = 0;
    // ESRI dialect of the well-known text, as .prj files hold it.
    virtual std::string esriWkt() = 0;
};

struct ILinearUnit : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{80855DF0-FE1D-11D0-AD87-080009B6F22B}");
    using Base = ISpatialReferenceInfo;

    virtual double metersPerUnit() = 0;
};

struct IAngularUnit : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{E4203F6F-DD0A-4F60-87A3-0E36694075FD}");
    using Base = ISpatialReferenceInfo;

    virtual double radiansPerUnit() = 0;
};

struct IEllipsoid : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{5A882390-C119-45E6-92EE-69DF22A0B5E4}");
    using Base = ISpatialReferenceInfo;

    virtual double semiMajorAxis() = 0;
    virtual double semiMinorAxis() = 0;
    // 0 for a sphere.
    virtual double inverseFlattening() = 0;
    // The unit of the axes.
    virtual kv::com::ComPtr<ILinearUnit> axisUnit() = 0;
};

struct IHorizontalDatum : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{4B2D9B78-D1FD-4A11-A3F0-06DD6BAC5224}");
    using Base = ISpatialReferenceInfo;

    virtual kv::com::ComPtr<IEllipsoid> ellipsoid() = 0;
};

struct IPrimeMeridian : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{0B55224C-80FF-4D82-8E8D-211B3496CA58}");
    using Base = ISpatialReferenceInfo;

    // Longitude from Greenwich, in the meridian's angular unit.
    virtual double longitude() = 0;
    virtual kv::com::ComPtr<IAngularUnit> angularUnit() = 0;
};

// One named parameter with a double value; the name is the info name.
struct IParameter : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{9A5E32D0-FE1F-11D0-AD87-080009B6F22B}");
    using Base = ISpatialReferenceInfo;

    virtual double value() = 0;
    virtual void setValue(double v) = 0;
};

// A parameter list. setParameter copies the name and value of the object handed
// in, so callers may reuse one parameter object for every index.
struct IParameterInfo : IUnknown {
    static constexpr IID iid = kv::com::guid("{7309B460-FE1F-11D0-AD87-080009B6F22B}");
    using Base = IUnknown;

    virtual int32_t numParameters() = 0;
    // Index outside 0 .. numParameters-1 throws E_INVALIDARG.
    virtual kv::com::ComPtr<IParameter> parameter(int32_t index) = 0;
    // Index 0 .. numParameters (the latter appends); further throws E_INVALIDARG.
    virtual void setParameter(int32_t index, IParameter* p) = 0;
};

struct IProjection : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{270A1CC3-FE8A-4A9B-A90E-7E4D8CFC8198}");
    using Base = ISpatialReferenceInfo;

    virtual kv::com::ComPtr<IParameterInfo> parameters() = 0;
    // The unit of the projection's linear parameters.
    virtual kv::com::ComPtr<ILinearUnit> unit() = 0;
};

struct IGeographicCoordinateSystem : ISpatialReference {
    static constexpr IID iid = kv::com::guid("{A3FD5390-FE1E-11D0-AD87-080009B6F22B}");
    using Base = ISpatialReference;

    virtual kv::com::ComPtr<IHorizontalDatum> horizontalDatum() = 0;
    virtual kv::com::ComPtr<IPrimeMeridian> primeMeridian() = 0;
    virtual kv::com::ComPtr<IAngularUnit> angularUnit() = 0;
};

struct IProjectedCoordinateSystem : ISpatialReference {
    static constexpr IID iid = kv::com::guid("{3DC39FF0-FE1F-11D0-AD87-080009B6F22B}");
    using Base = ISpatialReference;

    virtual kv::com::ComPtr<IGeographicCoordinateSystem> geographicCoordinateSystem() = 0;
    virtual kv::com::ComPtr<ILinearUnit> linearUnit() = 0;
    virtual kv::com::ComPtr<IProjection> projection() = 0;
};

// A datum transformation between two geographic systems. Its seven parameters
// (indices 0-6) are a coordinate-frame shift: X, Y, Z translations in metres,
// X, Y, Z rotations in radians, and the scale difference in parts per million.
struct IGeographicTransform : ISpatialReferenceInfo {
    static constexpr IID iid = kv::com::guid("{3F35C966-C263-4344-8034-7DC0A3D9F4A8}");
    using Base = ISpatialReferenceInfo;

    virtual kv::com::ComPtr<IGeographicCoordinateSystem> sourceGCS() = 0;
    virtual void setSourceGCS(IGeographicCoordinateSystem* gcs) = 0;
    virtual kv::com::ComPtr<IGeographicCoordinateSystem> targetGCS() = 0;
    virtual void setTargetGCS(IGeographicCoordinateSystem* gcs) = 0;
    // The list itself (changes through it change the transformation).
    virtual kv::com::ComPtr<IParameterInfo> parameterInfo() = 0;
    // Longitude/latitude pairs in degrees, in place, source -> target (forward)
    // or back. Returns false (values unchanged) when it cannot be applied.
    virtual bool transformPoints(bool forward, int32_t count, double* lonLat) = 0;
    // A datum operation chosen from PROJ's in place of the seven parameters:
    // its PROJ text, working on longitude/latitude in degrees source -> target.
    // Empty: the seven parameters serve.
    virtual std::string operation() = 0;
    virtual void setOperation(const std::string& projText) = 0;
    // What transformPoints runs, as PROJ text: the operation, else the seven
    // parameters between the two systems' ellipsoids; empty when neither can be.
    virtual std::string pipeline() = 0;
};

// Creates a coordinate system from its well-known text (OGC or ESRI dialect,
// or a PROJ text); rejected text throws E_INVALIDARG.
struct ISpatialReferenceFactory : IUnknown {
    static constexpr IID iid = kv::com::guid("{620600B1-FEA1-11D0-B04B-0080C7F79481}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ISpatialReference> createFromWKT(const std::string& wkt) = 0;
};
// The same object under its other name.
using IDataSourceName = ISpatialReferenceFactory;

// Creates coordinate systems by code (EPSG and ESRI codes; 124 is geographic
// longitude/latitude in degrees on WGS 84). Unknown codes give none.
struct ISpatialReferenceCodeFactory : IUnknown {
    static constexpr IID iid = kv::com::guid("{FA5F2364-CC90-4CFF-B178-A0E77F7C6806}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<ISpatialReference> createFromWKT(const std::string& wkt) = 0;
    virtual kv::com::ComPtr<IProjectedCoordinateSystem> createProjectedCoordinateSystem(int32_t code) = 0;
    virtual kv::com::ComPtr<ISpatialReference> createSpatialReference(int32_t code) = 0;
    // A .prj file's text; none when it is not a coordinate system.
    virtual kv::com::ComPtr<ISpatialReference> createFromPrjFile(const std::string& path) = 0;
    virtual kv::com::ComPtr<IGeographicCoordinateSystem> createGeographicCoordinateSystem(int32_t code) = 0;
};
