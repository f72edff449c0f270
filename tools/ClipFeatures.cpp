/*
 * Cuts the features of an input layer to the area of a polygon layer and writes the kept pieces
 * with the input's attribute values. The clip polygons are read with the input's spatial reference
 * and united into one shape. Workers then clip each feature into its own slot of pieces and kept,
 * and the slots are written in input order. Lines go through the program's own shape lists, the
 * other kinds through GEOS. A cancel or a failed step on the way returns early with the outcome
 * filled in.
 */
#include "tools/ClipFeatures.h"

#include <QFileInfo>

#include "platform/com/ComError.h"
#include "tools/GeoFeatureWriter.h"
#include "tools/GeoWorkerShapes.h"
#include "tools/LineClip.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::engine::GeometryBuffer;
using kv::engine::geos::context;
using kv::engine::geos::GeomPtr;

namespace kv::tools {

namespace {

struct ClipEnvelope {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

ClipEnvelope clipEnvelopeOf(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    ClipEnvelope e;
    GEOSGeom_getXMin_r(h, g, &e.xmin);
    GEOSGeom_getYMin_r(h, g, &e.ymin);
    GEOSGeom_getXMax_r(h, g, &e.xmax);
    GEOSGeom_getYMax_r(h, g, &e.ymax);
    return e;
}

// Touching envelopes meet.
bool clipMeets(const ClipEnvelope& a, const ClipEnvelope& b)
{
    return !(a.xmax < b.xmin || a.xmin > b.xmax || a.ymax < b.ymin || a.ymin > b.ymax);
}

struct ClipWkbWriter {
    GEOSWKBWriter* w = GEOSWKBWriter_create_r(context());
    ClipWkbWriter() { GEOSWKBWriter_setByteOrder_r(context(), w, GEOS_WKB_NDR); }
    ~ClipWkbWriter() { GEOSWKBWriter_destroy_r(context(), w); }
};

// g read into the program's shape lists through its well-known binary.
bool clipToFShape(const GEOSGeometry* g, FShape& shape)
{
    // One writer for each thread, made on first use with that thread's call of context(), so
    // workers never share it.
    thread_local ClipWkbWriter writer;
    size_t size = 0;
    unsigned char* bytes = GEOSWKBWriter_write_r(context(), writer.w, g, &size);
    if (!bytes) return false;
    const bool ok = ReadWkbIntoFShape(bytes, size, shape);
    // The bytes were allocated by GEOS and must go back through its own free, whether or not they
    // could be read.
    GEOSFree_r(context(), bytes);
    return ok;
}

// One input line cut by the clip polygon p (the program's own clipping).
bool clipOneLine(const GEOSGeometry* g, const FShape& p, FShape& a, FShape& b, GeometryBuffer& out)
{
    // a and b are scratch lists the caller reuses from line to line, so what the last one left is
    // cleared first. False means nothing of the line is kept.
    a.clear();
    b.clear();
    if (!clipToFShape(g, a) || a.points.empty()) return false;
    if (InsertBoundaryCrossings(p, a)) {
        ExtractInsideParts(a, p, b);
        return FShapeToLineBuffer(b, out);
    }
    // No crossing: the line is wholly inside or wholly outside.
    if (!PointInFShape(a.points.front().x, a.points.front().y, p)) return false;
    return kv::engine::geos::fromGeos(g, out);
}

}  // namespace

GeoOutcome ClipFeatures(const ClipRequest& r, const GeoControl& control)
{
    GeoOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    IFeatureClass* input = r.input.featureClass;
    IFeatureClass* clip = r.clip.featureClass;
    if (!input || !clip) {
        outcome.message = QStringLiteral("Clip into %1 needs an input and a clip layer.").arg(name);
        return outcome;
    }
    if (clip->geometryKind() != kGeometryPolygon) {
        outcome.message = QStringLiteral("Clip into %1 needs a polygon layer to clip with.").arg(name);
        return outcome;
    }
    const int32_t kind = input->geometryKind();
    ComPtr<ISpatialReference> sr;
    // Stays null when the input is no IVovDataset.
    if (auto ds = kv::com::query<IVovDataset>(input)) sr = ds->spatialReference();
    GeoProgress progress(control);
    progress.at(0);

    // The clip polygon: the clip features united.
    const double grid = GeoTopologyTolerance();
    GeoFeatures clipFeatures;
    if (!ReadGeoFeatures(r.clip, sr.get(), grid, false, clipFeatures, control, 0, 5)) {
        outcome.result = GeoOutcome::Cancelled;
        return outcome;
    }
    if (!AcceptRepairs(r.clip, clipFeatures, outcome)) return outcome;
    GEOSContextHandle_t h = context();
    std::vector<GEOSGeometry*> members;
    for (auto& s : clipFeatures.shapes)
        if (s) members.push_back(s.release());
    if (members.empty()) {
        outcome.message = QStringLiteral("The clip layer has no polygons to clip with; %1 was not written.").arg(name);
        return outcome;
    }
    GeomPtr clipShape;
    GeoCancelScope interruptible(control.cancel);
    // A single polygon needs no union and is taken as it is.
    if (members.size() == 1) {
        clipShape.reset(members.front());
    } else {
        GeomPtr collection(GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, members.data(),
                                                       static_cast<unsigned>(members.size())));
        clipShape.reset(collection ? GeoUnaryUnion(h, collection.get(), grid) : nullptr);
    }
    // Asked before the null check: a cancelled union may leave no shape, which would otherwise be
    // reported as a failure.
    if (control.cancelled()) {
        outcome.result = GeoOutcome::Cancelled;
        return outcome;
    }
    if (!clipShape) {
        outcome.message = QStringLiteral("The clip polygons could not be united: %1")
                              .arg(QString::fromStdString(kv::engine::geos::lastError()));
        return outcome;
    }
    const ClipEnvelope clipEnvelope = clipEnvelopeOf(h, clipShape.get());
    progress.at(10);

