#pragma once
// An old label-placer record made into today's labels of a feature layer.
#include "engine/carto/ILabels.h"
#include "legacy/LegacyLabelPlacers.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

// The labels the record turns on: its field in its text symbol, within its
// own scale range when it stores one (each stored ratio greater than 0 is a
// scale's reciprocal: 4.0 is the denominator 0.25). None while the record's
// labels are off. Where labels go around a feature is left to the layer's
// kind: the old placement codes name no placement of this program.
kv::com::ComPtr<ILayerLabels> makeLegacyLabels(const LegacyLabelPlacer& p);

}  // namespace kv::legacy
