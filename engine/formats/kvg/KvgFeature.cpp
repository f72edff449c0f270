/*
 * Joins the two halves of a KVG record, the shape from the KVG reader and the attributes from the
 * dBase side, into features, and walks them under a filter. A cursor first narrows the candidates
 * by ids and bounding box, lets the attribute cursor apply the where clause, then reads each shape
 * and runs the exact spatial test. The record number ties the halves together, so both must keep
 * the same order. New features collect values and a shape in memory until store hands them to the
 * owning class; stored ones refuse changes.
 */
#include "engine/formats/kvg/KvgFeature.h"

#include <algorithm>
#include <ogrsf_frmts.h>

#include "engine/formats/ogr/OgrFeature.h"
#include "engine/data/SpatialFilter.h"
#include "engine/data/SpatialRelationTest.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/OgrGeometry.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

KvgFeature::KvgFeature(KvgFeatureClass* owner, int64_t id, OGRFeatureUniquePtr attributes, bool isNew)
    : owner_(owner), id_(id), attributes_(std::move(attributes)), isNew_(isNew)
{
}

KvgFeature::~KvgFeature() = default;

// Turns a recycled feature to another record. The old shape stays in place until the cursor reads
// the new one into it.
void KvgFeature::reset(int64_t id, OGRFeatureUniquePtr attributes)
{
    attributes_ = std::move(attributes);
    id_ = id;
}

FieldValue KvgFeature::value(int32_t index)
{
    // Index -2 is the record number, answered even when there are no attributes; a new feature has
    // none yet and gives an empty value.
    if (index == -2) return isNew_ ? FieldValue{} : FieldValue(static_cast<int64_t>(id_));
    if (!attributes_ || index < 0 || index >= attributes_->GetFieldCount())
        throw ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(index) + " is out of range");
    return ogrFieldValue(attributes_.get(), index);
}

FieldValue KvgFeature::valueByName(const std::string& name)
{
    const int32_t i = owner_->fields()->find(name);
    // The test is for -1 alone, so that an index of -2 still reaches value, which answers it with
    // the record number.
    if (i == -1) throw ComError(E_INVALIDARG, IFeature::iid, "No field named " + name);
    return value(i);
}

void KvgFeature::setValue(int32_t index, const FieldValue& v)
{
    if (!isNew_) throw ComError(E_ACCESSDENIED, IFeature::iid, "Stored KVG features cannot be changed");
    if (!attributes_ || index < 0 || index >= attributes_->GetFieldCount())
        throw ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(index) + " cannot be set");
    if (isNull(v)) {
        attributes_->SetFieldNull(index);
        return;
    }
    const OGRFieldType t = attributes_->GetFieldDefnRef(index)->GetType();
    // Numeric columns take what converts to a number and refuse the rest; for integer columns the
    // cast cuts a fraction, so 12.7 goes in as 12. Other column types are set from text.
    if (t == OFTInteger || t == OFTInteger64 || t == OFTReal) {
        auto n = toNumber(v);
        if (!n) throw ComError(E_INVALIDARG, IFeature::iid, "\"" + toText(v) + "\" is not a number");
        if (t == OFTReal) attributes_->SetField(index, *n);
        else
            attributes_->SetField(index, static_cast<GIntBig>(*n));
        return;
    }
    attributes_->SetField(index, toText(v).c_str());
}

ComPtr<IFields> KvgFeature::fields() { return owner_->fields(); }

ComPtr<IGeometry> KvgFeature::geometry()
{
    if (shape_.isEmpty()) return {};
    return makeGeometry(shape_, owner_->spatialReference().get());
}

void KvgFeature::setGeometry(IGeometry* g)
{
    if (!isNew_) throw ComError(E_ACCESSDENIED, IFeature::iid, "Stored KVG features cannot be changed");
    // Cleared first, so a null geometry leaves the feature with an empty shape.
    shape_.clear();
    if (!g) return;
    ComPtr<IGeometry> shape(g);
    auto own = g->spatialReference();
    auto target = owner_->spatialReference();
    // Projected just when both systems are known and differ; otherwise the coordinates are taken
    // as they stand.
    if (own && target && !own->isSame(target.get())) shape = g->project(target.get());
    if (!geometryToBuffer(shape.get(), shape_))
        throw ComError(E_INVALIDARG, IFeature::iid, "The shape cannot be stored in this class");
}

