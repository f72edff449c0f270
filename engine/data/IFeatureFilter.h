#pragma once
// Filters that searches take. Every filter is seen through IFeatureFilter; the
// engine's own filter object (`SpatialFilter`) also answers IQueryFilter,
// ISpatialFilter, IGeometryFilter and IAttributeQuery, and IIdFilter while it
// holds ids. A filter of the caller's own is bound to the class and asked per
// feature.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

struct IFeatureClass;
struct IFeature;

struct IFeatureFilter : IUnknown {
    static constexpr IID iid = kv::com::guid("{A92FFFA0-1A8C-426F-B549-D5F8992E266F}");
    using Base = IUnknown;
    // Called once when a search starts.
    virtual void bind(IFeatureClass* featureClass) = 0;
    // True when the feature passes.
    virtual bool test(IFeature* feature) = 0;
};

struct IQueryFilter : IUnknown {
    static constexpr IID iid = kv::com::guid("{3D2E5A41-7C1B-4F0E-9B6D-8A4C2E1F0B73}");
    using Base = IUnknown;
    // Adds one feature identifier to the filter's id set.
    virtual void addId(int32_t id) = 0;
    virtual void clearIds() = 0;
    virtual std::string whereClause() = 0;
    // Parsed at once: a malformed clause throws the COM error (E_INVALIDARG) with
    // the parser's message and position.
    virtual void setWhereClause(const std::string& where) = 0;
    // Comma-separated field names a cursor must fill ("" or "*" = all).
    virtual std::string subFields() = 0;
    virtual void setSubFields(const std::string& fields) = 0;
};

struct ISpatialFilter : IUnknown {
    static constexpr IID iid = kv::com::guid("{5B0C7E92-1A3D-4C8F-A6E5-2D9B7F3C1E48}");
    using Base = IUnknown;
    // Adds a key: a whole number adds an id, a text a text key.
    virtual void addKey(const kv::engine::FieldValue& key) = 0;
};

struct IIdFilter : IUnknown {
    static constexpr IID iid = kv::com::guid("{70B03DB4-FEF7-4C0E-A20D-C6734C3C6B38}");
    using Base = IUnknown;
    virtual int32_t idCount() = 0;
    // The ids in ascending order without duplicates.
    virtual const std::vector<int64_t>& ids() = 0;
    virtual const std::vector<std::string>& textKeys() = 0;
};

// Spatial relation codes of geometry filters.
enum SpatialRelation : int32_t {
    kRelationFeatureWithinShape = 3,
    kRelationIntersects = 6,
    kRelationShapeWithinFeature = 7,
    kRelationEnvelopeIntersects = 8,
};

struct IGeometryFilter : IUnknown {
    static constexpr IID iid = kv::com::guid("{1AC3D25B-13E4-4F51-B2B7-71F46633EC96}");
    using Base = IUnknown;
    virtual int32_t spatialRelation() = 0;
    virtual void setSpatialRelation(int32_t code) = 0;
    virtual kv::com::ComPtr<IGeometry> geometry() = 0;
    // The caller projects the geometry into the class's system first.
    virtual void setGeometry(IGeometry* shape) = 0;
};

struct IAttributeQuery : IUnknown {
    static constexpr IID iid = kv::com::guid("{0E6F1C3B-92A4-4D57-8B1E-6C3F2A7D9E05}");
    using Base = IUnknown;
    virtual void setWhereClause(const std::string& where) = 0;
};
