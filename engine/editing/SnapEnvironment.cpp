/*
 * Finds the place on nearby features that a cursor position should snap to, and keeps the list of
 * layers that take part. Each entry pairs a layer with a mask of snap types and a tolerance. A
 * snap walks the entries in order, has the shapes near the point visited, and passes each one to
 * offerShape, which offers candidate places to a single Best shared by all layers. The winner's
 * entry index then leads back to the layer's name.
 */
#include "engine/editing/SnapEnvironment.h"

#include <vector>

#include "engine/carto/FeatureShapesNear.h"
#include "engine/carto/IMapLayer.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

using kv::com::ComPtr;

// At equal distance an end point wins over a vertex, a vertex over a
// midpoint and a midpoint over a point on an edge: the more particular
// place is what the user most likely aims at (an edge passes through its
// own vertices and midpoints).
int rankOf(int32_t type)
{
    switch (type) {
    case kSnapEnd: return 0;
    case kSnapVertex: return 1;
    case kSnapMidpoint: return 2;
    default: return 3;
    }
}

// The nearest place seen so far, in squared map units.
struct Best {
    // These values mean nothing while type is 0, which marks that no place has been accepted yet.
    double distance2 = 0;
    double x = 0;
    double y = 0;
    int32_t type = 0;
    size_t entry = 0;

    void offer(double px, double py, int32_t kind, size_t from, double qx, double qy, double reach2)
    {
        const double dx = px - qx, dy = py - qy;
        const double d2 = dx * dx + dy * dy;
        if (d2 > reach2) return;
        // Rank counts only at exactly equal distance: with a vertex held at squared distance 4, an
        // end at 4 replaces it, and so does an edge point at 3.9. On a full tie the earlier offer
        // stays, so the layer added first wins.
        if (type != 0 && (d2 > distance2 || (d2 == distance2 && rankOf(kind) >= rankOf(type)))) return;
        distance2 = d2;
        x = px;
        y = py;
        type = kind;
        entry = from;
    }
};

// Offers the places of one shape (map system) of a layer whose snap types
// are `types` to best.
void offerShape(const GeometryBuffer& g, int32_t types, size_t entry, double qx, double qy, double reach2, Best& best)
{
    const double* xy = g.xy.data();
    for (size_t part = 0; part < g.partCount(); ++part) {
        const GeometryType kind = g.partType[part];
        for (uint32_t path = g.partBegin(part); path < g.partEnd(part); ++path) {
            const uint32_t begin = g.pathBegin(path), end = g.pathEnd(path);
            if (begin == end) continue;
            if (kind == GeometryType::Point) {
                // A point is a vertex and the end of itself.
                const int32_t as = (types & kSnapEnd) ? kSnapEnd : (types & kSnapVertex) ? kSnapVertex : 0;
                // Each point is offered once, under a single type; with neither end nor vertex in
                // the mask, as is 0 and the loop does not run.
                for (uint32_t v = begin; as && v < end; ++v) best.offer(xy[2 * v], xy[2 * v + 1], as, entry, qx, qy, reach2);
                continue;
            }
            if (types & kSnapVertex)
                for (uint32_t v = begin; v < end; ++v) best.offer(xy[2 * v], xy[2 * v + 1], kSnapVertex, entry, qx, qy, reach2);
            // Lines have ends; rings have none.
            if ((types & kSnapEnd) && kind == GeometryType::LineString) {
                // With both types set, these places were already offered as vertices; the better
                // rank of an end replaces them at the same distance.
                best.offer(xy[2 * begin], xy[2 * begin + 1], kSnapEnd, entry, qx, qy, reach2);
                best.offer(xy[2 * (end - 1)], xy[2 * (end - 1) + 1], kSnapEnd, entry, qx, qy, reach2);
            }
            if (!(types & (kSnapEdge | kSnapMidpoint)) || end - begin < 2) continue;
            // A ring stored open gets its closing segment too.
            const bool closeRing = kind == GeometryType::Polygon &&
                                   (xy[2 * begin] != xy[2 * (end - 1)] || xy[2 * begin + 1] != xy[2 * (end - 1) + 1]);
            // An open ring of 4 vertices has 3 + 1 = 4 segments, and in the last one b wraps round
            // to begin. A ring stored closed with 5 vertices also has 4, without wrapping.
            const uint32_t segments = end - begin - 1 + (closeRing ? 1 : 0);
            for (uint32_t s = 0; s < segments; ++s) {
                const uint32_t a = begin + s, b = (a + 1 < end) ? a + 1 : begin;
                const double ax = xy[2 * a], ay = xy[2 * a + 1], bx = xy[2 * b], by = xy[2 * b + 1];
                if (types & kSnapMidpoint) best.offer((ax + bx) / 2, (ay + by) / 2, kSnapMidpoint, entry, qx, qy, reach2);
                if (types & kSnapEdge) {
                    const double dx = bx - ax, dy = by - ay;
                    const double len2 = dx * dx + dy * dy;
                    // Projects the query point on the segment and clamps to its ends. For
                    // (0,0)-(10,0) and the query (4,3), t = 40 / 100 = 0.4 and the place offered
                    // is (4,0). A zero-length segment offers its start.
                    double t = len2 > 0 ? ((qx - ax) * dx + (qy - ay) * dy) / len2 : 0.0;
                    t = t < 0 ? 0 : (t > 1 ? 1 : t);
                    best.offer(ax + t * dx, ay + t * dy, kSnapEdge, entry, qx, qy, reach2);
                }
            }
        }
    }
}

