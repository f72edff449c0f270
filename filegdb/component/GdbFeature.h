#pragma once
// A feature or row of a file geodatabase class. Loaded from a cursor it holds
// the row as read and converts a value only when asked; its first change
// takes all values over, so the session keeps the whole row. A cursor hands
// the same object out again once the caller has let go of it.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/data/IFeature.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/component/GdbFeatureClass.h"
#include "platform/com/ComObject.h"

namespace kv::filegdb {

class GdbFeature : public kv::com::ComObject<IFeature, ITableRow, IFeatureShapeAccess, IFeatureEdit> {
public:
    explicit GdbFeature(GdbFeatureClass* owner);
    ~GdbFeature() override;
    // Takes its values over from the row it holds and lets the row go.
    void releaseRow();

    // A new, unstored feature with empty values.
    void makeNew();
    // Takes the row over (swapped with `row`, which gets the old one back).
    // `partial`: the row was read with some fields only; the whole row is
    // fetched before the feature takes its values over for a change.
    void loadRow(GdbRow& row, bool partial = false);
    // The session's form of the row `oid`.
    void loadSession(int64_t oid, const SessionRow& kept);
    // False when the row is neither in the session nor in the file.
    bool loadOid(int64_t oid);
    GdbFeatureClass* owner() const { return owner_.get(); }
    // Its values and shape as the class keeps them (copied: the feature may
    // be filled again for the next insert).
    // Its values and shape as the class keeps them, valid until it changes.
    std::pair<std::span<const kv::engine::FieldValue>, std::span<const uint8_t>> keptView();

    // IFeature / ITableRow
    kv::engine::FieldValue value(int32_t index) override;
    kv::engine::FieldValue valueByName(const std::string& name) override;
    void setValue(int32_t index, const kv::engine::FieldValue& value) override;
    kv::com::ComPtr<IFields> fields() override { return owner_->fields(); }
    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* shape) override;
    kv::com::ComPtr<IEnvelope> extent() override;
    std::vector<uint8_t> shapeWkb() override;
    int32_t oid() override { return isNew_ ? -1 : static_cast<int32_t>(oid_); }
    int32_t id() override { return oid(); }
    void deleteFeature() override;
    void deleteRow() override { deleteFeature(); }
    void store() override;
    void discard() override;
    // IFeatureShapeAccess
    bool shapeBuffer(kv::engine::GeometryBuffer& out) override;
    WKSEnvelope shapeExtent() override;

private:
    // Takes every value and the shape over from the row read.
    void own()
    {
        if (!owned_) takeOver();
    }
    void takeOver();
    const std::vector<uint8_t>& wkb();

    kv::com::ComPtr<GdbFeatureClass> owner_;
    GdbRow row_;
    bool owned_ = true;  // values_ and wkb_ hold the feature (else row_ does)
    std::vector<kv::engine::FieldValue> values_;
    std::vector<uint8_t> wkb_;
    bool wkbRead_ = false;
    bool partial_ = false;
    // The shape was set since the feature was loaded: only then is it stored.
    bool shapeSet_ = false;
    int64_t oid_ = -1;
    bool isNew_ = true;
    bool deleted_ = false;
};

}  // namespace kv::filegdb
