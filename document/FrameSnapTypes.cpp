#include "document/FrameSnapTypes.h"

#include "document/CMapFrameData.h"

void StoreFrameSnapTypes(CMapFrameData& frame)
{
    if (!frame.LayerSnap) return;
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    CollectMapLayers(kv::com::query<ILayerGroup>(frame.Map.get()).get(), layers, true);
    frame.SnapTypes.clear();
    for (const auto& layer : layers) {
        int32_t type = 0;
        double tolerance = 0;
        if (auto features = layer.query<IFeatureLayer>()) frame.LayerSnap->layerSnap(features.get(), type, tolerance);
        frame.SnapTypes.push_back(type);
    }
}
