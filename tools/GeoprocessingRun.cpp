#include "tools/GeoprocessingRun.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <cmath>
#include <thread>

#include "common/values/ValueStore.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/ISpatialReference.h"
#include "tools/ShapeReader.h"
#include "tools/ShapeRepair.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;
using kv::engine::geos::context;
using kv::engine::geos::GeomPtr;

namespace kv::tools {

namespace {

void collectGeoDimension(GEOSContextHandle_t h, const GEOSGeometry* g, int dimension, std::vector<const GEOSGeometry*>& out)
{
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_GEOMETRYCOLLECTION || type == GEOS_MULTIPOINT || type == GEOS_MULTILINESTRING ||
        type == GEOS_MULTIPOLYGON) {
        const int n = GEOSGetNumGeometries_r(h, g);
        for (int i = 0; i < n; ++i) collectGeoDimension(h, GEOSGetGeometryN_r(h, g, i), dimension, out);
        return;
    }
    if (GEOSisEmpty_r(h, g) != 0) return;
    const int dim = type == GEOS_POINT ? 0 : (type == GEOS_POLYGON ? 2 : 1);
    if (dim == dimension) out.push_back(g);
}

}  // namespace


std::string UniqueFieldName(const std::string& wanted, std::vector<std::string>& taken)
{
    constexpr size_t kLongest = 10;
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                   return fold(x) == fold(y);
               });
    };
    auto free = [&](const std::string& name) {
        return std::none_of(taken.begin(), taken.end(), [&](const std::string& t) { return same(t, name); });
    };
    // Cut at a character boundary of the UTF-8 text.
    auto cut = [&wanted](size_t n) {
        if (n >= wanted.size()) return wanted;
        while (n > 0 && (static_cast<unsigned char>(wanted[n]) & 0xC0) == 0x80) --n;
        return wanted.substr(0, n);
    };
    std::string name = cut(kLongest);
    for (int n = 1; !free(name); ++n) {
        const std::string number = "_" + std::to_string(n);
        name = cut(kLongest - number.size()) + number;
    }
    taken.push_back(name);
    return name;
}

namespace {
std::atomic<unsigned> g_workerCount{0};  // 0: the usable cores
}  // namespace

GeoWorkerCountScope::GeoWorkerCountScope(unsigned workers) : before_(g_workerCount.exchange(std::clamp(workers, 1u, 16u))) {}

GeoWorkerCountScope::~GeoWorkerCountScope() { g_workerCount = before_; }

unsigned GeoWorkerCount()
{
    if (const unsigned set = g_workerCount.load()) return set;
    // The cores this process may run on (its affinity), not all of the machine's.
    const unsigned n = static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
    return std::clamp(n, 1u, 16u);
}

int DimensionOfKind(int32_t kind)
{
    return kind == kGeometryPoint ? 0 : kind == kGeometryLine ? 1 : 2;
}

void GeoProgress::step(int from, int to, int64_t done, int64_t total)
{
    at(total > 0 ? from + static_cast<int>((to - from) * std::min(done, total) / total) : from);
}

void GeoProgress::at(int percent)
{
    if (percent <= shown_) return;
    shown_ = percent;
    if (control_.progress) control_.progress(percent);
}

double GeoTopologyTolerance()
{
    const double t = kv::values::ValueStore::instance().real(kv::values::kTopologyFuzzyTolerance, 0.0);
    return std::isfinite(t) && t > 0 ? t : 0.0;
}

GEOSGeometry* GeoUnaryUnion(GEOSContextHandle_t h, const GEOSGeometry* g, double grid)
{
    return grid > 0 ? GEOSUnaryUnionPrec_r(h, g, grid) : GEOSUnaryUnion_r(h, g);
}

GEOSGeometry* GeoIntersection(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b, double grid)
{
    return grid > 0 ? GEOSIntersectionPrec_r(h, a, b, grid) : GEOSIntersection_r(h, a, b);
}

GEOSGeometry* GeoDifference(GEOSContextHandle_t h, const GEOSGeometry* a, const GEOSGeometry* b, double grid)
{
    return grid > 0 ? GEOSDifferencePrec_r(h, a, b, grid) : GEOSDifference_r(h, a, b);
}