ComPtr<IEnvelope> KvgFeature::extent()
{
    const WKSEnvelope e = shape_.extent();
    if (e.isEmpty()) return makeEnvelope();
    return makeEnvelope(e.minx, e.miny, e.maxx, e.maxy, owner_->spatialReference().get());
}

std::vector<uint8_t> KvgFeature::shapeWkb()
{
    std::vector<uint8_t> out;
    if (!shape_.isEmpty()) appendWkb(shape_, out);
    return out;
}

void KvgFeature::deleteFeature()
{
    throw ComError(E_NOTIMPL, IFeature::iid, "Features of a KVG file cannot be deleted");
}

void KvgFeature::store()
{
    if (!isNew_) throw ComError(E_ACCESSDENIED, IFeature::iid, "Stored KVG features cannot be changed");
    owner_->appendShape(shape_, attributes_.get());
    // Reached only if appendShape did not throw. From here on setters and a second store are
    // refused, so one feature cannot be appended twice.
    isNew_ = false;
}

bool KvgFeature::shapeBuffer(GeometryBuffer& out)
{
    out = shape_;
    return !shape_.isEmpty();
}

// ---------------------------------------------------------------- cursor

KvgCursor::KvgCursor(KvgFeatureClass* owner, IFeatureFilter* filter) : owner_(owner), filter_(filter)
{
    const KvgReader* reader = owner->reader();
    // Our own filter can be taken apart into ids, shape and clause; any other implementation is a
    // black box, bound here and asked about each feature in next.
    SpatialFilter* ours = dynamic_cast<SpatialFilter*>(filter);
    if (filter && !ours) {
        callerFilter_ = filter;
        filter->bind(owner);
    }
    ComPtr<SpatialFilter> attrFilter;
    if (ours) {
        if (ours->hasIds()) {
            allIds_ = false;
            ids_ = ours->ids();
        }
        if (auto g = ours->geometry()) {
            shape_ = toOgr(g.get());
            relation_ = ours->spatialRelation();
            if (shape_) {
                OGREnvelope e;
                shape_->getEnvelope(&e);
                std::vector<int64_t> hits;
                // Compares bounding boxes, which gives candidates only; next runs the exact
                // relation on each shape.
                reader->query(WKSEnvelope{e.MinX, e.MinY, e.MaxX, e.MaxY}, hits);
                if (allIds_) ids_ = std::move(hits);
                else {
                    std::vector<int64_t> both;
                    // Needs both lists in ascending order: ids 2, 5, 9 and hits 5, 7, 9 leave 5,
                    // 9.
                    std::set_intersection(ids_.begin(), ids_.end(), hits.begin(), hits.end(), std::back_inserter(both));
                    ids_ = std::move(both);
                }
                allIds_ = false;
            }
        }
        if (!ours->whereClause().empty() || !ours->subFields().empty() || !allIds_) {
            attrFilter = kv::com::make<SpatialFilter>();
            if (!ours->whereClause().empty()) attrFilter->setWhereClause(ours->whereClause());
            attrFilter->setSubFields(ours->subFields());
            // The candidates go along as keys, so the attribute cursor applies the clause to these
            // records alone.
            for (int64_t id : ids_) attrFilter->addKey(FieldValue(id));
        }
    }
    if (owner->attributes()) {
        // An empty candidate list means nothing passes; an id filter with no ids would mean "all".
        if (!allIds_ && ids_.empty()) {
            // Together with allIds_ false and no ids, this makes nextRecord end at its first call.
            pos_ = 1;
            ids_.clear();
            attributeCursor_ = nullptr;
            return;
        }
        attributeCursor_ = kv::com::make<OgrCursor>(owner->attributes(), attrFilter.get());
    } else if (ours && !ours->whereClause().empty()) {
        // With no attribute file there are no columns, so a clause that names a field is refused
        // instead of silently matching.
        auto clause = WhereClause::parse(ours->whereClause());
        if (!clause.fieldNames().empty())
            throw ComError(E_INVALIDARG, IFeatureClass::iid, "Unknown field [" + clause.fieldNames().front() + "]");
    }
}

