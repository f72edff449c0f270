#pragma once
// Clip: the parts of an input layer's features inside the polygons of a clip
// layer, with their attributes unchanged. The clip polygons are united first.
// Lines are cut by the program's own segment clipping (LineClip); points and
// polygons by GEOS against the prepared clip polygon. The clip layer is taken
// into the input's coordinate system, which the output declares.
#include <QString>

#include "tools/GeoprocessingRun.h"

namespace kv::tools {

struct ClipRequest {
    GeoSource input;
    GeoSource clip;  // polygons
    QString outputPath;
};

// A clip layer without features (or without selected ones) is refused in
// words and nothing is written.
GeoOutcome ClipFeatures(const ClipRequest& request, const GeoControl& control);

}  // namespace kv::tools
