#pragma once
// An old feature layer's record made into today's feature layer: its data
// opened from the stored path, its renderer, selection symbol, hyperlinks,
// selected features and joins.
#include <QStringList>

#include "engine/carto/IMapLayer.h"
#include "legacy/LegacyLayers.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

// Data that no longer exists is no error: the layer keeps its path and says
// that its data is missing, as a document's layer does. What cannot be shown
// as stored goes into `leftOut`, naming the layer.
kv::com::ComPtr<IMapLayer> makeLegacyFeatureLayer(const LegacyLayerNode& node, QStringList& leftOut);

}  // namespace kv::legacy
