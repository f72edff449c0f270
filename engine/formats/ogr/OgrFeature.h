#pragma once
// A feature or row of an OGR-backed class. It owns one OGR feature; a cursor
// hands the same object out again once the caller has let go of it.
#include <memory>

#include <ogr_feature.h>

#include "engine/data/IFeature.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "platform/com/ComObject.h"

class OGRGeometry;

namespace kv::engine {

class OgrFeature : public kv::com::ComObject<IFeature, ITableRow, IFeatureShapeAccess, IFeatureEdit> {
public:
    OgrFeature(OgrFeatureClass* owner, OGRFeatureUniquePtr feature, bool isNew);
    ~OgrFeature() override;

    // Replaces the held OGR feature.
    void reset(OGRFeatureUniquePtr feature, bool isNew);
    OGRFeature* ogrFeature() const { return feature_.get(); }
    const OGRGeometry* ogrGeometry() const;

    // IFeature / ITableRow
    FieldValue value(int32_t index) override;
    FieldValue valueByName(const std::string& name) override;
    void setValue(int32_t index, const FieldValue& value) override;
    kv::com::ComPtr<IFields> fields() override;
    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* shape) override;
    kv::com::ComPtr<IEnvelope> extent() override;
    std::vector<uint8_t> shapeWkb() override;
    int32_t oid() override;
    int32_t id() override { return oid(); }
    void deleteFeature() override;
    void deleteRow() override { deleteFeature(); }
    void store() override;
    void discard() override;
    // IFeatureShapeAccess
    bool shapeBuffer(GeometryBuffer& out) override;
    WKSEnvelope shapeExtent() override;

private:
    // Throws E_INVALIDARG when the text is longer than field index holds.
    void refuseTooLong(int32_t index, const std::string& text) const;
    kv::com::ComPtr<OgrFeatureClass> owner_;
    OGRFeatureUniquePtr feature_;
    bool isNew_ = false;
    bool deleted_ = false;
};

// Reads field i of an OGR feature as an engine value (dates as text).
FieldValue ogrFieldValue(OGRFeature* feature, int index);

}  // namespace kv::engine
