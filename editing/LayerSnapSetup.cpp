#include "editing/LayerSnapSetup.h"

#include <QtGlobal>

#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "editing/CEditSession.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::editing {

void EnsureLayerSnap(CMapFrameData& frame)
{
    if (frame.LayerSnap) return;
    kv::com::ComPtr<ISnapEnvironment> snapping;
    try {
        snapping = kv::com::createInstance<ISnapEnvironment>(kv::engine::clsid::SnapEnvironment);
    } catch (const std::exception& e) {
        // Editing goes on without snapping; the log says why.
        qWarning("Editing: no snapping environment: %s", kv::com::errorText(e).c_str());
        return;
    }
    const MapViewSettings& settings = mapViewSettings();
    snapping->setToleranceUnit(settings.snapunit);
    // The types the document kept for the frame come back, layer by layer.
    size_t i = 0;
    for (const auto& layer : FeatureLayersOfMap(frame.Map.get())) {
        const int32_t type = i < frame.SnapTypes.size() ? frame.SnapTypes[i] : 0;
        ++i;
        if (auto features = layer.query<IFeatureLayer>()) snapping->setLayerSnap(features.get(), type, settings.snaptolerance);
    }
    frame.LayerSnap = snapping;
}

}  // namespace kv::editing
