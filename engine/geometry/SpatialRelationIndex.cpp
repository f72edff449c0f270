/*
 * Answers which of many stored source geometries a target relates to, using GEOS. Adding a source
 * stores its geometry, prepared form and envelope under one shared number and drops the envelope
 * tree, which the next query rebuilds. A query narrows the sources by envelope, converts the
 * target once and runs the exact test on each candidate until one holds. The relation has to be
 * set before querying, or plain intersection is tested.
 */
#include "engine/geometry/SpatialRelationIndex.h"

#include "engine/geometry/EnvelopeTree.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/IGeometryOperator.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;

namespace {

struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const
    {
        if (p) GEOSPreparedGeom_destroy_r(geos::context(), p);
    }
};
using PreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

}  // namespace

struct SpatialRelationIndex::Impl {
    // Declared before the prepared geometries, which refer to them.
    std::vector<geos::GeomPtr> geometries;
    std::vector<PreparedPtr> prepared;
    std::vector<WKSEnvelope> envelopes;
    std::unique_ptr<EnvelopeTree> tree;
    FeatureRelation relation = FeatureRelation::Intersect;
    std::vector<std::string> patterns;
    // Set by setRelation() and read only in the default branch of test(), so the four named
    // relations ignore it.
    bool properlyInside = false;  // the one pattern a prepared test answers
    std::vector<uint32_t> candidates;

    ~Impl()
    {
        prepared.clear();
        geometries.clear();
    }

    // Precondition: s numbers a usable source, because its prepared geometry is passed to GEOS
    // without a null check.
    bool test(uint32_t s, const GEOSGeometry* target)
    {
        auto h = geos::context();
        const GEOSPreparedGeometry* src = prepared[s].get();
        // Each test of target.relate(source) asked of the prepared source.
        switch (relation) {
        // The prepared source is the first operand, so asymmetric relations use their converse: a
        // target contained by the source is asked as source contains target.
        case FeatureRelation::Intersect: return ops::predicateAnswer(GEOSPreparedIntersects_r(h, src, target));
        case FeatureRelation::ContainedBy: return ops::predicateAnswer(GEOSPreparedContains_r(h, src, target));
        case FeatureRelation::Contain: return ops::predicateAnswer(GEOSPreparedWithin_r(h, src, target));
        case FeatureRelation::Identical: return ops::predicateAnswer(GEOSEquals_r(h, target, geometries[s].get()));
        default:
            if (properlyInside) return ops::predicateAnswer(GEOSPreparedContainsProperly_r(h, src, target));
            // Patterns are not symmetric: the target goes first here, so their rows describe the
            // target and their columns the source.
            for (const auto& p : patterns)
                if (ops::predicateAnswer(GEOSRelatePattern_r(h, target, geometries[s].get(), p.c_str()))) return true;
            return false;
        }
    }
};

SpatialRelationIndex::SpatialRelationIndex() : d_(std::make_unique<Impl>()) {}
SpatialRelationIndex::~SpatialRelationIndex() = default;

void SpatialRelationIndex::add(const GeometryBuffer& source)
{
    d_->tree.reset();
    geos::GeomPtr g;
    if (!source.isEmpty()) g = geos::toGeos(source);
    if (g && GEOSisEmpty_r(geos::context(), g.get())) g.reset();
    PreparedPtr p;
    if (g) p.reset(GEOSPrepare_r(geos::context(), g.get()));
    if (!p) g.reset();
    // An unusable source still gets an entry in all three vectors, which keeps their indexes equal
    // to the source number.
    d_->envelopes.push_back(g ? source.extent() : WKSEnvelope{});
    d_->geometries.push_back(std::move(g));
    d_->prepared.push_back(std::move(p));
}

size_t SpatialRelationIndex::size() const { return d_->geometries.size(); }

size_t SpatialRelationIndex::usableCount() const
{
    size_t n = 0;
    for (const auto& g : d_->geometries) n += g ? 1 : 0;
    return n;
}

void SpatialRelationIndex::setRelation(FeatureRelation relation, std::vector<std::string> patterns)
{
    // Checking comes before any member changes, so an exception here would leave the previous
    // relation in force.
    for (auto& p : patterns) p = ops::checkedPattern(p);
    d_->relation = relation;
    d_->properlyInside = patterns.size() == 1 && patterns[0] == "TFF*FF***";
    d_->patterns = std::move(patterns);
}

int32_t SpatialRelationIndex::firstRelated(const GeometryBuffer& target)
{
    if (target.isEmpty()) return -1;
    if (!d_->tree) d_->tree = std::make_unique<EnvelopeTree>(d_->envelopes);
    d_->tree->query(target.extent(), d_->candidates);
    if (d_->candidates.empty()) return -1;
    geos::GeomPtr t = geos::toGeos(target);
    if (!t) throw ComError(E_INVALIDARG, ISpatialRelation::iid, "invalid geometry: " + geos::lastError());
    // The first hit ends the search, so returning the lowest number depends on the tree listing
    // candidates in ascending order.
    for (uint32_t s : d_->candidates)
        if (d_->test(s, t.get())) return static_cast<int32_t>(s);
    return -1;
}

}  // namespace kv::engine
