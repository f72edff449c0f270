/*
 * Filters raster layers out of the general layer walk, and turns an operation's result into a map
 * layer that goes through the same ranked insertion as other layers.
 */
#include "common/layers/RasterLayerFunctions.h"

#include "common/layers/IActiveMapSource.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/data/IFeature.h"
#include "engine/data/IRaster.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

void CountRasterLayers(ILayerGroup* collection, LayerArray& layers, bool recurse, bool skipHidden)
{
    LayerArray all;
    // CollectLayers takes the opposite flag, hence the negation; groups are left out but still
    // entered when recursing.
    CollectLayers(collection, all, recurse, false, !skipHidden);
    for (auto& layer : all)
        if (layer.query<IRasterLayer>()) layers.push_back(layer);
}

int AddRasterResultToMap(IUnknown* result, const std::string& name, ILayerGroup* collection)
{
    ComPtr<IRasterLayer> raster = kv::com::query<IRasterLayer>(result);
    if (!raster) {
        // A raster: a layer opens it again by its path.
        auto source = kv::com::query<IRasterSource>(result);
        // Checked before a layer is created, since a raster held only in memory has no path to
        // reopen.
        if (!kv::com::query<IRaster>(result) || !source || source->path().empty()) return 0;
        raster = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
        raster->open(source->path());
    }
    auto layer = raster.query<IMapLayer>();
    if (!layer) return 0;
    if (!name.empty()) {
        // Named before insertion, so the layer enters the map already carrying its title.
        layer->setTitle(name);
        layer->setName(name);
    }
    ComPtr<ILayerGroup> target(collection);
    if (!target) target = activeMapSource().activeMap().query<ILayerGroup>();
    if (!target) return 0;
    AddLayerToMap(layer.get(), target.get());
    return 1;
}
