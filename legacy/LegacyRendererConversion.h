#pragma once
// Old renderer records made into today's renderers with the same look.
#include <QStringList>

#include "engine/carto/IFeatureRenderer.h"
#include "legacy/LegacyRenderers.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

// What cannot be drawn as stored is said in `notes` (one line each, without
// the layer's name); the renderer then draws with the record's default symbol.
kv::com::ComPtr<IFeatureRenderer> makeLegacyRenderer(const LegacyRenderer& r, QStringList& notes);

}  // namespace kv::legacy
