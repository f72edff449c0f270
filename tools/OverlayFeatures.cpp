/*
 * Cuts the features of an input layer by those of an overlay layer and writes the pieces with the
 * attributes of both. Both sides are read into memory first; then workers take one feature each,
 * ask a spatial index of the other side for candidates and collect pieces in a slot of their own,
 * which a second callback writes out and frees. A union keeps the uncovered rest of each input
 * feature too, and runs a second pass with the sides exchanged for the rest of the overlay. Pieces
 * refer to the other side by position, so both feature sets must stay unchanged until writing
 * ends.
 */
#include "tools/OverlayFeatures.h"

#include <QFileInfo>
#include <algorithm>

#include "engine/data/Fields.h"
#include "platform/com/ComError.h"
#include "tools/GeoFeatureWriter.h"
#include "tools/GeoSpatialIndex.h"
#include "tools/GeoWorkerShapes.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::engine::GeometryBuffer;
using kv::engine::geos::context;
using kv::engine::geos::GeomPtr;

namespace kv::tools {

namespace {

// One output feature: its shape and the overlay feature it came with (-1: none).
struct OverlayPiece {
    // A position in the other side's shapes and values, not an object ID.
    int64_t other = -1;
    GeometryBuffer shape;
};

// The shapes of the other side as a worker sees them: its own copies.
std::vector<const GEOSGeometry*> shapesOf(const GeoFeatures& features)
{
    // Null shapes keep their place in the list, so that position j here is still feature j; the
    // pointers are borrowed from features.
    std::vector<const GEOSGeometry*> out;
    out.reserve(features.size());
    for (const auto& s : features.shapes) out.push_back(s.get());
    return out;
}

// The pieces of one feature a against the features of `others` that the index
// offers: the intersections (in the given dimension) and, when `rest` is asked,
// what of a no other feature covers. a is the worker's alone (one feature goes
// to one worker); the others are the worker's copies.
void overlayOneFeature(const GEOSGeometry* a, GeoWorkerShapes& others, unsigned worker, const GeoSpatialIndex& index,
                       int dimension, double grid, bool withIntersections, bool rest, std::vector<OverlayPiece>& out)
{
    GEOSContextHandle_t h = context();
    std::vector<size_t> candidates;
    index.query(a, candidates);
    // Prepared once because a is tested against every candidate. With no candidates the loop never
    // runs, so the null is not used.
    GeoPreparedPtr prepared(candidates.empty() ? nullptr : GEOSPrepare_r(h, a));
    GeomPtr remainder;
    for (size_t j : candidates) {
        const GEOSGeometry* b = others.of(j, worker);
        if (!b) continue;
        // GEOS answers 1 for true, 0 for false and 2 for an error; only a sure yes goes on to the
        // costly cut.
        if (GEOSPreparedIntersects_r(h, prepared.get(), b) != 1) continue;
        if (withIntersections) {
            // The cut is made from the whole of a, not from the remainder, so where two overlay
            // features overlap each gives its own piece.
            GeomPtr cut(GeoIntersection(h, a, b, grid));
            OverlayPiece piece;
            piece.other = static_cast<int64_t>(j);
            // Neighbours that only share an edge pass the intersection test, but their cut is a
            // line and gives no polygon piece.
            if (cut && KeepDimension(cut.get(), dimension, piece.shape)) out.push_back(std::move(piece));
        }
        if (rest) {
            // The remainder shrinks candidate by candidate: if a spans 0 to 10 and the others
            // cover 0 to 4 and 3 to 6, it becomes 4 to 10, then 6 to 10.
            GeomPtr left(GeoDifference(h, remainder ? remainder.get() : a, b, grid));
            if (left) remainder = std::move(left);
        }
    }
    if (!rest) return;
    OverlayPiece piece;
    // A feature that met no other is still whole here, so a itself is the piece; one that is fully
    // covered leaves nothing and adds none.
    if (KeepDimension(remainder ? remainder.get() : a, dimension, piece.shape)) out.push_back(std::move(piece));
}

}  // namespace

GeoOutcome OverlayFeatures(const OverlayRequest& r, const GeoControl& control)
{
    GeoOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    IFeatureClass* a = r.input.featureClass;
    IFeatureClass* b = r.overlay.featureClass;
    if (!a || !b) {
        outcome.message = QStringLiteral("The overlay into %1 needs an input and an overlay layer.").arg(name);
        return outcome;
    }
    const bool isUnion = r.kind == OverlayKind::Union;
    if (isUnion && (a->geometryKind() != kGeometryPolygon || b->geometryKind() != kGeometryPolygon)) {
        outcome.message = QStringLiteral("Union into %1 needs two polygon layers.").arg(name);
        return outcome;
    }
    const int32_t kind = std::min(a->geometryKind(), b->geometryKind());
    const int dimension = DimensionOfKind(kind);

    // The output's fields: the input's, then the overlay's.
    auto outFields = kv::com::make<kv::engine::FieldsEdit>();
    // One list of used names serves both layers, so an overlay field named like an input field
    // gets a name of its own.
    std::vector<std::string> taken;
    ComPtr<IFields> aFields = a->fields();
    ComPtr<IFields> bFields = b->fields();
    for (IFields* fields : {aFields.get(), bFields.get()})
        for (int32_t i = 0; i < fields->count(); ++i) {
            ComPtr<IField> f = fields->field(i);
            int32_t precision = 0;
            // Precision stays 0 for a field that does not offer the interface.
            if (auto p = kv::com::query<IFieldPrecision>(f)) precision = p->precision();
            outFields->add(kv::com::make<kv::engine::FieldDefinition>(UniqueFieldName(f->name(), taken), f->type(),
                                                                      f->length(), precision));
        }

    ComPtr<ISpatialReference> sr;
    if (auto ds = kv::com::query<IVovDataset>(a)) sr = ds->spatialReference();
    GeoProgress progress(control);
    progress.at(0);
    const double grid = GeoTopologyTolerance();
    GeoFeatures left;
    GeoFeatures right;
    // Both reads come before the writer is opened, so a cancel or a refusal up to here returns
    // with no output begun. Only the overlay is handed a target system, the input's.
    if (!ReadGeoFeatures(r.input, nullptr, grid, true, left, control, 0, 15) ||
        !ReadGeoFeatures(r.overlay, sr.get(), grid, true, right, control, 15, 30)) {
        outcome.result = GeoOutcome::Cancelled;
        return outcome;
    }
    if (!AcceptRepairs(r.input, left, outcome) || !AcceptRepairs(r.overlay, right, outcome)) return outcome;

    GeoFeatureWriter writer(r.outputPath);
    QString reason;
    if (!writer.open(a, kind, false, outFields.get(), sr.get(), &reason)) {
        outcome.message = reason;
        return outcome;
    }
    const size_t aCount = static_cast<size_t>(aFields->count());
    const size_t bCount = static_cast<size_t>(bFields->count());
    std::vector<FieldValue> row(aCount + bCount);
    // Fills the shared row in the order the fields were added: with 3 input and 2 overlay fields,
    // overlay value 0 goes to cell 3. A null side leaves its cells empty, which is how a rest
    // piece shows that it has no partner.
    auto put = [&](const std::vector<FieldValue>* av, const std::vector<FieldValue>* bv, const GeometryBuffer& shape) {
        for (size_t k = 0; k < aCount; ++k) row[k] = av ? (*av)[k] : FieldValue();
        for (size_t k = 0; k < bCount; ++k) row[aCount + k] = bv ? (*bv)[k] : FieldValue();
        writer.write(shape, row);
    };
    // Each feature's pieces are written, in the input's order, while the
    // workers go on with the features after it.
    return WithRepairs(writer.writeAll(
        [&] {
            GeoSpatialIndex rightIndex(right);
            GeoWorkerShapes rightShapes(shapesOf(right), GeoWorkerCount());
            // One slot per feature, sized beforehand: each worker fills only the slot of the
            // feature it holds, so the slots need no lock.
            std::vector<std::vector<OverlayPiece>> leftPieces(left.size());
            if (!RunGeoParallel(
                    left.size(),
                    [&](size_t i, unsigned worker) {
                        if (left.shapes[i])
                            overlayOneFeature(left.shapes[i].get(), rightShapes, worker, rightIndex, dimension, grid,
                                              true, isUnion, leftPieces[i]);
                    },
                    control, progress, 30, isUnion ? 65 : 99,
                    [&](size_t i) {
                        // A piece with other at -1 is the uncovered rest and gets no overlay
                        // values.
                        for (const OverlayPiece& p : leftPieces[i])
                            put(&left.values[i], p.other >= 0 ? &right.values[static_cast<size_t>(p.other)] : nullptr,
                                p.shape);
                        // Swapping with an empty vector gives the memory back at once, where
                        // clear() would keep it; otherwise the pieces of the whole layer would
                        // pile up.
                        std::vector<OverlayPiece>().swap(leftPieces[i]);
                    }))
                return false;
            // Without a union the first pass is the whole result, which is why its progress then
            // runs to 99 and not 65.
            if (!isUnion) return true;
            GeoSpatialIndex leftIndex(left);
            GeoWorkerShapes leftShapes(shapesOf(left), GeoWorkerCount());
            std::vector<std::vector<OverlayPiece>> rightPieces(right.size());
            // This pass asks for the rest only: the shared areas were written by the first pass
            // and would appear twice.
            return RunGeoParallel(
                right.size(),
                [&](size_t j, unsigned worker) {
                    if (right.shapes[j])
                        overlayOneFeature(right.shapes[j].get(), leftShapes, worker, leftIndex, dimension, grid, false,
                                          true, rightPieces[j]);
                },
                control, progress, 65, 99,
                [&](size_t j) {
                    // Each piece here is overlay area that no input feature covers, so the input's
                    // cells stay empty.
                    for (const OverlayPiece& p : rightPieces[j]) put(nullptr, &right.values[j], p.shape);
                    std::vector<OverlayPiece>().swap(rightPieces[j]);
                });
        },
        progress), left.repaired + right.repaired);
}

}  // namespace kv::tools
