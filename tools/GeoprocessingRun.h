#pragma once
// What the geoprocessing operations (dissolve, merge, intersect, union, clip)
// share: their inputs, their outcome, the progress and cancel of a run, and
// the reading of features into GEOS geometries. An operation runs on any one
// thread and spreads its geometry work over worker threads of its own.
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFeatureFilter.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/GeosInterrupt.h"

namespace kv::tools {

// A layer's features as an operation reads them.
struct GeoSource {
    IFeatureClass* featureClass = nullptr;
    IFeatureFilter* filter = nullptr;  // none: every feature
};

struct GeoOutcome {
    enum Result { Written, Cancelled, Failed } result = Failed;
    int featuresWritten = 0;
    int64_t repaired = 0;  // invalid input shapes repaired as they were read
    QString message;  // why it failed, in words naming the file or layer; when written, what was repaired
};

// progress receives 0..100 and never moves back; cancel is read between
// features and, through GEOS's interruption, inside long GEOS calls.
struct GeoControl {
    std::function<void(int)> progress;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Features read whole: attribute values by field position and the shape.
struct GeoFeatures {
    std::vector<kv::engine::geos::GeomPtr> shapes;  // null for a feature without a usable shape
    std::vector<std::vector<kv::engine::FieldValue>> values;
    int64_t repaired = 0;                // invalid shapes repaired as they were read
    std::vector<int32_t> unrepairable;   // ids of features whose shapes could not be repaired
    size_t size() const { return shapes.size(); }
};

struct GeoPreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const
    {
        if (p) GEOSPreparedGeom_destroy_r(kv::engine::geos::context(), p);
    }
};
// A prepared geometry; not to be shared between threads (it builds its index lazily).
using GeoPreparedPtr = std::unique_ptr<const GEOSPreparedGeometry, GeoPreparedDeleter>;

// The topology tolerance the operations work to, in map units: the process's
// TopologyFuzzyTolerance setting, which the Geoprocessing Tool sets for its run.
// Shapes are snapped to a grid of that size as they are read, so that vertices
// closer than it fall together, and the overlays compute on the same grid.
// 0 (also when unset, negative or not a number): full precision.
double GeoTopologyTolerance();

// GEOS overlays on a grid of the given size (0: full precision); null on failure.
GEOSGeometry* GeoUnaryUnion(GEOSContextHandle_t h, const GEOSGeometry* g, double grid);
GEOSGeometry* GeoIntersection(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b, double grid);
GEOSGeometry* GeoDifference(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b, double grid);

// Reads the features of a source (in the source's order) into GEOS geometries,
// in the coordinate system `into` (none: as stored), snapped to a grid of size
// `grid` (0: as stored); an invalid shape is repaired before it is snapped
// (see ShapeRepair.h). False when cancelled.
bool ReadGeoFeatures(const GeoSource& source, ISpatialReference* into, double grid, bool withValues,
                     GeoFeatures& out, const GeoControl& control, int progressFrom, int progressTo);

// False (and the outcome's message naming them) when some shapes of the source
// could not be repaired: the run is refused rather than leave them out.
bool AcceptRepairs(const GeoSource& source, const GeoFeatures& features, GeoOutcome& outcome);
// The outcome with the count of repaired shapes, told in its message when written.
GeoOutcome WithRepairs(GeoOutcome outcome, int64_t repaired);

// While it lives, a set cancel flag interrupts the GEOS calls of this thread.
using GeoCancelScope = kv::engine::geos::InterruptScope;

// Reports progress from a share of work done, never moving back.
class GeoProgress {
public:
    explicit GeoProgress(const GeoControl& control) : control_(control) {}
    void step(int from, int to, int64_t done, int64_t total);
    void at(int percent);

private:
    const GeoControl& control_;
    int shown_ = -1;
};

// Runs body(i, worker) for i in [0, count) on worker threads (worker: the
// thread's number below GeoWorkerCount(), for state of its own), the calling thread
// waiting and reporting progress (from..to) and watching the cancel flag; a
// cancel stops the workers between items and interrupts their GEOS calls.
// Each worker uses its own GEOS context. False when cancelled.
// With consume, the calling thread also hands every item, in order, to
// consume(i) as soon as it is done (writing while the workers compute); an
// exception of consume stops the workers and goes on to the caller.
bool RunGeoParallel(size_t count, const std::function<void(size_t, unsigned)>& body, const GeoControl& control,
                    GeoProgress& progress, int from, int to, const std::function<void(size_t)>& consume = {});

// The parts of g of one dimension (0 points, 1 lines, 2 polygons) as one
// geometry in a buffer; false when g has none.
bool KeepDimension(const GEOSGeometry* g, int dimension, kv::engine::GeometryBuffer& out);

// The GEOS dimension of a feature class's kind.
int DimensionOfKind(int32_t kind);

// wanted, or (when a name in taken already equals it without regard to ASCII
// case) its start followed by a number, at most ten characters; the result is
// added to taken.
std::string UniqueFieldName(const std::string& wanted, std::vector<std::string>& taken);

// The number of worker threads the operations use: the process's usable
// cores, unless a GeoWorkerCountScope says otherwise.
unsigned GeoWorkerCount();

// While it lives, the operations use `workers` threads however many cores the
// process may use (a test's several workers on a machine of two cores).
class GeoWorkerCountScope {
public:
    explicit GeoWorkerCountScope(unsigned workers);
    ~GeoWorkerCountScope();
    GeoWorkerCountScope(const GeoWorkerCountScope&) = delete;
    GeoWorkerCountScope& operator=(const GeoWorkerCountScope&) = delete;

private:
    unsigned before_;
};

}  // namespace kv::tools
