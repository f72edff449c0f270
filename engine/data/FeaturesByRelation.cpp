/*
 * Finds the features of one class that relate to features of another. The sources are streamed
 * into a spatial index, projected and, if asked, buffered on the way; the target's features are
 * then projected and tested against that index one at a time. The index has to be filled before a
 * target is tested, and both passes need the same common system for their coordinates to be
 * comparable.
 */
#include "engine/data/FeaturesByRelation.h"

#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// How often keepGoing is asked, in features.
constexpr int32_t kCheckEvery = 256;

// Moves a class's shapes into the common system; nothing to do when the
// systems agree or either is unknown.
class ShapeProjector {
public:
    // A null class gets through here without a transformer, and eachShape then throws for it. A
    // null transformer is what tells apply to leave shapes alone.
    ShapeProjector(IFeatureClass* cls, ISpatialReference* common)
    {
        auto own = cls ? kv::com::query<IVovDataset>(cls) : ComPtr<IVovDataset>();
        auto sr = own ? own->spatialReference() : ComPtr<ISpatialReference>();
        if (!common || !sr || sr->isSame(common)) return;
        transformer_ = makeCoordinateTransformer();
        transformer_->setSource(sr.get());
        transformer_->setTarget(common);
    }
    // Overwrites the coordinates in place; a failure ends the whole run instead of skipping one
    // feature.
    void apply(GeometryBuffer& shape) const
    {
        if (!transformer_ || shape.isEmpty()) return;
        if (transformer_->transform(static_cast<int32_t>(shape.vertexCount()), shape.xy.data()) != 0)
            throw ComError(E_FAIL, IFeatureClass::iid, "A feature could not be projected into the map's system");
    }

private:
    ComPtr<ICoordinateTransformer> transformer_;
};

// Runs f(oid, shape) over the features a filter passes, streaming shapes
// where the cursor can; false when keepGoing stopped it.
template <class F>
bool eachShape(IFeatureClass* cls, IFeatureFilter* filter, const KeepGoing& keepGoing, F&& f)
{
    if (!cls) throw ComError(E_POINTER, IFeatureClass::iid, "No feature class given");
    auto cursor = cls->search(filter);
    GeometryBuffer shape;
    int32_t n = 0;
    // The count starts at 0, so keepGoing is asked before the 1st, 257th and 513th features, and a
    // false answer leaves that feature unhandled.
    auto checkpoint = [&] { return !keepGoing || n++ % kCheckEvery != 0 || keepGoing(); };
    if (auto stream = cursor.query<IFeatureStream>()) {
        while (IFeature* feature = stream->nextShape(shape)) {
            if (!checkpoint()) return false;
            f(feature->oid(), shape);
        }
        return true;
    }
    while (auto feature = cursor->next()) {
        if (!checkpoint()) return false;
        // The buffer is reused, so it is emptied first: a feature without a readable shape must
        // reach f as empty, not with its predecessor's coordinates.
        shape.clear();
        if (auto access = feature.query<IFeatureShapeAccess>()) {
            if (!access->shapeBuffer(shape)) shape.clear();
        } else if (auto g = feature->geometry()) {
            if (!geometryToBuffer(g.get(), shape)) shape.clear();
        }
        f(feature->oid(), shape);
    }
    return true;
}

}  // namespace

int32_t addRelationSources(SpatialRelationIndex& index, IFeatureClass* source, const RelationSourceOptions& options,
                           const KeepGoing& keepGoing)
{
    const ShapeProjector projector(source, options.common);
    GeometryBuffer widened;
    int32_t count = 0;
    const bool done = eachShape(source, options.filter, keepGoing, [&](int32_t, GeometryBuffer& shape) {
        projector.apply(shape);
        // Projection has already happened, so the distance is measured in the common system.
        if (options.buffer && !shape.isEmpty()) {
            if (!ops::buffer(shape, options.distance, 8, widened)) widened.clear();
            index.add(widened);
        } else {
            // Empty shapes are added too: in an index that started empty, the third source stays
            // number 2 (from 0) even if the second has no shape.
            index.add(shape);
        }
        ++count;
    });
    // A stopped run leaves the sources added so far in the index.
    return done ? count : -1;
}

bool findRelatedFeatures(IFeatureClass* target, SpatialRelationIndex& index, FeatureRelation relation,
                         int32_t sourceKind, ISpatialReference* common, std::vector<int32_t>& out,
                         const KeepGoing& keepGoing)
{
    out.clear();
    if (relationNeedsNonPointSource(relation, sourceKind))
        throw ComError(E_INVALIDARG, IFeatureClass::iid, "Line segments cannot be shared with points");
    // Checked before eachShape would do it, because the next statement already calls the target.
    if (!target) throw ComError(E_POINTER, IFeatureClass::iid, "No feature class given");
    index.setRelation(relation, relationPatterns(relation, sourceKind, target->geometryKind()));
    const ShapeProjector projector(target, common);
    return eachShape(target, nullptr, keepGoing, [&](int32_t oid, GeometryBuffer& shape) {
        projector.apply(shape);
        if (index.firstRelated(shape) >= 0) out.push_back(oid);
    });
}

}  // namespace kv::engine
