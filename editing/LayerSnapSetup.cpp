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
    for (const auto& layer : FeatureLayersOfMap(frame.Map.get()))
        if (auto features = layer.query<IFeatureLayer>()) snapping->setLayerSnap(features.get(), 0, settings.snaptolerance);
    frame.LayerSnap = snapping;
}

}  // namespace kv::editing
