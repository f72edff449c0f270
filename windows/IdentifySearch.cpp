/*
 * Turns a device rectangle and a layer choice into the features an identify finds. The rectangle
 * becomes a map envelope, the choice a list of layers; a layer can then be tested against the
 * envelope, and a cursor opened on its features that meet it. The functions share no state: the
 * envelope carries its spatial reference along, and data and search are brought into one system by
 * it. Missing input gives an empty list, false or a null pointer.
 */
#include "windows/IdentifySearch.h"

#include <algorithm>

#include "common/data/FeatureAccess.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/geometry/Geometries.h"

using kv::com::ComPtr;

LayerArray IdentifyLayers(ILayerGroup* map, int32_t choice, IMapLayer* chosen)
{
    LayerArray layers;
    if (!map) return layers;
    // A single choice with no chosen layer gives an empty list; it does not fall back to the whole
    // map.
    if (choice >= kIdentifyFirstSingleLayer) {
        if (chosen) layers.emplace_back(chosen);
        return layers;
    }
    // The top-most choice gets the same full list as "all layers"; nothing here stops at the first
    // layer with a result.
    CollectLayers(map, layers, true, false, choice != kIdentifyVisibleLayers);
    return layers;
}

bool IdentifyLayerTakesPart(IMapLayer* layer, int32_t choice, IEnvelope* search)
{
    auto dataset = kv::com::query<IVovDataset>(layer);
    if (!dataset || !search) return false;
    ComPtr<ISpatialReference> sr = search->spatialReference();
    // Asked for in the search's system, because the test below compares bare numbers.
    ComPtr<IEnvelope> extent = dataset->extent(sr.get());
    if (!extent || extent->isEmpty()) return false;
    const WKSEnvelope e = extent->extent2D(), s = search->extent2D();
    // Strict comparisons let boxes with a common edge pass: e.maxx = 10 with s.minx = 10 goes on.
    if (e.minx > s.maxx || e.maxx < s.minx || e.miny > s.maxy || e.maxy < s.miny) return false;
    // This also turns down a hidden layer picked as the single choice.
    if (choice != kIdentifyAllLayers && !layer->visible()) return false;
    if (choice == kIdentifySelectableLayers) {
        auto selection = kv::com::query<IFeatureSelection>(layer);
        if (!kv::com::query<IFeatureLayer>(layer) || !selection || !selection->selectable()) return false;
    }
    return true;
}

ComPtr<IFeatureCursor> OpenIdentifyCursor(IFeatureLayer* layer, IEnvelope* search)
{
    ComPtr<IFeatureClass> featureClass = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    if (!featureClass || !search) return {};
    // The filter's geometry goes in the class's own system.
    ComPtr<IGeometry> shape(search);
    auto dataset = featureClass.query<IVovDataset>();
    // Projected only when both systems are known; otherwise the envelope's numbers are used as
    // they stand.
    if (auto classSr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>();
        classSr && search->spatialReference())
        shape = search->project(classSr.get());
    auto filter = kv::com::make<kv::engine::GeometryFilter>();
    filter->setGeometry(shape.get());
    filter->setSpatialRelation(kRelationIntersects);
    return OpenFeatureCursor(featureClass.get(), static_cast<IFeatureFilter*>(filter.get()), layer);
}

ComPtr<IEnvelope> IdentifySearchEnvelope(IDisplayTransformation* transformation, int left, int top, int right,
                                         int bottom)
{
    if (!transformation) return {};
    const WKSPoint p1 = transformation->deviceToMap(left - 4, top - 4);
    const WKSPoint p2 = transformation->deviceToMap(right + 4, bottom + 4);
    // Sorted per axis, as device y can run against map y, which would swap minimum and maximum.
    return kv::engine::makeEnvelope(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x),
                                    std::max(p1.y, p2.y), transformation->spatialReference().get());
}
