#pragma once
// The step both contents panes share to make a relate: a default name from
// "Relate %d" with the next number, the relate built with the user, and the
// relate added to the item's relates.
#include "engine/sources/IRelates.h"

namespace kv::panes {
// True when a relate was added; false when the user gave up.
bool CreateRelate(IUnknown* item, ILayerRelates* relates);
}  // namespace kv::panes