    GeoFeatures features;
    if (!ReadGeoFeatures(r.input, nullptr, grid, true, features, control, 10, 30)) {
        outcome.result = GeoOutcome::Cancelled;
        return outcome;
    }
    if (!AcceptRepairs(r.input, features, outcome)) return outcome;
    FShape p;
    // Only lines need the clip shape as an FShape; for other kinds p stays empty and is not used.
    if (kind == kGeometryLine && !clipToFShape(clipShape.get(), p)) {
        outcome.message = QStringLiteral("The clip polygon could not be read.");
        return outcome;
    }
    // Opened only once both layers are read and the clip shape exists, so the returns above come
    // before any output is begun.
    GeoFeatureWriter writer(r.outputPath);
    QString reason;
    if (!writer.open(input, kind, input->isMultiPoint(), input->fields().get(), sr.get(), &reason)) {
        outcome.message = reason;
        return outcome;
    }
    std::vector<GeometryBuffer> pieces(features.size());
    // One char for each feature, not vector<bool>: that packs neighbours into shared bytes, and
    // workers writing different features would then race.
    std::vector<char> kept(features.size(), 0);
    // Each worker clips with a copy of the clip polygon of its own, and prepares
    // that copy for itself: neither geometries nor prepared ones are shared.
    GeoWorkerShapes clipShapes({clipShape.get()}, GeoWorkerCount());
    std::vector<GeoPreparedPtr> prepared(GeoWorkerCount());
    const int dimension = DimensionOfKind(kind);
    auto clipOne = [&](size_t i, unsigned worker) {
        GEOSContextHandle_t c = context();
        const GEOSGeometry* g = features.shapes[i].get();
        // Comparing envelopes first spares the exact tests for features that cannot meet the clip
        // shape; their kept stays 0.
        if (!g || !clipMeets(clipEnvelopeOf(c, g), clipEnvelope)) return;
        if (kind == kGeometryLine) {
            // p is shared by the workers and only read; the lists that change belong to each
            // thread.
            thread_local FShape a, b;
            kept[i] = clipOneLine(g, p, a, b, pieces[i]);
            return;
        }
        const GEOSGeometry* clip = clipShapes.of(0, worker);
        if (!clip) return;
        // Prepared on a worker's first feature that gets this far, then reused for its later ones.
        if (!prepared[worker]) prepared[worker].reset(GEOSPrepare_r(c, clip));
        const GEOSPreparedGeometry* pg = prepared[worker].get();
        // A feature wholly inside is copied without an intersection. These GEOS tests return 2 on
        // an exception, so comparing with 1 keeps an error from passing as yes.
        if (GEOSPreparedContains_r(c, pg, g) == 1) {
            kept[i] = kv::engine::geos::fromGeos(g, pieces[i]);
        } else if (GEOSPreparedIntersects_r(c, pg, g) == 1) {
            GeomPtr cut(GeoIntersection(c, g, clip, grid));
            // An intersection can have a lower dimension than the input: two polygons sharing just
            // an edge meet in a line. The input's dimension is passed on so that such leftovers
            // can be told apart.
            kept[i] = cut && KeepDimension(cut.get(), dimension, pieces[i]);
        }
    };
    // Each piece is written, in the input's order, while the workers go on.
    GeoOutcome result = writer.writeAll(
        [&] {
            // The progress scale is shared out: the clip layer reads up to 5, its union ends at
            // 10, the input takes it to 30 and this part to 99.
            return RunGeoParallel(features.size(), clipOne, control, progress, 30, 99, [&](size_t i) {
                if (kept[i]) writer.write(pieces[i], features.values[i]);
                // Swapping with an empty buffer frees the coordinates right after writing; clear
                // would keep the memory until the end of the run.
                GeometryBuffer().xy.swap(pieces[i].xy);
            });
        },
        progress);
    // The prepared geometries go before the copies they point into.
    prepared.clear();
    return WithRepairs(result, clipFeatures.repaired + features.repaired);
}

}  // namespace kv::tools
