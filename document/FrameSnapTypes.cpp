/*
 * Carries snap types and tolerances between a frame's snapping environment and two parallel
 * arrays. Storing and restoring walk the same layer list, so position alone ties a value to its
 * layer. Both leave everything as it is while the frame has no LayerSnap.
 */
#include "document/FrameSnapTypes.h"

#include <QtGlobal>
#include <cmath>

#include "document/MapViewSettings.h"
#include "document/CMapFrameData.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace {

std::vector<ComPtr<IMapLayer>> frameFeatureLayers(const CMapFrameData& frame)
{
    std::vector<ComPtr<IMapLayer>> layers;
    CollectMapLayers(kv::com::query<ILayerGroup>(frame.Map.get()).get(), layers, true);
    return layers;
}

}  // namespace

ComPtr<ISnapEnvironment> MakeFrameSnapping()
{
    ComPtr<ISnapEnvironment> snapping;
    try {
        snapping = kv::com::createInstance<ISnapEnvironment>(kv::engine::clsid::SnapEnvironment);
    } catch (const std::exception& e) {
        // The frame goes on without snapping; the log says why.
        qWarning("Map frame: no snapping environment: %s", kv::com::errorText(e).c_str());
        return nullptr;
    }
    if (snapping) snapping->setToleranceUnit(mapViewSettings().snapunit);
    return snapping;
}

void StoreFrameSnapTypes(CMapFrameData& frame)
{
    if (!frame.LayerSnap) return;
    frame.SnapTypes.clear();
    frame.SnapTolerances.clear();
    for (const auto& layer : frameFeatureLayers(frame)) {
        int32_t type = 0;
        double tolerance = 0;
        // A layer that gives no IFeatureLayer still stores 0 and 0; skipping it would shift the
        // values of the layers after it.
        if (auto features = layer.query<IFeatureLayer>()) frame.LayerSnap->layerSnap(features.get(), type, tolerance);
        frame.SnapTypes.push_back(type);
        frame.SnapTolerances.push_back(tolerance);
    }
}

void RestoreFrameSnapping(CMapFrameData& frame)
{
    if (!frame.LayerSnap) return;
    const double programTolerance = mapViewSettings().snaptolerance;
    size_t i = 0;
    for (const auto& layer : frameFeatureLayers(frame)) {
        // Counted before the layer is checked, so a skipped layer uses up its position here too.
        const size_t at = i++;
        auto features = layer.query<IFeatureLayer>();
        if (!features) continue;
        if (at >= frame.SnapTypes.size()) {
            frame.LayerSnap->addLayer(features.get());
            continue;
        }
        // NaN marks a tolerance that was not kept. With two types and the one tolerance 5, layer 0
        // gets 5, layer 1 the program's tolerance, and layer 2 is added without a type.
        const double kept = at < frame.SnapTolerances.size() ? frame.SnapTolerances[at] : std::nan("");
        frame.LayerSnap->setLayerSnap(features.get(), frame.SnapTypes[at],
                                      std::isfinite(kept) && kept >= 0 ? kept : programTolerance);
    }
}
