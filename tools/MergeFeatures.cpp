/*
 * Appends the features of two sources of one geometry kind into one new output, the first source's
 * before the second's. Each shape passes through one chain: read into a buffer, projected if the
 * systems differ, repaired, snapped to the tolerance grid, then written with a row rearranged to
 * the output's fields. The buffers and the row are shared by all features, so each step must
 * finish before the next feature is read. The writer has to be open before the field mapping is
 * made, because the mapping goes by the writer's own fields.
 */
#include "tools/MergeFeatures.h"

#include <QFileInfo>

#include "engine/data/FieldTypes.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosBridge.h"
#include "platform/com/ComError.h"
#include "tools/GeoFeatureWriter.h"
#include "tools/ShapeRepair.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::engine::GeometryBuffer;

namespace kv::tools {

namespace {

// Values pass between fields that both hold text or both hold numbers.
bool mergeSameValueFamily(int32_t a, int32_t b)
{
    using namespace kv::engine;
    // One numeric side is enough to decide: a number against a text answers false here and never
    // reaches the text test.
    if (isNumericFieldType(a) || isNumericFieldType(b)) return isNumericFieldType(a) && isNumericFieldType(b);
    if (isTextFieldType(a) || isTextFieldType(b)) return isTextFieldType(a) && isTextFieldType(b);
    // Neither side is number or text here, so the base types must be equal.
    return baseFieldType(a) == baseFieldType(b);
}

}  // namespace

GeoOutcome MergeFeatures(const MergeRequest& r, const GeoControl& control)
{
    GeoOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    IFeatureClass* first = r.input.featureClass;
    IFeatureClass* second = r.other.featureClass;
    if (!first || !second) {
        outcome.message = QStringLiteral("Merge into %1 needs two layers.").arg(name);
        return outcome;
    }
    const int32_t kind = first->geometryKind();
    if (second->geometryKind() != kind) {
        outcome.message = QStringLiteral("Merge into %1 needs two layers of the same geometry kind.").arg(name);
        return outcome;
    }
    ComPtr<ISpatialReference> sr;
    if (auto ds = kv::com::query<IVovDataset>(first)) sr = ds->spatialReference();
    ComPtr<ISpatialReference> otherSr;
    if (auto ds = kv::com::query<IVovDataset>(second)) otherSr = ds->spatialReference();
    // Without a system on both sides there is nothing to project between, and the second layer's
    // coordinates are taken as they stand.
    const bool project = sr && otherSr && !otherSr->isSame(sr.get());

    GeoFeatureWriter writer(r.outputPath);
    QString reason;
    // One multipoint source is enough to make the output multipoint, so that its shapes fit beside
    // single points.
    if (!writer.open(first, kind, first->isMultiPoint() || second->isMultiPoint(), first->fields().get(), sr.get(),
                     &reason)) {
        outcome.message = reason;
        return outcome;
    }
    // Output field j takes the value of the source field of the same name.
    ComPtr<IFields> outFields = writer.fields();
    // Built once per source: from[j] is the source index for output field j, or -1 where the
    // source has no field of that name or its values are of another family.
    auto mapping = [&outFields](IFeatureClass* source) {
        ComPtr<IFields> in = source->fields();
        std::vector<int32_t> from(static_cast<size_t>(outFields->count()), -1);
        for (int32_t j = 0; j < outFields->count(); ++j) {
            ComPtr<IField> o = outFields->field(j);
            const int32_t i = in->find(o->name());
            if (i >= 0 && mergeSameValueFamily(in->field(i)->type(), o->type())) from[static_cast<size_t>(j)] = i;
        }
        return from;
    };
    GeoProgress progress(control);
    progress.at(0);
    // Both counts go through the sources' filters, as the searches below do, so done can be held
    // against total.
    const int64_t total = int64_t(first->featureCount(r.input.filter)) + second->featureCount(r.other.filter);
    int64_t done = 0;
    // On the topology tolerance's grid, as the other operations: vertices of the
    // two layers closer than it fall together; a shape smaller than it vanishes.
    const double grid = GeoTopologyTolerance();
    const int dimension = DimensionOfKind(kind);
    GEOSContextHandle_t h = kv::engine::geos::context();
    GeometryBuffer shape;
    GeometryBuffer moved;
    GeometryBuffer snapped;
    std::vector<FieldValue> row(static_cast<size_t>(outFields->count()));
    int64_t repaired = 0;
    std::vector<int32_t> unrepairable;
    // The run below answers false both for a cancel and for a shape beyond repair; this pointer,
    // set only for the latter, tells them apart.
    const GeoSource* refused = nullptr;
    GeoOutcome written = writer.writeAll(
        [&] {
            for (const GeoSource* source : {&r.input, &r.other}) {
                const std::vector<int32_t> from = mapping(source->featureClass);
                const bool moving = project && source == &r.other;
                ComPtr<IFeatureCursor> cursor = source->featureClass->search(source->filter);
                while (ComPtr<IFeature> feature = cursor ? cursor->next() : ComPtr<IFeature>()) {
                    if (control.cancelled()) return false;
                    ++done;
                    ComPtr<IGeometry> g = feature->geometry();
                    if (!g || !kv::engine::geometryToBuffer(g.get(), shape) || shape.isEmpty()) continue;
                    // Projection comes before repair and snapping, so both work on the coordinates
                    // that are written and the grid is in the output's units.
                    if (moving && !kv::engine::ops::project(shape, otherSr.get(), sr.get(), moved)) continue;
                    GeometryBuffer* out = moving ? &moved : &shape;
                    switch (RepairShape(*out, dimension)) {
                    case ShapeRepair::Valid: break;
                    case ShapeRepair::Repaired: ++repaired; break;
                    // The continue belongs to the while loop: the rest of this source is still
                    // read, so that the refusal can name all its bad shapes and not just the
                    // first.
                    case ShapeRepair::Impossible: unrepairable.push_back(feature->oid()); continue;
                    }
                    if (grid > 0) {
                        kv::engine::geos::GeomPtr g = kv::engine::geos::toGeos(*out);
                        // With a grid of 0.001 an x of 12.34567 becomes 12.346. Flag 0 has GEOS
                        // keep the result valid and drop parts that collapse.
                        if (g) g.reset(GEOSGeom_setPrecision_r(h, g.get(), grid, 0));
                        // A feature with nothing left in its own dimension, such as a polygon
                        // shrunk to a line, is left out.
                        if (!g || !KeepDimension(g.get(), dimension, snapped)) continue;
                        out = &snapped;
                    }
                    // Every cell is set anew, an empty value where from[j] is -1, so nothing of
                    // the previous feature stays in the shared row.
                    for (size_t j = 0; j < row.size(); ++j) row[j] = from[j] >= 0 ? feature->value(from[j]) : FieldValue();
                    writer.write(*out, row);
                    if ((done & 255) == 0) progress.step(0, 99, done, total);
                }
                // A shape that cannot be repaired refuses the run (nothing is
                // written) rather than go missing from the output.
                if (!unrepairable.empty()) {
                    refused = source;
                    return false;
                }
            }
            return true;
        },
        progress);
    if (refused) {
        // Only the list of object IDs is filled in, for the one source that was refused; the other
        // source's shapes play no part in the message.
        GeoFeatures named;
        named.unrepairable = std::move(unrepairable);
        AcceptRepairs(*refused, named, written);
        return written;
    }
    return WithRepairs(written, repaired);
}

}  // namespace kv::tools
