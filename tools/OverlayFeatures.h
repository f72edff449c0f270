#pragma once
// Intersect and union of two layers. Intersect keeps where an input feature
// and an overlay feature meet, in the lower geometry kind of the two, with the
// values of both. Union (two polygon layers) adds to that the parts of each
// feature that no feature of the other layer covers, with the other layer's
// fields left empty. The overlay layer is taken into the input's coordinate
// system; the output declares the input's.
#include <QString>

#include "tools/GeoprocessingRun.h"

namespace kv::tools {

enum class OverlayKind { Intersect, Union };

struct OverlayRequest {
    OverlayKind kind = OverlayKind::Intersect;
    GeoSource input;
    GeoSource overlay;
    QString outputPath;
};

// Output fields: the input's, then the overlay's (a clashing name made unique).
GeoOutcome OverlayFeatures(const OverlayRequest& request, const GeoControl& control);

}  // namespace kv::tools