KvgCursor::~KvgCursor() = default;

// Gives the next candidate from the attribute cursor if there is one, else by counting through the
// records or the id list. False means the end.
bool KvgCursor::nextRecord(int64_t& id, OGRFeatureUniquePtr& attributes)
{
    attributes.reset();
    if (attributeCursor_) {
        attributes = attributeCursor_->nextOgrFeature();
        if (!attributes) return false;
        // The dBase row number doubles as the shape's record number; openPath checks that both
        // files hold equally many.
        id = attributes->GetFID();
        return true;
    }
    if (pos_ == 1 && !allIds_ && ids_.empty()) return false;
    const uint64_t n = owner_->reader()->recordCount();
    if (allIds_) {
        if (pos_ >= n) return false;
        id = static_cast<int64_t>(pos_++);
        return true;
    }
    // Ids past the records are skipped (a loop: a long run of them must not deepen the stack).
    while (pos_ < ids_.size()) {
        id = ids_[pos_++];
        if (id >= 0 && static_cast<uint64_t>(id) < n) return true;
    }
    return false;
}

ComPtr<IFeature> KvgCursor::next()
{
    const KvgReader* reader = owner_->reader();
    for (;;) {
        int64_t id;
        OGRFeatureUniquePtr attrs;
        if (!nextRecord(id, attrs)) return {};
        if (id < 0 || static_cast<uint64_t>(id) >= reader->recordCount()) continue;
        // AddRef serves as a probe: 2 means the cursor's own reference plus this one, so no caller
        // still holds the feature and it can be reused. With a caller holding it the count is at
        // least 3, and a new feature is made so the caller's does not change under them.
        if (recycled_ && recycled_->AddRef() == 2) {
            recycled_->Release();
            recycled_->reset(id, std::move(attrs));
        } else {
            // Takes back the probe's reference before the cursor lets go of its own.
            if (recycled_) recycled_->Release();
            recycled_ = kv::com::make<KvgFeature>(owner_.get(), id, std::move(attrs), false);
        }
        try {
            reader->read(static_cast<uint64_t>(id), recycled_->shape());
        } catch (const KvgError& e) {
            throw e.forInterface(IFeatureCursor::iid);
        }
        if (shape_) {
            // An empty shape passes no spatial filter, whatever the relation.
            if (recycled_->shape().isEmpty()) continue;
            auto og = bufferToOgr(recycled_->shape());
            if (!og || !testSpatialRelation(relation_, *shape_, *og)) continue;
        }
        // Runs last, since a foreign filter may look at both the attributes and the shape.
        if (callerFilter_ && !callerFilter_->test(recycled_.get())) continue;
        ++delivered_;
        return ComPtr<IFeature>(recycled_.get());
    }
}

ComPtr<ITableRow> KvgCursor::nextRow()
{
    auto f = next();
    return f ? f.query<ITableRow>() : ComPtr<ITableRow>();
}

int32_t KvgCursor::count()
{
    // Counts on a second cursor with the same filter, so this one keeps its place; the price is a
    // full pass that reads every candidate's shape.
    auto probe = kv::com::make<KvgCursor>(owner_.get(), filter_.get());
    int32_t n = 0;
    while (probe->next()) ++n;
    return n;
}

ComPtr<IFeature> KvgCursor::move(int32_t n, int32_t origin)
{
    // The target is a position from 0 in the filtered order. Origin 1 counts from the last feature
    // delivered: after 3 of them, n = 1 gives 3, the fourth. Origin 2 counts from the end: with 10
    // matches, n = -1 gives 9, the last.
    int64_t target = n;
    if (origin == 1) target = delivered_ + n - 1;
    else if (origin == 2)
        target = count() + n;
    if (target < 0) return {};
    // Walks from the start on a fresh cursor, so the cost grows with the target, and the place and
    // delivered_ of this cursor stay as they were.
    auto fresh = kv::com::make<KvgCursor>(owner_.get(), filter_.get());
    ComPtr<IFeature> f;
    for (int64_t i = 0; i <= target; ++i) {
        f = fresh->next();
        if (!f) return {};
    }
    return f;
}

}  // namespace kv::engine
