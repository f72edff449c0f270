#pragma once
// Export Features' work: the features of one feature layer (all, the
// selected ones, or those in the view extent) copied into a new KVG file,
// shapefile, comma-separated file (shapes as well-known text) or feature class of a GeoPackage database, in the layer's coordinate system or projected into the map's,
// with the layer's attribute fields.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/geometry/ISpatialReference.h"

namespace kv::tools {

// The endings Export Features writes, in the order offered.
QStringList ExportFeatureEndings();

// The type code the output gets: a KVG code for a path of that format, a
// shapefile code for a shapefile, a database or a CSV file, 0 for any other path. Multipoint layers
// give points in KVG files (which have no multipoints) and multipoints (8) in
// shapefiles; a source with Z keeps Z; M values have no form in KVG files.
int32_t ExportFeatureTypeCode(IFeatureLayer* layer, const QString& path);

struct FeatureExportRequest {
    IFeatureLayer* layer = nullptr;
    // The class to read (a reading copy for a worker), none: the layer's.
    IFeatureClass* reader = nullptr;
    // Which features (none: all); count: how many it passes (progress).
    IFeatureFilter* filter = nullptr;
    int64_t count = 0;
    // The output's system; with project, every shape is projected into it.
    ISpatialReference* sr = nullptr;
    bool project = false;
    QString path;
    // Called between features when there is no worker (the dialog served).
    std::function<void()> tick;
};

struct FeatureExportOutcome {
    enum Result { Written, Cancelled, Failed, NotAFeatureFile } result = Failed;
    int64_t features = 0;
    int64_t shortened = 0;  // texts cut to the output's text width
    QString className;      // the new class of a database output
    QString message;        // why it failed, in words naming the file
};

// Writes the features in cursor order. A layer without attribute fields
// gives the one field "Id" (whole number, width 9) holding 0. progress gets
// 0..100; a cancel (read between features) or a failure removes what the run
// had made.
FeatureExportOutcome ExportLayerFeatures(const FeatureExportRequest& request, const std::function<void(int)>& progress,
                                         const std::atomic<bool>* cancel);

}  // namespace kv::tools
