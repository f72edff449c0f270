#pragma once
// Rows, features, cursors, feature classes and tables of the data model.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/data/IFields.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

struct IFeature : IUnknown {
    static constexpr IID iid = kv::com::guid("{D32C38C0-ECD9-429B-889F-095E7EF4F216}");
    using Base = IUnknown;
    // By position; -2 gives the object identifier. Out of range: E_INVALIDARG.
    virtual kv::engine::FieldValue value(int32_t index) = 0;
    virtual kv::engine::FieldValue valueByName(const std::string& name) = 0;
    // Text is converted to the field's type; a text that is not a number for a
    // numeric field is an E_INVALIDARG error.
    virtual void setValue(int32_t index, const kv::engine::FieldValue& value) = 0;
    virtual kv::com::ComPtr<IFields> fields() = 0;
    // A new geometry object, or none when the feature has no shape.
    virtual kv::com::ComPtr<IGeometry> geometry() = 0;
    // Copies; projects when its system differs from the class's.
    virtual void setGeometry(IGeometry* shape) = 0;
    virtual kv::com::ComPtr<IEnvelope> extent() = 0;
    // ISO well-known binary, little-endian; empty without a shape.
    virtual std::vector<uint8_t> shapeWkb() = 0;
    // The identifier; -1 for a feature not stored yet.
    virtual int32_t oid() = 0;
    virtual void deleteFeature() = 0;
    // Writes the feature (insert when new, update otherwise).
    virtual void store() = 0;
    // Forgets pending changes.
    virtual void discard() = 0;
};

// The editing calls of a feature on their own: a feature answers it while
// it can be written (inside an edit session, into the session).
struct IFeatureEdit : IUnknown {
    static constexpr IID iid = kv::com::guid("{3C6E2A95-1D84-4B7F-A0E3-5F9B2C7D8E14}");
    using Base = IUnknown;
    virtual void deleteFeature() = 0;
    virtual void store() = 0;
    virtual void discard() = 0;
};

struct IFeatureCursor : IUnknown {
    static constexpr IID iid = kv::com::guid("{8B7A9C10-2E3F-4A5B-9C6D-7E8F9A0B1C2D}");
    using Base = IUnknown;
    // The next feature, none at the end. A feature the caller released before
    // asking again is reused for the next one.
    virtual kv::com::ComPtr<IFeature> next() = 0;
};

struct IFeatureCursor2 : IUnknown {
    static constexpr IID iid = kv::com::guid("{9C8BAD21-3F40-4B6C-8D7E-8F90AB1C2D3E}");
    using Base = IUnknown;
    virtual int32_t count() = 0;
    // origin 0 absolute, 1 from the current position, 2 from the end.
    virtual kv::com::ComPtr<IFeature> move(int32_t n, int32_t origin) = 0;
};

// Geometry kinds of feature classes.
enum GeometryKind : int32_t { kGeometryNone = 0,
                              kGeometryPoint = 1,
                              kGeometryLine = 2,
                              kGeometryPolygon = 3 };

struct IFeatureClass : IUnknown {
    static constexpr IID iid = kv::com::guid("{299B4042-4720-4EB3-991C-8BC626C7645F}");
    using Base = IUnknown;
    // filter none = every feature, in the class's own order.
    virtual kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) = 0;
    virtual int32_t featureCount(IFeatureFilter* filter) = 0;
    virtual int32_t geometryKind() = 0;
    virtual kv::com::ComPtr<IFields> fields() = 0;
    // An unstored feature; store() inserts it.
    virtual kv::com::ComPtr<IFeature> newFeature() = 0;
    // True when the class holds multipoints (kind 1).
    virtual bool isMultiPoint() = 0;
    virtual bool hasZ() = 0;
};

