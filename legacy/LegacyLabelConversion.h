#pragma once
// An old label-placer record made into today's labels of a feature layer.
#include <QStringList>

#include "engine/carto/ILabels.h"
#include "legacy/LegacyLabelPlacers.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

// The labels the record turns on: its field in its text symbol, within its
// own scale range when it stores one (each stored ratio greater than 0 is a
// scale's reciprocal: 4.0 is the denominator 0.25). None while the record's
// labels are off. A point label stands at the old placer's best-ranked
// position around the point (ranks 1 first; the eight positions from top
// right counter-clockwise); a line label runs along the line unless the
// first line code kept it level, above, on or below it by the second line
// code. The old settings without a counterpart here (placement mode,
// negation, number, option, short flag; the points' mode, option, other
// ranks, values and text; the lines' value) are named in *notes, one line.
kv::com::ComPtr<ILayerLabels> makeLegacyLabels(const LegacyLabelPlacer& p, QStringList* notes = nullptr);

}  // namespace kv::legacy
