/*
 * Tests features against an id set, a where clause and a shape with a relation; the conditions
 * that are set must all hold. The setters collect them, bind() prepares the shape and the clause's
 * field slots for a class, and test() prepares what is still lacking when it first needs it. That
 * prepared state lives in bound_, which a new where clause discards. Integer ids are stored as
 * they come and put in order only when they are read.
 */
#include "engine/data/SpatialFilter.h"

#include <algorithm>
#include <deque>
#include <ogr_geometry.h>

#include "engine/data/SpatialRelationTest.h"
#include "engine/geometry/OgrGeometry.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComPtr;

// whereBound tells test() whether the slots in parsed_ are resolved; it stays false after a bind()
// without a class or without a clause.
struct SpatialFilter::Bound {
    std::unique_ptr<OGRGeometry> shape;
    ComPtr<IFields> fields;
    bool whereBound = false;
};

SpatialFilter::SpatialFilter() = default;
// Defined here because deleting the unique_ptr's Bound needs the complete type, which the header
// only declares.
SpatialFilter::~SpatialFilter() = default;

void* SpatialFilter::queryExtra(REFIID riid)
{
    // IIdFilter is a base outside the ComObject list, so it is answered by hand; the cast moves
    // the pointer to that base before it becomes a void*.
    if (riid == IIdFilter::iid && hasIds()) return static_cast<IIdFilter*>(this);
    return nullptr;
}

void SpatialFilter::addId(int32_t id)
{
    // An equal id clears the flag too, since sorted here also means free of duplicates: after 4,
    // 9, 9 the second 9 has yet to be removed.
    if (!ids_.empty() && id <= ids_.back()) idsSorted_ = false;
    ids_.push_back(id);
}

void SpatialFilter::clearIds()
{
    ids_.clear();
    textKeys_.clear();
    idsSorted_ = true;
}

void SpatialFilter::addKey(const FieldValue& key)
{
    if (const auto* i = std::get_if<int64_t>(&key)) {
        if (!ids_.empty() && *i <= ids_.back()) idsSorted_ = false;
        ids_.push_back(*i);
    } else if (const auto* d = std::get_if<double>(&key)) {
        addKey(FieldValue(static_cast<int64_t>(*d)));
    } else if (const auto* s = std::get_if<std::string>(&key)) {
        textKeys_.push_back(*s);
    } else {
        throw kv::com::ComError(E_INVALIDARG, ISpatialFilter::iid, "A key must be a number or a text");
    }
}

// Must run before ids_ is searched, counted or handed out; the flag makes repeated calls cheap.
void SpatialFilter::normaliseIds()
{
    if (idsSorted_) return;
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    idsSorted_ = true;
}

int32_t SpatialFilter::idCount()
{
    normaliseIds();
    return static_cast<int32_t>(ids_.size() + textKeys_.size());
}

const std::vector<int64_t>& SpatialFilter::ids()
{
    normaliseIds();
    return ids_;
}

void SpatialFilter::setWhereClause(const std::string& where)
{
    try {
        // Parsing comes first, so a clause with an error leaves the previous text, parsed form and
        // bindings in force.
        parsed_ = WhereClause::parse(where);
    } catch (const WhereClauseError& e) {
        throw e.forInterface(IQueryFilter::iid);
    }
    where_ = where;
    // The resolved slots belonged to the old clause. The converted shape goes with them and is
    // rebuilt on the next use.
    bound_.reset();
}

void SpatialFilter::bind(IFeatureClass* featureClass)
{
    bound_ = std::make_unique<Bound>();
    if (shape_) bound_->shape = toOgr(shape_.get());
    if (featureClass) bound_->fields = featureClass->fields();
    if (!parsed_.empty() && bound_->fields) {
        IFields* f = bound_->fields.get();
        try {
            // Resolves each field name of the clause to its index and type; returning false
            // reports a name the class does not have.
            parsed_.bind([f](const std::string& name, WhereClause::FieldBinding& b) {
                const int32_t i = f->find(name);
                if (i == -1) return false;
                b.slot = i;
                auto fd = f->field(i);
                b.type = fd ? fd->type() : 0;
                return true;
            });
        } catch (const WhereClauseError& e) {
            throw e.forInterface(IQueryFilter::iid);
        }
        bound_->whereBound = true;
    }
}

bool SpatialFilter::test(IFeature* feature)
{
    if (!feature) return false;
    // Ids come first and geometry last, so a feature that fails an early condition is spared the
    // costlier shape conversion and relation test.
    if (hasIds()) {
        normaliseIds();
        const int64_t id = feature->oid();
        bool found = std::binary_search(ids_.begin(), ids_.end(), id);
        if (!found && !textKeys_.empty()) {
            const std::string key = toText(feature->value(-2));
            found = std::find(textKeys_.begin(), textKeys_.end(), key) != textKeys_.end();
        }
        if (!found) return false;
    }
    if (!parsed_.empty()) {
        // Without an earlier bind() the first feature tested supplies the fields. Later features
        // are read through the same slots, so they must share its field layout until the filter is
        // bound again.
        if (!bound_ || !bound_->whereBound) {
            if (!bound_) bound_ = std::make_unique<Bound>();
            bound_->fields = feature->fields();
            IFields* f = bound_->fields.get();
            try {
                parsed_.bind([f](const std::string& name, WhereClause::FieldBinding& b) {
                    const int32_t i = f ? f->find(name) : -1;
                    if (i == -1) return false;
                    b.slot = i;
                    auto fd = f->field(i);
                    b.type = fd ? fd->type() : 0;
                    return true;
                });
            } catch (const WhereClauseError& e) {
                throw e.forInterface(IQueryFilter::iid);
            }
            bound_->whereBound = true;
        }
        // A deque keeps earlier values in place while the clause reads more.
        std::deque<FieldValue> cache;
        // A field is read only when the clause asks for its slot; a value that is not an integer,
        // a real or a text is passed as null.
        const bool ok = parsed_.matches([&](int slot) -> ValueRef {
            const FieldValue& kept = cache.emplace_back(feature->value(slot));
            if (const auto* i = std::get_if<int64_t>(&kept)) return ValueRef::integer(*i);
            if (const auto* d = std::get_if<double>(&kept)) return ValueRef::real(*d);
            if (const auto* s = std::get_if<std::string>(&kept)) return ValueRef::text(*s);
            return ValueRef::null();
        });
        if (!ok) return false;
    }
    if (shape_) {
        if (!bound_) bound_ = std::make_unique<Bound>();
        // The filter shape is converted once and kept for the features that follow.
        if (!bound_->shape) bound_->shape = toOgr(shape_.get());
        auto g = feature->geometry();
        // A feature without geometry fails a shape condition; it does not skip it.
        if (!g || !bound_->shape) return false;
        auto og = toOgr(g.get());
        if (!og) return false;
        if (!testSpatialRelation(relation_, *bound_->shape, *og)) return false;
    }
    return true;
}

}  // namespace kv::engine
