/*
 * Walks the map's layer tree for features that may be edited, brings their shapes into the map's
 * coordinate system and does plain vertex arithmetic on such shapes. Both searches share one
 * recursive walk over the layers and read shapes through the same conversion, so what they return
 * can be compared directly with a point on the map. Nothing is kept between calls: a shape is
 * turned or scaled in memory, and the feature changes only when the shape is stored.
 */
#include "engine/editing/FeatureEdits.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "engine/data/SpatialFilter.h"
#include "engine/editing/EditToolBase.h"
#include "engine/editing/TaskFeatures.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;

namespace kv::engine {

namespace {

// Calls visit for every shown feature layer of the group in an edit session, top first.
void visitShownEditedLayers(ILayerGroup* group, const std::function<void(IFeatureLayer*)>& visit)
{
    // A null group visits nothing, so the callers pass on the result of their interface query
    // unchecked.
    for (int32_t i = 0; group && i < group->count(); ++i) {
        ComPtr<IMapLayer> layer = group->layer(i);
        // A hidden group is skipped here with everything below it, before its children are looked
        // at.
        if (!layer || !layer->visible()) continue;
        if (auto inner = layer.query<ILayerGroup>()) {
            visitShownEditedLayers(inner.get(), visit);
            continue;
        }
        auto featureLayer = layer.query<IFeatureLayer>();
        // The visitors use the feature class without testing it, so a layer that has none must be
        // stopped here.
        if (featureLayer && layerIsEdited(featureLayer.get()) && featureLayer->featureClass())
            visit(featureLayer.get());
    }
}

}  // namespace

bool ShapeInMap(IFeature* feature, ISpatialReference* mapSr, GeometryBuffer& out)
{
    ComPtr<IGeometry> shape = feature ? feature->geometry() : nullptr;
    if (!shape || shape->isEmpty()) return false;
    // When either system is unknown the coordinates are taken as they stand.
    if (mapSr && shape->spatialReference()) shape = shape->project(mapSr);
    return shapeOf(shape.get(), out);
}

std::vector<EditedLayer> SelectedEditedFeatures(IMap* map, ISpatialReference* mapSr)
{
    std::vector<EditedLayer> out;
    visitShownEditedLayers(kv::com::query<ILayerGroup>(map).get(), [&](IFeatureLayer* layer) {
        auto selection = kv::com::query<IFeatureSelection>(layer);
        // Without a selection the filter would name every feature.
        if (!selection || selection->count() == 0) return;
        auto filter = selection->selectionFilter();
        auto cursor = filter ? layer->featureClass()->search(filter.get()) : nullptr;
        EditedLayer edited;
        edited.layer = layer;
        while (ComPtr<IFeature> feature = cursor ? cursor->next() : nullptr) {
            EditedFeature f;
            f.feature = feature;
            if (ShapeInMap(feature.get(), mapSr, f.shape)) edited.features.push_back(std::move(f));
        }
        // Features without a shape have dropped out above, so a layer reported to the caller has
        // at least one feature.
        if (!edited.features.empty()) out.push_back(std::move(edited));
    });
    return out;
}

bool EditedLineNear(IMap* map, ISpatialReference* mapSr, const WKSPoint& p, double reach, bool onlySelected,
                    EditedLayer& found)
{
    double best = std::numeric_limits<double>::infinity();
    visitShownEditedLayers(kv::com::query<ILayerGroup>(map).get(), [&](IFeatureLayer* layer) {
        auto featureClass = layer->featureClass();
        if (featureClass->geometryKind() != kGeometryLine) return;
        std::set<int32_t> selected;
        if (onlySelected) {
            for (int32_t id : selectedFeatureIds(layer)) selected.insert(id);
            // Leaves only this layer's visit; the walk goes on with the next one.
            if (selected.empty()) return;
        }
        // The box is a coarse choice made in the layer's own system; the exact distance is
        // measured below. With a reach of 10, a line passing no nearer than (9, 9) from p can meet
        // the box but is about 12.7 away and is refused.
        ComPtr<IGeometry> box = makeEnvelope(p.x - reach, p.y - reach, p.x + reach, p.y + reach, mapSr);
        if (auto layerSr = classSpatialReference(featureClass.get()); layerSr && mapSr)
            box = box->project(layerSr.get());
        auto filter = kv::com::make<GeometryFilter>();
        filter->setGeometry(box.get());
        filter->setSpatialRelation(kRelationIntersects);
        auto cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
        while (ComPtr<IFeature> feature = cursor ? cursor->next() : nullptr) {
            if (onlySelected && !selected.count(feature->oid())) continue;
            EditedFeature f;
            f.feature = feature;
            PathHit hit;
            if (!ShapeInMap(feature.get(), mapSr, f.shape) || !NearestOnPaths(f.shape, p, hit)) continue;
            // The limit itself counts. At equal distances the feature found first stays, which
            // favours the layer visited earlier.
            if (hit.distance <= reach && hit.distance < best) {
                best = hit.distance;
                found.layer = layer;
                // Replaces the candidate before it, so found ends with one feature; it is left
                // untouched when nothing is near enough.
                found.features.assign(1, std::move(f));
            }
        }
    });
    return best <= reach;
}

void StoreShape(IFeature* feature, GeometryBuffer shape, ISpatialReference* mapSr)
{
    ComPtr<IGeometry> g = makeGeometry(std::move(shape), mapSr);
    feature->setGeometry(g.get());
    feature->store();
}

void RotateShape(GeometryBuffer& shape, const WKSPoint& centre, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    for (size_t i = 0; i + 1 < shape.xy.size(); i += 2) {
        // Both offsets are taken before either coordinate is written, because the new y still
        // needs the old x. A quarter turn of (3, 1) about (1, 1) has dx 2 and dy 0 and gives (1,
        // 3).
        const double dx = shape.xy[i] - centre.x, dy = shape.xy[i + 1] - centre.y;
        shape.xy[i] = centre.x + dx * c - dy * s;
        shape.xy[i + 1] = centre.y + dx * s + dy * c;
    }
}

void ScaleShape(GeometryBuffer& shape, const WKSPoint& centre, double factor)
{
    for (size_t i = 0; i + 1 < shape.xy.size(); i += 2) {
        shape.xy[i] = centre.x + (shape.xy[i] - centre.x) * factor;
        shape.xy[i + 1] = centre.y + (shape.xy[i + 1] - centre.y) * factor;
    }
}

bool NearestOnPaths(const GeometryBuffer& shape, const WKSPoint& p, PathHit& hit)
{
    bool any = false;
    for (size_t path = 0; path < shape.pathCount(); ++path) {
        // Segments stay within one path, and a path of a single vertex has none.
        for (uint32_t i = shape.pathBegin(path); i + 1 < shape.pathEnd(path); ++i) {
            const WKSPoint a{shape.xy[2 * i], shape.xy[2 * i + 1]}, b{shape.xy[2 * i + 2], shape.xy[2 * i + 3]};
            const WKSPoint on = nearestOnSegment(p, a, b);
            const double d = distanceOf(p, on);
            // The first segment is taken whatever hit held on entry, since its old distance must
            // not decide.
            if (!any || d < hit.distance) {
                any = true;
                hit = {path, i, on, d};
            }
        }
    }
    return any;
}

}  // namespace kv::engine