// Makes new empty features of a class, which the caller fills and stores.
struct IFeatureFactory : IUnknown {
    static constexpr IID iid = kv::com::guid("{D5464711-D6F1-4E3B-94AC-3C71335B10A4}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IFeature> createFeature() = 0;
};

struct IFeatureClassEdit : IUnknown {
    static constexpr IID iid = kv::com::guid("{AC9DBE32-4051-4C7D-9E8F-90A1BC2D3E4F}");
    using Base = IUnknown;
    // Features from an update cursor write back on store().
    virtual kv::com::ComPtr<IFeatureCursor> update(IFeatureFilter* filter) = 0;
    // Writes many new features fast; flush() ends the batch.
    virtual void insert(IFeature* feature) = 0;
    virtual void flush() = 0;
    virtual bool isWritable() = 0;
};

struct IVovDataset : IUnknown {
    static constexpr IID iid = kv::com::guid("{52E92BEB-AE13-4C3A-9DAC-C45EA2DA6CDB}");
    using Base = IUnknown;
    // Extent in target (none = the dataset's own); none when there is no extent.
    virtual kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) = 0;
    virtual kv::com::ComPtr<ISpatialReference> workingSpatialReference() = 0;
    virtual kv::com::ComPtr<ISpatialReference> spatialReference() = 0;
    virtual void setSpatialReference(ISpatialReference* sr) = 0;
};

struct IVovDataset2 : IVovDataset {
    static constexpr IID iid = kv::com::guid("{A392B5F6-9B7E-48C0-AF03-6A60DA22B554}");
    using Base = IVovDataset;
    virtual void setAlternateSpatialReference(ISpatialReference* sr) = 0;
};

struct ILayerDataSource : IUnknown {
    static constexpr IID iid = kv::com::guid("{029EB617-D259-4C2F-AB3F-4CB7DFA64A97}");
    using Base = IUnknown;
    virtual std::string typeText() = 0;
    virtual std::string path() = 0;
};

// Rows of tables. A feature is also a row; value index -2 is the key.
struct ITableRow : IUnknown {
    static constexpr IID iid = kv::com::guid("{BDAECF43-5162-4D8E-AF90-A1B2CD3E4F50}");
    using Base = IUnknown;
    virtual kv::engine::FieldValue value(int32_t index) = 0;
    virtual void setValue(int32_t index, const kv::engine::FieldValue& value) = 0;
    virtual kv::com::ComPtr<IFields> fields() = 0;
    virtual int32_t id() = 0;
    virtual void deleteRow() = 0;
    virtual void store() = 0;
    virtual void discard() = 0;
};

struct ITableCursor : IUnknown {
    static constexpr IID iid = kv::com::guid("{CEBFD054-6273-4E9F-B0A1-B2C3DE4F5061}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<ITableRow> nextRow() = 0;
};

struct ITable : IUnknown {
    static constexpr IID iid = kv::com::guid("{59FEEECB-5B0B-4A8E-978C-4E74ED7C113D}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IFields> tableFields() = 0;
    virtual int32_t rowCount() = 0;
    // Row at position 0..count-1, none past the end.
    virtual kv::com::ComPtr<ITableRow> row(int32_t position) = 0;
    virtual kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) = 0;
};

// Direct access to a feature's coordinates without creating geometry objects,
// for drawing and analysis loops.
struct IFeatureShapeAccess : IUnknown {
    static constexpr IID iid = kv::com::guid("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}");
    using Base = IUnknown;
    // False when the feature has no shape.
    virtual bool shapeBuffer(kv::engine::GeometryBuffer& out) = 0;
    virtual WKSEnvelope shapeExtent() = 0;
};

// A cursor that streams its features for drawing loops: no feature object is
// made per feature, the shape is read straight into the caller's buffer.
struct IFeatureStream : IUnknown {
    static constexpr IID iid = kv::com::guid("{19D44FCC-C7B6-4210-9977-52487B1EC761}");
    using Base = IUnknown;
    // Moves to the next feature that passes the cursor's filter and reads its
    // shape into shape (left empty when it has none). The feature returned
    // stands for its attributes until the next call; none at the end.
    virtual IFeature* nextShape(kv::engine::GeometryBuffer& shape) = 0;
};
