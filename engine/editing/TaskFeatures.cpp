/*
 * Helpers that take edit code from a map to its layers, from a layer to its class and selection,
 * and from an identifier to a feature and its shape. They keep no state of their own; what they
 * need is asked of the objects by interface query, and a missing interface mostly gives an empty
 * result instead of an error. Shapes leave the object world through shapeOf and are then judged as
 * plain buffers by shapeFitsClass.
 */
#include "engine/editing/TaskFeatures.h"

#include "engine/carto/IMapLayer.h"
#include "engine/data/IEditOperation.h"
#include "engine/sources/IJoins.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/WkbCodec.h"

namespace kv::engine {

using kv::com::ComPtr;

// With joins present, the join source is preferred over the layer's featureClass; that one is the
// answer when there are no joins or the source is no feature class.
ComPtr<IFeatureClass> editedClassOf(IFeatureLayer* layer)
{
    if (!layer) return nullptr;
    if (auto joins = kv::com::query<ILayerJoins>(layer))
        if (auto own = kv::com::query<IFeatureClass>(joins->joinSource().get())) return own;
    return layer->featureClass();
}

bool layerIsEdited(IFeatureLayer* layer)
{
    auto session = kv::com::query<IEditSession>(layer);
    return session && session->editState() == 1;
}

namespace {

// A layer that is itself a feature layer is listed and not opened as a group. Recursion runs depth
// first, so the members of a group take the group's place in the order.
void collectFeatureLayers(ILayerGroup* group, std::vector<ComPtr<IFeatureLayer>>& out, int depth)
{
    // Groups nest only as deep as a person builds them; a cycle must not hang.
    if (!group || depth > 64) return;
    for (int32_t i = 0; i < group->count(); ++i) {
        auto layer = group->layer(i);
        if (auto feature = layer.query<IFeatureLayer>()) out.push_back(feature);
        else if (auto inner = layer.query<ILayerGroup>())
            collectFeatureLayers(inner.get(), out, depth + 1);
    }
}

}  // namespace

std::vector<ComPtr<IFeatureLayer>> featureLayersOf(IMap* map)
{
    std::vector<ComPtr<IFeatureLayer>> out;
    collectFeatureLayers(kv::com::query<ILayerGroup>(map).get(), out, 0);
    return out;
}

std::vector<int32_t> selectedFeatureIds(IFeatureLayer* layer)
{
    std::vector<int32_t> ids;
    auto selection = kv::com::query<IFeatureSelection>(layer);
    if (!selection) return ids;
    const int32_t n = selection->count();
    for (int32_t i = 0; i < n; ++i) ids.push_back(selection->idAt(i));
    return ids;
}

// Runs a search with a filter holding just this identifier and takes the first result. Null covers
// a missing class, a negative identifier, no cursor and no match alike, so callers must test the
// result.
ComPtr<IFeature> featureById(IFeatureClass* featureClass, int32_t id)
{
    if (!featureClass || id < 0) return nullptr;
    auto filter = kv::com::make<SpatialFilter>();
    filter->addId(id);
    auto cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
    return cursor ? cursor->next() : nullptr;
}

ComPtr<ISpatialReference> classSpatialReference(IFeatureClass* featureClass)
{
    auto dataset = kv::com::query<IVovDataset>(featureClass);
    return dataset ? dataset->spatialReference() : nullptr;
}

// Projects only when both systems are known and differ; otherwise the caller gets another
// reference to the same geometry, not a copy, so changing the result changes the input.
ComPtr<IGeometry> inClassSystem(IGeometry* geometry, IFeatureClass* featureClass)
{
    if (!geometry) return nullptr;
    auto target = classSpatialReference(featureClass);
    auto own = geometry->spatialReference();
    if (target && own && !own->isSame(target.get())) return geometry->project(target.get());
    return ComPtr<IGeometry>(geometry);
}

bool shapeOf(IGeometry* geometry, GeometryBuffer& out)
{
    out.clear();
    if (!geometry) return false;
    // A geometry that geometryToBuffer cannot read directly is exported as WKB and read back from
    // those bytes; one without IWks fails.
    if (!geometryToBuffer(geometry, out)) {
        auto wks = kv::com::query<IWks>(geometry);
        if (!wks) return false;
        const std::vector<uint8_t> wkb = wks->exportToWkb();
        if (!readWkb(wkb.data(), wkb.size(), out, nullptr)) return false;
    }
    return !out.isEmpty();
}

// Values are matched by field index, not by name, so both features need the same fields in the
// same order.
void copyAttributes(IFeature* from, IFeature* to)
{
    auto fields = from->fields();
    const int32_t n = fields ? fields->count() : 0;
    for (int32_t i = 0; i < n; ++i) to->setValue(i, from->value(i));
}

void selectFeatureIds(IFeatureLayer* layer, const std::vector<int32_t>& ids, int32_t code)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    if (!selection) return;
    // A filter without identifiers would pass every feature.
    if (ids.empty()) {
        if (code == kSelectReplace) selection->clear();
        return;
    }
    // All identifiers go into one filter, so the selection is changed by a single call.
    auto filter = kv::com::make<SpatialFilter>();
    for (int32_t id : ids) filter->addId(id);
    selection->select(static_cast<IFeatureFilter*>(filter.get()), code);
}

bool shapeFitsClass(const GeometryBuffer& shape, IFeatureClass* featureClass)
{
    const int32_t kind = featureClass ? featureClass->geometryKind() : 0;
    if (shape.isEmpty() || kindOfGeometry(shape.type) != kind) return false;
    // A line whose vertices all coincide has the right kind but no length, and is refused; so is a
    // polygon collapsed to no area.
    if (kind == kGeometryLine) return ops::length(shape) > 0;
    if (kind == kGeometryPolygon) return ops::area(shape) > 0;
    return true;
}

// Single and multipart types share a number, since a class's geometryKind is compared with it
// directly.
int32_t kindOfGeometry(GeometryType type)
{
    switch (type) {
    case GeometryType::Point:
    case GeometryType::MultiPoint: return 1;
    case GeometryType::LineString:
    case GeometryType::MultiLineString: return 2;
    case GeometryType::Polygon:
    case GeometryType::MultiPolygon: return 3;
    default: return 0;
    }
}

}  // namespace kv::engine