bool ReadGeoFeatures(const GeoSource& source, ISpatialReference* into, double grid, bool withValues,
                     GeoFeatures& out, const GeoControl& control, int progressFrom, int progressTo)
{
    out.shapes.clear();
    out.values.clear();
    out.repaired = 0;
    out.unrepairable.clear();
    IFeatureClass* fc = source.featureClass;
    GeoProgress progress(control);
    const int64_t total = fc->featureCount(source.filter);
    out.shapes.reserve(static_cast<size_t>(std::max<int64_t>(total, 0)));
    ComPtr<ISpatialReference> own;
    if (auto ds = kv::com::query<IVovDataset>(fc)) own = ds->spatialReference();
    const bool project = into && own && !own->isSame(into);
    const int32_t fieldCount = withValues ? fc->fields()->count() : 0;
    const int dimension = DimensionOfKind(fc->geometryKind());
    GEOSContextHandle_t h = context();
    // The shapes come streamed into one reused buffer and go to GEOS directly:
    // no feature object, no well-known binary per feature.
    GeometryBuffer shape;
    GeometryBuffer moved;
    ShapeReader reader(fc, source.filter);
    int64_t done = 0;
    while (IFeature* feature = reader.next(shape)) {
        if (control.cancelled()) return false;
        GeomPtr g;
        if (!shape.isEmpty()) {
            if (!project) g = kv::engine::geos::toGeos(shape);
            else if (kv::engine::ops::project(shape, own.get(), into, moved))
                g = kv::engine::geos::toGeos(moved);
        }
        switch (RepairGeosShape(g, dimension)) {
        case ShapeRepair::Valid: break;
        case ShapeRepair::Repaired: ++out.repaired; break;
        case ShapeRepair::Impossible:
            out.unrepairable.push_back(feature->oid());
            g.reset();
            break;
        }
        // On the grid, vertices closer than the tolerance fall together; a shape
        // smaller than the grid vanishes. GEOS gives the snapped shape a factory
        // of its own, which every geometry made from it shares (its count not
        // atomic): rebuilt in the default factory, the shape may go to the
        // workers like any other. (The overlays snap to the grid themselves.)
        if (g && grid > 0) {
            GeomPtr snapped(GEOSGeom_setPrecision_r(h, g.get(), grid, 0));
            g = snapped ? kv::engine::geos::defaultFactoryCopy(snapped.get()) : nullptr;
        }
        if (g && GEOSisEmpty_r(h, g.get()) != 0) g.reset();
        out.shapes.push_back(std::move(g));
        if (withValues) {
            std::vector<kv::engine::FieldValue> row(static_cast<size_t>(fieldCount));
            for (int32_t i = 0; i < fieldCount; ++i) row[static_cast<size_t>(i)] = feature->value(i);
            out.values.push_back(std::move(row));
        }
        // Every feature: a layer of few, large shapes shows its progress early
        // (the bar is told only when its percentage grows).
        progress.step(progressFrom, progressTo, ++done, total);
    }
    progress.step(progressFrom, progressTo, done, std::max<int64_t>(done, 1));
    return true;
}

bool AcceptRepairs(const GeoSource& source, const GeoFeatures& features, GeoOutcome& outcome)
{
    if (features.unrepairable.empty()) return true;
    QString layer;
    if (auto ds = kv::com::query<ILayerDataSource>(source.featureClass))
        layer = QFileInfo(QString::fromStdString(ds->path())).fileName();
    outcome.result = GeoOutcome::Failed;
    outcome.message = UnrepairableShapesText(layer.isEmpty() ? QStringLiteral("the layer") : layer, features.unrepairable);
    return false;
}

GeoOutcome WithRepairs(GeoOutcome outcome, int64_t repaired)
{
    outcome.repaired = repaired;
    if (outcome.result == GeoOutcome::Written) outcome.message = RepairedShapesText(repaired);
    return outcome;
}

bool RunGeoParallel(size_t count, const std::function<void(size_t, unsigned)>& body, const GeoControl& control,
                    GeoProgress& progress, int from, int to, const std::function<void(size_t)>& consume)
{
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::atomic<char>> ready(consume ? count : 0);
    std::mutex mutex;
    std::condition_variable finished;
    // The workers stop on the caller's cancel; stop also carries it to GEOS.
    auto work = [&](unsigned worker) {
        GeoCancelScope scope(&stop);
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) return;
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) return;
            body(i, worker);
            if (consume) ready[i].store(1, std::memory_order_release);
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                const std::lock_guard<std::mutex> lock(mutex);
                finished.notify_all();
            }
        }
    };
    const unsigned workers = static_cast<unsigned>(std::min<size_t>(GeoWorkerCount(), std::max<size_t>(count, 1)));
    // Threads of this call's own, for the parts of one run (a job's, or a
    // test's): they read the stop and are joined below on every way out, so
    // none outlives the call, nor the job that made it.
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned t = 0; t < workers; ++t) threads.emplace_back(work, t);
    // The caller hands finished items on in order while the workers go on, and
    // wakes when the work is done or every few milliseconds to show progress
    // and watch Cancel.
    size_t handed = 0;
    std::exception_ptr failure;
    const auto wait = std::chrono::milliseconds(consume ? 1 : 10);
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (control.cancelled()) {
                stop = true;
                break;
            }
            lock.unlock();
            if (consume) {
                try {
                    while (handed < count && ready[handed].load(std::memory_order_acquire)) consume(handed++);
                } catch (...) {
                    failure = std::current_exception();
                    stop = true;
                }
            }
            progress.step(from, to, static_cast<int64_t>(done.load()), static_cast<int64_t>(count));
            lock.lock();
            if (failure || (done.load() >= count && (!consume || handed >= count))) break;
            finished.wait_for(lock, wait, [&] { return done.load() >= count; });
        }
    }
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    if (stop.load() || control.cancelled()) return false;
    progress.step(from, to, 1, 1);
    return true;
}

bool KeepDimension(const GEOSGeometry* g, int dimension, GeometryBuffer& out)
{
    out.clear();
    if (!g) return false;
    GEOSContextHandle_t h = context();
    std::vector<const GEOSGeometry*> parts;
    collectGeoDimension(h, g, dimension, parts);
    if (parts.empty()) return false;
    if (parts.size() == 1) return kv::engine::geos::fromGeos(parts.front(), out);
    // Several parts: one multi geometry of them (clones, the collection owns its members).
    std::vector<GEOSGeometry*> clones;
    clones.reserve(parts.size());
    for (const GEOSGeometry* p : parts) clones.push_back(GEOSGeom_clone_r(h, p));
    const int type = dimension == 0 ? GEOS_MULTIPOINT : dimension == 1 ? GEOS_MULTILINESTRING : GEOS_MULTIPOLYGON;
    GeomPtr multi(GEOSGeom_createCollection_r(h, type, clones.data(), static_cast<unsigned>(clones.size())));
    return multi && kv::engine::geos::fromGeos(multi.get(), out);
}

}  // namespace kv::tools
