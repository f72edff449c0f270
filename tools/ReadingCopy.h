#pragma once
// The copy of a feature class that a tool's worker may read while the map
// reads the class itself.
#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

namespace kv::tools {

// None when the data has no such copy (an edit session's, for one).
kv::com::ComPtr<IFeatureClass> ReadingCopyOf(IFeatureClass* fc);

}  // namespace kv::tools
