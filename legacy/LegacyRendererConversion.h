#pragma once
// Old renderer records made into today's renderers with the same look.
#include <QStringList>

#include "engine/carto/IFeatureRenderer.h"
#include "legacy/LegacyRenderers.h"
#include "platform/com/ComPtr.h"

namespace kv::legacy {

// What cannot be drawn as stored is said in `notes` (one line each, without
// the layer's name); the renderer then draws with the record's default symbol.
// Bar charts and pies sized by their sums read every feature of `data` once
// for the largest value (none: -1, as for data without features).
kv::com::ComPtr<IFeatureRenderer> makeLegacyRenderer(const LegacyRenderer& r, IFeatureClass* data, QStringList& notes);

// The largest chart value of the data: per feature and field (bars) or the
// sum of the fields per feature (pies), each divided by the normalisation
// field when the data has it (a divisor of 0 gives 0); -1 without features.
double legacyChartMaximum(IFeatureClass* data, const QStringList& fields, const QString& normalisation, bool sums);

}  // namespace kv::legacy
