#pragma once
// Opening a source that GDAL reads whole (a large GeoJSON, KML, CSV ...):
// the reading and the indexed copy the drawing reads are made on a worker
// while a progress window with Cancel shows; the window stays live.
#include <QString>
#include <memory>
#include <vector>

#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

class QWidget;

namespace kv::engine {
class OpenedAhead;
}

struct SourceOpenedOnWorker {
    kv::com::ComPtr<IFeatureClass> featureClass;
    bool cancelled = false;
    // Why nothing was opened (when not cancelled).
    QString error;
};

struct ClassesOpenedOnWorker {
    struct Class {
        QString name;
        kv::com::ComPtr<IFeatureClass> featureClass;
        // Why this class was not opened.
        QString error;
    };
    std::vector<Class> classes;
    bool cancelled = false;
    // Why nothing was opened (when not cancelled).
    QString error;
};

// Whether path is such a source (its driver reads it whole, and it is large).
bool OpensOnWorker(const QString& path);
// Opens the first class of path on a worker, the progress shown over
// parent. A cancelled open leaves nothing behind: no class, no copy. A
// cancel returns at once; the worker stops at its next read of the file.
SourceOpenedOnWorker OpenSourceOnWorker(const QString& path, QWidget* parent);
// The same for every class of a file of several, from one reading of it.
ClassesOpenedOnWorker OpenClassesOnWorker(const QString& path, QWidget* parent);
// Reads the first class of path on a worker as OpenSourceOnWorker does (the
// progress window titled `title`) and keeps it for an open on this thread:
// the opens of that class inside an OpenedAheadScope of the result take it
// instead of reading the file again. None when the user cancelled.
std::shared_ptr<kv::engine::OpenedAhead> ReadSourceAheadOnWorker(const QString& path, const QString& title, QWidget* parent);

// With KESTRAVA_LOG_MEMORY set, the program's log tells its memory (resident
// and peak, the resident part split into the process's own and the files
// mapped in, from /proc/self/status) after each step named so.
void LogProcessMemory(const QString& step);
