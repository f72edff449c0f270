/*
 * Declares the feature and the cursor through which KVG classes are read and filled. Both hold a
 * counted reference to their class, which keeps its reader and attribute layer reachable while
 * they live. A cursor owns one feature and refills it from record to record as long as nobody else
 * holds it.
 */
#pragma once
// Features and cursors of KVG classes.
#include <memory>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/formats/kvg/KvgFeatureClass.h"
#include "engine/formats/ogr/OgrCursor.h"
#include "platform/com/ComObject.h"

class OGRGeometry;

namespace kv::engine {

class KvgFeature : public kv::com::ComObject<IFeature, ITableRow, IFeatureShapeAccess> {
public:
    KvgFeature(KvgFeatureClass* owner, int64_t id, OGRFeatureUniquePtr attributes, bool isNew);
    ~KvgFeature() override;

    void reset(int64_t id, OGRFeatureUniquePtr attributes);
    // Writable, so that the cursor and the class's row lookup can read a record straight into the
    // feature.
    GeometryBuffer& shape() { return shape_; }

    FieldValue value(int32_t index) override;
    FieldValue valueByName(const std::string& name) override;
    void setValue(int32_t index, const FieldValue& value) override;
    kv::com::ComPtr<IFields> fields() override;
    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* shape) override;
    kv::com::ComPtr<IEnvelope> extent() override;
    std::vector<uint8_t> shapeWkb() override;
    int32_t oid() override { return isNew_ ? -1 : static_cast<int32_t>(id_); }
    int32_t id() override { return oid(); }
    void deleteFeature() override;
    void deleteRow() override { deleteFeature(); }
    void store() override;
    void discard() override {}
    bool shapeBuffer(GeometryBuffer& out) override;
    WKSEnvelope shapeExtent() override { return shape_.extent(); }

private:
    kv::com::ComPtr<KvgFeatureClass> owner_;
    int64_t id_;
    // Null when the class has no attribute file.
    OGRFeatureUniquePtr attributes_;
    bool isNew_;
    GeometryBuffer shape_;
};

class KvgCursor : public kv::com::ComObject<IFeatureCursor, IFeatureCursor2, ITableCursor> {
public:
    KvgCursor(KvgFeatureClass* owner, IFeatureFilter* filter);
    ~KvgCursor() override;

    kv::com::ComPtr<IFeature> next() override;
    int32_t count() override;
    kv::com::ComPtr<IFeature> move(int32_t n, int32_t origin) override;
    kv::com::ComPtr<ITableRow> nextRow() override;

private:
    bool nextRecord(int64_t& id, OGRFeatureUniquePtr& attributes);

    kv::com::ComPtr<KvgFeatureClass> owner_;
    kv::com::ComPtr<IFeatureFilter> callerFilter_;
    kv::com::ComPtr<OgrCursor> attributeCursor_;
    std::vector<int64_t> ids_;
    // False once ids or a search shape limit the walk; ids_ then holds the whole candidate list,
    // and an empty list means no match.
    bool allIds_ = true;
    // The next record number while allIds_ is true, otherwise an index into ids_; unused with an
    // attribute cursor.
    size_t pos_ = 0;
    int64_t delivered_ = 0;
    std::unique_ptr<OGRGeometry> shape_;
    int32_t relation_ = 0;
    kv::com::ComPtr<KvgFeature> recycled_;
    // The filter as given, kept so that count and move can start a second cursor.
    kv::com::ComPtr<IFeatureFilter> filter_;
};

}  // namespace kv::engine
