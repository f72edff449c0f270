/*
 * Merges a layer's clause with a caller's filter. A filter that answers IQueryFilter is rebuilt as
 * a new SpatialFilter holding both clauses, its ids and its shape; another kind is wrapped so that
 * both tests run on each feature.
 */
#include "engine/data/FilterRestriction.h"

#include "engine/data/SpatialFilter.h"

namespace kv::engine {

using kv::com::ComObject;
using kv::com::ComPtr;

namespace {

// Both clauses are parsed again as one, so neither can change the other's meaning.
std::string bothClauses(const std::string& a, const std::string& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    // The parentheses matter: "A = 1 OR B = 2" with "C = 3" would otherwise group as A = 1 OR (B =
    // 2 AND C = 3).
    return "(" + a + ") AND (" + b + ")";
}

class RestrictedFilter : public ComObject<IFeatureFilter> {
public:
    RestrictedFilter(IFeatureFilter* inner, ComPtr<SpatialFilter> where) : inner_(inner), where_(std::move(where)) {}

    void bind(IFeatureClass* featureClass) override
    {
        // Both parts must be bound to the class, since test consults both.
        inner_->bind(featureClass);
        where_->bind(featureClass);
    }
    bool test(IFeature* feature) override { return inner_->test(feature) && where_->test(feature); }

private:
    ComPtr<IFeatureFilter> inner_;
    ComPtr<SpatialFilter> where_;
};

}  // namespace

ComPtr<IFeatureFilter> restrictFilter(IFeatureFilter* filter, const std::string& where, const std::string& subFields)
{
    if (where.empty() && subFields.empty()) return ComPtr<IFeatureFilter>(filter);
    auto restricted = kv::com::make<SpatialFilter>();
    auto query = kv::com::query<IQueryFilter>(filter);
    // No filter at all also gives no query, but needs no wrapper and goes on to the merged path.
    if (filter && !query) {
        restricted->setWhereClause(where);
        return kv::com::make<RestrictedFilter>(filter, restricted);
    }
    restricted->setWhereClause(bothClauses(where, query ? query->whereClause() : std::string()));
    restricted->setSubFields(subFields);
    if (query) {
        // Sub-fields passed by the caller win over those of the filter.
        if (subFields.empty()) restricted->setSubFields(query->subFields());
        // The new filter starts without keys, so leaving these out would widen the search beyond
        // the ids asked for.
        if (auto ids = kv::com::query<IIdFilter>(filter)) {
            for (int64_t id : ids->ids()) restricted->addKey(FieldValue(id));
            for (const std::string& key : ids->textKeys()) restricted->addKey(FieldValue(key));
        }
        if (auto shape = kv::com::query<IGeometryFilter>(filter)) {
            restricted->setSpatialRelation(shape->spatialRelation());
            restricted->setGeometry(shape->geometry().get());
        }
    }
    return ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(restricted.get()));
}

}  // namespace kv::engine
