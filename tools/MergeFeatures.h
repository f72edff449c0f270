#pragma once
// Merge: the features of two layers of one geometry kind appended into one
// new layer with the first layer's fields; the second layer's values go into
// the fields of the same name and kind of value.
#include <QString>

#include "tools/GeoprocessingRun.h"

namespace kv::tools {

struct MergeRequest {
    GeoSource input;  // its fields and coordinate system make the output's
    GeoSource other;
    QString outputPath;
};

GeoOutcome MergeFeatures(const MergeRequest& request, const GeoControl& control);

}  // namespace kv::tools
