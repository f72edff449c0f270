#pragma once
// Whether any layer of a group draws see-through. A metafile can hold a map
// as vectors only when nothing in it needs blending with what lies beneath.
#include "engine/carto/IMapLayer.h"

namespace kv::engine {

// True when a layer of group, or of a group inside it, has a transparency
// other than 0. With visibleOnly, hidden layers (and everything inside a
// hidden group) are left out. Layers that keep no transparency count as
// opaque.
bool HasTransparentLayer(ILayerGroup* group, bool visibleOnly);

}  // namespace kv::engine