class SnapEnvironment final : public kv::com::ComObject<ISnapEnvironment> {
public:
    int32_t layerCount() override { return static_cast<int32_t>(entries_.size()); }
    ComPtr<IFeatureLayer> layer(int32_t index) override
    {
        if (index < 0 || index >= layerCount()) throw kv::com::ComError(E_INVALIDARG, ISnapEnvironment::iid, "no such snapping layer");
        return entries_[static_cast<size_t>(index)].layer;
    }
    void addLayer(IFeatureLayer* layer) override
    {
        if (!layer) throw kv::com::ComError(E_POINTER, ISnapEnvironment::iid, "no layer to snap to");
        // A new layer starts with no snap types and zero tolerance, so snap passes over it until
        // setLayerSnap gives it both. Adding a listed layer again keeps its settings.
        if (!find(layer)) entries_.push_back({ComPtr<IFeatureLayer>(layer), 0, 0.0});
    }
    void removeLayer(IFeatureLayer* layer) override
    {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (kv::com::sameObject(entries_[i].layer.get(), layer)) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                // Leaves at once, as the erase has shifted the later entries; addLayer admits a
                // layer only once, so there is no second match to look for. An unlisted layer is
                // ignored.
                return;
            }
    }
    void removeAllLayers() override { entries_.clear(); }
    void layerSnap(IFeatureLayer* layer, int32_t& type, double& tolerance) override
    {
        const Entry* e = find(layer);
        type = e ? e->type : 0;
        tolerance = e ? e->tolerance : 0.0;
    }
    void setLayerSnap(IFeatureLayer* layer, int32_t type, double tolerance) override
    {
        // Adding first means find has an entry to return, and a null layer is rejected by the
        // exception in addLayer.
        addLayer(layer);
        Entry* e = find(layer);
        e->type = type;
        e->tolerance = tolerance;
    }
    int32_t toleranceUnit() override { return unit_; }
    void setToleranceUnit(int32_t unit) override { unit_ = unit; }

    bool snap(double x, double y, IDisplayTransformation* transformation, SnapHit& hit) override
    {
        // Cleared first, so a miss does not leave the caller with an earlier hit.
        hit = SnapHit{};
        auto mapSr = transformation ? transformation->spatialReference() : ComPtr<ISpatialReference>();
        // Without a transformation this is 0, so pixel tolerances come to nothing and those layers
        // are skipped, while tolerances in map units still work.
        const double pixel = transformation ? transformation->mapUnitsPerPixel() : 0.0;
        Best best;
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            const int32_t types = e.type & (kSnapEnd | kSnapVertex | kSnapEdge | kSnapMidpoint);
            if (!types || !e.layer) continue;
            // Pixels need the display to be measured in; hidden layers are not aimed at.
            const double reach = unit_ == 0 ? e.tolerance * pixel : e.tolerance;
            // At 2.5 map units per pixel, a tolerance of 10 pixels reaches 25 map units. Written
            // as a negation so that a NaN reach is skipped too.
            if (!(reach > 0)) continue;
            // A layer that does not offer IMapLayer has no visibility to ask for and is treated as
            // shown.
            if (auto shown = e.layer.query<IMapLayer>(); shown && !shown->visible()) continue;
            const double reach2 = reach * reach;
            shapes_.visit(e.layer->featureClass().get(), mapSr.get(), {x, y}, reach, e.layer->definitionQuery(),
                          [&](const GeometryBuffer& g) {
                              // Each layer limits candidates by its own reach, but best compares
                              // them across layers by plain distance, so a larger tolerance gives
                              // no precedence.
                              offerShape(g, types, i, x, y, reach2, best);
                              return true;
                          });
        }
        if (best.type == 0) return false;
        hit.x = best.x;
        hit.y = best.y;
        hit.type = best.type;
        if (auto named = entries_[best.entry].layer.query<IMapLayer>()) hit.layerName = named->name();
        return true;
    }

private:
    struct Entry {
        ComPtr<IFeatureLayer> layer;
        int32_t type = 0;
        double tolerance = 0;
    };
    // The returned pointer goes into entries_ and must not be kept across adding or removing a
    // layer, which can move the entries.
    Entry* find(IFeatureLayer* layer)
    {
        for (Entry& e : entries_)
            if (kv::com::sameObject(e.layer.get(), layer)) return &e;
        return nullptr;
    }

    std::vector<Entry> entries_;
    // 0 means tolerances are in screen pixels; other values are taken as map units.
    int32_t unit_ = 0;
    FeatureShapesNear shapes_;
};

}  // namespace

ComPtr<ISnapEnvironment> makeSnapEnvironment()
{
    return ComPtr<ISnapEnvironment>(kv::com::make<SnapEnvironment>().get());
}

void registerSnapEnvironment()
{
    kv::com::ClassRegistry::instance().registerClass<SnapEnvironment>(clsid::SnapEnvironment, "KvGeometryEdit.SnapEnvironment");
}

}  // namespace kv::engine
