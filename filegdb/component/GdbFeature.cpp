/*
 * Keeps one row in either of two forms: the driver's row, converted value by value on request, or
 * the feature's own values and WKB. own() moves it from the first form to the second and runs
 * before a value or shape is set, before the row is let go and before the feature is stored.
 * Loading by identifier asks the owner's session first and the file second. Storing and deleting
 * are handed to the owner, which keeps the change in its session or writes it to the table.
 */
#include "filegdb/component/GdbFeature.h"

#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"

namespace kv::filegdb {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::engine::FieldValue;

GdbFeature::GdbFeature(GdbFeatureClass* owner) : owner_(owner) { owner_->attach(this); }

// The owner calls releaseRow on the features in its list before it closes the table or changes its
// fields, so a destroyed feature must not stay in that list.
GdbFeature::~GdbFeature() { owner_->detach(this); }

void GdbFeature::releaseRow()
{
    // Until this call the row may be the only source of the values. A partial row is fetched whole
    // here, so the table must still be open.
    own();
    row_ = GdbRow();
}

void GdbFeature::makeNew()
{
    owned_ = true;
    partial_ = false;
    values_.assign(size_t(owner_->fieldCount()), FieldValue());
    wkb_.clear();
    wkbRead_ = true;
    shapeSet_ = false;
    oid_ = -1;
    isNew_ = true;
    deleted_ = false;
}

void GdbFeature::loadRow(GdbRow& row, bool partial)
{
    std::swap(row_, row);
    // The vectors may still hold an earlier row; owned_ and wkbRead_ being false keep that content
    // from being used.
    owned_ = false;
    partial_ = partial;
    wkbRead_ = false;
    shapeSet_ = false;
    isNew_ = false;
    deleted_ = false;
    if (row_.getOID(oid_) != kGdbOk) oid_ = -1;
}

void GdbFeature::loadSession(int64_t oid, const SessionRow& kept)
{
    owned_ = true;
    partial_ = false;
    const auto values = kept.valueSpan();
    const auto wkb = kept.wkbSpan();
    values_.assign(values.begin(), values.end());
    values_.resize(size_t(owner_->fieldCount()));
    wkb_.assign(wkb.begin(), wkb.end());
    wkbRead_ = true;
    // Carried over so that storing the feature again after a mere value change still writes a
    // shape set earlier in the session.
    shapeSet_ = kept.shapeChanged;
    oid_ = oid;
    isNew_ = false;
    deleted_ = kept.deleted;
}

bool GdbFeature::loadOid(int64_t oid)
{
    if (const SessionRow* kept = owner_->sessionRow(oid)) {
        // The file still has a row the session deleted, so going on to fetchRow would bring it
        // back.
        if (kept->deleted) return false;
        loadSession(oid, *kept);
        return true;
    }
    GdbRow row;
    if (!owner_->fetchRow(oid, row)) return false;
    loadRow(row);
    return true;
}

void GdbFeature::takeOver()
{
    if (partial_) {
        // Fields the cursor left unread would otherwise be taken as empty and
        // stored so.
        GdbRow whole;
        if (!owner_->fetchRow(oid_, whole))
            throw ComError(E_FAIL, IFeature::iid, "Row " + std::to_string(oid_) + " cannot be read whole");
        std::swap(row_, whole);
        partial_ = false;
        // A shape read from the partial row is dropped and read again from the whole one.
        wkbRead_ = false;
    }
    const int32_t n = owner_->fieldCount();
    values_.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) values_[size_t(i)] = owner_->readValue(row_, i);
    wkb();
    // Set last: if a read above throws, the feature still answers from its row.
    owned_ = true;
}

const std::vector<uint8_t>& GdbFeature::wkb()
{
    if (!wkbRead_) {
        owner_->readShape(row_, wkb_);
        wkbRead_ = true;
    }
    return wkb_;
}

FieldValue GdbFeature::value(int32_t index)
{
    // Index -2 stands for the identifier, which has no place among the values. valueByName lets it
    // through, as it refuses only -1.
    if (index == -2) return isNew_ ? FieldValue() : FieldValue(oid_);
    if (index < 0 || index >= owner_->fieldCount())
        throw ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(index) + " is out of range");
    return owned_ ? values_[size_t(index)] : owner_->readValue(row_, index);
}

FieldValue GdbFeature::valueByName(const std::string& name)
{
    const int32_t i = owner_->fields()->find(name);
    if (i == -1) throw ComError(E_INVALIDARG, IFeature::iid, "No field named " + name);
    return value(i);
}

void GdbFeature::setValue(int32_t index, const FieldValue& v)
{
    FieldValue stored = owner_->storedValue(index, v);  // refuses first, changes nothing then
    // Must come before the assignment, or takeOver would put the row's old value over the new one.
    own();
    values_[size_t(index)] = std::move(stored);
}

ComPtr<IGeometry> GdbFeature::geometry()
{
    kv::engine::GeometryBuffer buffer;
    if (!shapeBuffer(buffer)) return {};
    return kv::engine::makeGeometry(std::move(buffer), owner_->workingSpatialReference().get());
}

void GdbFeature::setGeometry(IGeometry* shape)
{
    // Converted aside, so a refused shape changes nothing; the feature's own
    // buffer is refilled, not made anew, when it is filled again and again.
    thread_local std::vector<uint8_t> stored;
    owner_->storedShape(shape, stored);
    own();
    wkb_.assign(stored.begin(), stored.end());
    shapeSet_ = true;
}

std::pair<std::span<const FieldValue>, std::span<const uint8_t>> GdbFeature::keptView()
{
    own();
    return {values_, wkb_};
}

ComPtr<IEnvelope> GdbFeature::extent()
{
    const WKSEnvelope e = shapeExtent();
    if (e.isEmpty()) return kv::engine::makeEnvelope();
    return kv::engine::makeEnvelope(e.minx, e.miny, e.maxx, e.maxy, owner_->workingSpatialReference().get());
}

std::vector<uint8_t> GdbFeature::shapeWkb() { return wkb(); }

bool GdbFeature::shapeBuffer(kv::engine::GeometryBuffer& out)
{
    out.clear();
    const auto& w = wkb();
    return !w.empty() && kv::engine::readWkb(w.data(), w.size(), out);
}

WKSEnvelope GdbFeature::shapeExtent()
{
    kv::engine::GeometryBuffer buffer;
    if (!shapeBuffer(buffer)) return {};
    return buffer.extent();
}

void GdbFeature::deleteFeature()
{
    if (isNew_ || deleted_) return;
    // Throws when the row cannot be deleted, and deleted_ then stays false.
    owner_->deleteRow(oid_);
    deleted_ = true;
}

void GdbFeature::store()
{
    if (deleted_) throw ComError(E_FAIL, IFeature::iid, "The feature was deleted");
    own();
    oid_ = owner_->storeRow(oid_, isNew_, values_, wkb_, shapeSet_);
    // Stored once, the feature stands for its row: storing it again updates it.
    isNew_ = false;
}

void GdbFeature::discard()
{
    // A new feature has nothing to go back to and is emptied. Another one returns to its last
    // stored state, which is the session's row if there is one.
    if (isNew_) {
        makeNew();
        return;
    }
    loadOid(oid_);
}

}  // namespace kv::filegdb
