#pragma once
// Opening a source that GDAL reads whole (a large GeoJSON, KML, CSV ...):
// the reading and the indexed copy the drawing reads are made on a worker
// while a progress window with Cancel shows; the window stays live.
#include <QString>

#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

class QWidget;

struct SourceOpenedOnWorker {
    kv::com::ComPtr<IFeatureClass> featureClass;
    bool cancelled = false;
    // Why nothing was opened (when not cancelled).
    QString error;
};

// Whether path is such a source (its driver reads it whole, and it is large).
bool OpensOnWorker(const QString& path);
// Opens the first class of path on a worker, the progress shown over
// parent. A cancelled open leaves nothing behind: no class, no copy.
SourceOpenedOnWorker OpenSourceOnWorker(const QString& path, QWidget* parent);

// With KESTRAVA_LOG_MEMORY set, the program's log tells its memory (resident
// and peak, from /proc/self/status) after each step named so.
void LogProcessMemory(const QString& step);
