#pragma once
// What an old feature layer's record holds after its common part: renderer,
// selection symbol and label placer by the layer's geometry, field-display
// settings, hyperlinks, the selected feature ids, joins and relates.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "legacy/LegacyLabelPlacers.h"
#include "legacy/LegacyLinks.h"
#include "legacy/LegacyRenderers.h"

namespace kv::legacy {

class LegacyStream;

struct LegacyFeatureLayer {
    LegacyShapeKind geometry = LegacyShapeKind::Point;
    int32_t rendererCode = 0;
    std::optional<LegacyRenderer> renderer;  // none: the code has no record
    LegacyAnySymbol selectionSymbol;
    std::optional<LegacyLabelPlacer> placer;
    int32_t firstValue = 0;
    QString firstDisplayText, secondDisplayText;
    int32_t displayFlag = 0;
    int32_t values[4] = {};
    std::vector<LegacyHyperlink> hyperlinks;
    std::vector<int32_t> selectedIds;
    std::vector<LegacyJoin> joins;
    std::vector<LegacyRelate> relates;
    // Plug-in feature layers: the kind (-1: no renderer, symbol or placer
    // follows) and the plug-in's class identifier (upper-case 8-4-4-4-12).
    int32_t userKind = 0;
    QString pluginId;
};

// The geometry a feature layer's type code stands for (1, 2, 31 points; 3, 32
// lines; 4, 33 polygons).
LegacyShapeKind legacyFeatureGeometry(int32_t typeCode);
// The record after the common part of a layer of that type code.
LegacyFeatureLayer readLegacyFeatureLayer(LegacyStream& in, int32_t typeCode);
// Hyperlinks, selected ids, joins and relates, each list after its count.
void readLegacyFeatureLists(LegacyStream& in, LegacyFeatureLayer& f);
// A plug-in feature layer's record after its common part. Its data came from
// a plug-in of the old program that never exists here, so the plug-in's own
// data after its class identifier is taken as present and skipped by its
// length, as the program that saved the layer with its plug-in wrote it.
LegacyFeatureLayer readLegacyUserFeatureLayer(LegacyStream& in);

}  // namespace kv::legacy
