/*
 * A read-only IFeature over a reader it does not own. The getters pass to the reader's current
 * row, while setValue, setGeometry, store and deleteFeature throw through readOnly. One object
 * serves all rows of a stream, so whoever needs a row's data later must copy it before the cursor
 * moves.
 */
#pragma once
// The feature an Arrow-streaming cursor hands out for the row it stands on:
// reads through the cursor's reader, changes nothing (drawing loops only).
#include "engine/data/IFeature.h"
#include "engine/formats/ogr/OgrArrowReader.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

class OgrArrowRow : public kv::com::ComObject<IFeature, IFeatureShapeAccess> {
public:
    OgrArrowRow(OgrFeatureClass* owner, const OgrArrowReader* reader) : owner_(owner), reader_(reader) {}

    FieldValue value(int32_t index) override;
    FieldValue valueByName(const std::string& name) override;
    void setValue(int32_t, const FieldValue&) override { readOnly(); }
    kv::com::ComPtr<IFields> fields() override { return owner_->fields(); }
    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry*) override { readOnly(); }
    kv::com::ComPtr<IEnvelope> extent() override;
    std::vector<uint8_t> shapeWkb() override { return reader_->wkb(); }
    int32_t oid() override { return static_cast<int32_t>(reader_->fid()); }
    void deleteFeature() override { readOnly(); }
    void store() override { readOnly(); }
    // Nothing can be pending on a row that refuses changes, so there is nothing to undo.
    void discard() override {}
    // IFeatureShapeAccess
    bool shapeBuffer(GeometryBuffer& out) override { return reader_->shape(out); }
    WKSEnvelope shapeExtent() override;

private:
    [[noreturn]] static void readOnly();

    kv::com::ComPtr<OgrFeatureClass> owner_;
    // Borrowed from the cursor, which destroys the reader when its stream ends or is stopped. The
    // row must not be read after that.
    const OgrArrowReader* reader_;
};

}  // namespace kv::engine
