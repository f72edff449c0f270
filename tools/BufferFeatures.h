#pragma once
// The Buffer tool's run: a polygon around every feature of a class (or of a
// filter's features) at a fixed or per-feature distance, written into a new
// KVG file or shapefile. Runs on the calling thread, which reads and writes,
// with the buffers made on several cores; a cancel stops it within a feature
// (a long GEOS operation gives up) and leaves no output behind.
#include <QString>
#include <atomic>
#include <functional>

#include "engine/data/IFeature.h"
#include "engine/data/IFeatureFilter.h"

namespace kv::tools {

enum class BufferType { Normal = 0, Outer = 1, Inner = 2 };

struct BufferRequest {
    IFeatureClass* input = nullptr;
    IFeatureFilter* filter = nullptr;  // none: every feature
    QString outputPath;                // ".kvg" or ".shp"
    BufferType type = BufferType::Normal;
    // Fixed distance, or (fieldIndex >= 0) the value of that field of each feature.
    double distance = 0;
    int fieldIndex = -1;
    int unitCode = 0;   // of the distance, map-unit numbering
    // Segments per quarter circle; 0: the process's Quadrant setting (5 when unset).
    int quadrant = 0;
    // All buffers dissolved into one feature: they are made into a temporary
    // file first, which is removed afterwards.
    bool dissolve = false;
    // Threads that make buffers, the calling one included (< 1: every usable core).
    int threads = 0;
    // Called after every feature written (none: not called): lets a dialog on
    // the same thread answer its Cancel button.
    std::function<void()> tick;
};

struct BufferOutcome {
    enum Result { Written, Cancelled, Failed } result = Failed;
    int featuresWritten = 0;
    int64_t repaired = 0;  // invalid input shapes repaired before they were buffered
    QString message;  // why it failed, in words naming the file; when written, what was repaired
};

// progress receives 0..100, never moving back; cancel (may be null) is read
// before every feature (and, when dissolving, between the steps of the
// dissolve). A failed or cancelled run removes what it had made.
BufferOutcome BufferFeatures(const BufferRequest& request, const std::function<void(int)>& progress,
                             const std::atomic<bool>* cancel);

// True when the class's coordinates are degrees (a geographic system).
bool IsGeographicClass(IFeatureClass* fc);

// Why a distance (in the layer's map units) is refused: what it comes to in
// the layer's system, and the longest a shape on earth can take.
QString BufferDistanceTooLongText(double mapUnits, bool geographicLayer);

// A field value as a distance: numbers by value, text only when it is a whole
// decimal number, anything else 0.
double DistanceOfValue(const kv::engine::FieldValue& value);

}  // namespace kv::tools
