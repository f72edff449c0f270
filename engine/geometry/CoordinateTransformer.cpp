// Converts points between two systems; a datum transformation whose systems
// match the two sides' geographic systems replaces PROJ's own choice.
#include <ogr_spatialref.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/geometry/GdalErrorScope.h"
#include "engine/geometry/ProjPipeline.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

// Hands the object back through GDAL's own DestroyCT, so that it is freed by the library that made
// it.
struct CtDeleter {
    void operator()(OGRCoordinateTransformation* ct) const { OGRCoordinateTransformation::DestroyCT(ct); }
};
using CtPtr = std::unique_ptr<OGRCoordinateTransformation, CtDeleter>;

// Gives null when GDAL cannot build the transformation; prepare tests for that before it reports
// success.
CtPtr makeCt(const OGRSpatialReference* a, const OGRSpatialReference* b)
{
    const GdalErrorScope quiet;
    return CtPtr(OGRCreateCoordinateTransformation(a, b));
}

// A geographic system answers for itself, a projected one through the system it is based on. Other
// kinds give null, and prepare then skips the datum search.
ComPtr<IGeographicCoordinateSystem> geographicOf(ISpatialReference* sr)
{
    if (auto g = kv::com::query<IGeographicCoordinateSystem>(sr)) return g;
    if (auto p = kv::com::query<IProjectedCoordinateSystem>(sr)) return p->geographicCoordinateSystem();
    return nullptr;
}

// Splits the x, y pairs into the separate arrays that Transform takes and joins them again. When
// it returns false, xy may be partly overwritten, because a non-finite value can turn up after
// earlier points were written back; run therefore passes its working copy.
bool runCt(OGRCoordinateTransformation* ct, int32_t n, double* xy)
{
    // Kept per thread, so that repeated calls reuse the memory and threads do not share it. The
    // buffer in run is a separate vector and does not overlap these.
    thread_local std::vector<double> xs, ys;
    xs.resize(size_t(n));
    ys.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        xs[size_t(i)] = xy[2 * size_t(i)];
        ys[size_t(i)] = xy[2 * size_t(i) + 1];
    }
    bool ok;
    {
        const GdalErrorScope quiet;
        ok = ct->Transform(size_t(n), xs.data(), ys.data(), nullptr, nullptr);
    }
    if (!ok) return false;
    for (int32_t i = 0; i < n; ++i) {
        // One point without a finite result fails the whole call, even if Transform reported
        // success.
        if (!std::isfinite(xs[size_t(i)]) || !std::isfinite(ys[size_t(i)])) return false;
        xy[2 * size_t(i)] = xs[size_t(i)];
        xy[2 * size_t(i) + 1] = ys[size_t(i)];
    }
    return true;
}

// The program-wide datum transformations (those of the open document): every
// transformer falls back on them when it has no matching one of its own.
struct SharedTransformations {
    // Guards list. The counter is atomic, so prepare can read it without taking the lock.
    std::mutex lock;
    std::vector<ComPtr<IGeographicTransform>> list;
    // Bumped on each change, so that prepared transformers look again.
    std::atomic<uint64_t> generation{0};
};

SharedTransformations& shared()
{
    static SharedTransformations s;
    return s;
}

// Moves points between source_ and target_ with steps that are prepared on first use and kept
// until something changes. The setters only mark the preparation as stale, and the next transform
// rebuilds it. With programWide_ set, adding and clearing act on the shared list instead of the
// object's own. No lock guards the members, so one object must not be used by two threads at once.
class CoordinateTransformerObject final : public kv::com::ComObject<ICoordinateTransformer> {
public:
    explicit CoordinateTransformerObject(bool programWide = false) : programWide_(programWide) {}

    int32_t transform(int32_t n, double* xy) override { return run(true, n, xy); }
    int32_t inverseTransform(int32_t n, double* xy) override { return run(false, n, xy); }
    ComPtr<ISpatialReference> source() override { return source_; }
    void setSource(ISpatialReference* sr) override
    {
        source_ = sr;
        invalidate();
    }
    ComPtr<ISpatialReference> target() override { return target_; }
    void setTarget(ISpatialReference* sr) override
    {
        target_ = sr;
        invalidate();
    }
    void addTransformation(IGeographicTransform* t) override
    {
        if (programWide_) {
            if (!t) return;
            std::lock_guard<std::mutex> hold(shared().lock);
            shared().list.emplace_back(t);
            // Raised under the same lock as the change to the list. This also outdates the
            // preparation of this object, so the program-wide branch needs no invalidate.
            ++shared().generation;
            return;
        }
        if (t) transformations_.emplace_back(t);
        invalidate();
    }
    void clearTransformations() override
    {
        if (programWide_) {
            std::lock_guard<std::mutex> hold(shared().lock);
            shared().list.clear();
            ++shared().generation;
            return;
        }
        transformations_.clear();
        invalidate();
    }

private:
    void invalidate() { prepared_ = false; }

    // Works out, once per change, how to get from source to target.
    bool prepare()
    {
        // Read before the shared list is copied below. If another thread changes the list in
        // between, generation_ keeps the older number and the next call prepares again. Read
        // afterwards, the number could belong to a newer list than the one copied, and the change
        // would be missed.
        const uint64_t generation = shared().generation.load();
        if (prepared_ && generation == generation_) return ready_;
        // Set before the work, so that a failure is remembered too: later calls return false at
        // once until a setter is called or the shared list changes.
        prepared_ = true;
        generation_ = generation;
        ready_ = false;
        direct_.reset();
        inverse_.reset();
        invTo_.reset();
        invFrom_.reset();
        toGcs_.reset();
        fromGcs_.reset();
        datumStep_.reset();
        datum_ = nullptr;
        identity_ = false;
        // Copies: the systems are shared with other threads (a copy of each
        // goes into the transformations made from them as well).
        const std::unique_ptr<OGRSpatialReference> s = ogrSpatialReferenceCopy(source_.get());
        const std::unique_ptr<OGRSpatialReference> t = ogrSpatialReferenceCopy(target_.get());
        if (!s || !t) return false;
        // Systems that differ only in how data axes map to system axes count as the same, and
        // their points pass through unchanged.
        const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
        if (s->IsSame(t.get(), options)) {
            identity_ = ready_ = true;
            return true;
        }
        auto sg = geographicOf(source_.get());
        auto tg = geographicOf(target_.get());
        // A datum step is looked for only when both geographic systems are known and differ. Two
        // projections based on the same one take the direct way.
        if (sg && tg && !sg->isSame(tg.get())) {
            // The object's own transformations stand first and the search stops at the first
            // match, so they win over the shared ones. Copying the list lets the comparisons run
            // without holding the lock.
            std::vector<ComPtr<IGeographicTransform>> candidates = transformations_;
            {
                std::lock_guard<std::mutex> hold(shared().lock);
                candidates.insert(candidates.end(), shared().list.begin(), shared().list.end());
            }
            for (auto& tr : candidates) {
                auto a = tr->sourceGCS(), b = tr->targetGCS();
                if (!a || !b) continue;
                if (a->isSame(sg.get()) && b->isSame(tg.get())) {
                    datum_ = tr;
                    datumForward_ = true;
                    break;
                }
                // A transformation also serves the opposite way. One defined from A to B, with the
                // source on B and the target on A, is run backwards by transform and forwards by
                // inverseTransform.
                if (a->isSame(tg.get()) && b->isSame(sg.get())) {
                    datum_ = tr;
                    datumForward_ = false;
                    break;
                }
            }
        }
        if (datum_) {
            // The way has three parts: source to its geographic system, the datum step, then the
            // target's geographic system to the target. The temporary copies live until makeCt has
            // returned.
            toGcs_ = makeCt(s.get(), ogrSpatialReferenceCopy(sg.get()).get());
            fromGcs_ = makeCt(ogrSpatialReferenceCopy(tg.get()).get(), t.get());
            // The datum step is made once here, not for every feature drawn.
            datumStep_ = std::make_unique<ProjPipeline>(datum_->pipeline());
            // All three parts must work. If one does not, the transformer reports failure instead
            // of quietly taking PROJ's own choice.
            ready_ = toGcs_ && fromGcs_ && datumStep_->valid();
        } else {
            direct_ = makeCt(s.get(), t.get());
            ready_ = direct_ != nullptr;
        }
        return ready_;
    }

    // Returns 0 for success and 1 for failure. The systems are prepared before the test for n ==
    // 0, so a call without points still tells whether a conversion between them could be set up.
    int32_t run(bool forward, int32_t n, double* xy)
    {
        if (n < 0 || (n > 0 && !xy)) return 1;
        if (!prepare()) return 1;
        if (n == 0 || identity_) return 0;
        // Work on a copy: a failure leaves the caller's values as they were.
        thread_local std::vector<double> work;
        work.assign(xy, xy + 2 * size_t(n));
        bool ok;
        if (datum_) {
            // The steps are chained with &&, so the first one that fails stops the rest.
            ok = forward ? runCt(toGcs_.get(), n, work.data()) && datumStep_->transform(datumForward_, n, work.data()) &&
                               runCt(fromGcs_.get(), n, work.data())
                         : inverseWithDatum(n, work.data());
        } else if (forward) {
            ok = runCt(direct_.get(), n, work.data());
        } else {
            // Made when an inverse is first asked for and kept until prepare resets it. If GDAL
            // offers none, the call fails and the next one asks again.
            if (!inverse_) inverse_.reset(direct_->GetInverse());
            ok = inverse_ && runCt(inverse_.get(), n, work.data());
        }
        if (!ok) return 1;
        std::copy(work.begin(), work.end(), xy);
        return 0;
    }

    // Walks the three parts in reverse: target to its geographic system, the datum step against
    // its forward direction, then the source's geographic system to the source. Both inverses must
    // exist before any point is touched.
    bool inverseWithDatum(int32_t n, double* xy)
    {
        if (!invTo_) invTo_.reset(fromGcs_->GetInverse());
        if (!invFrom_) invFrom_.reset(toGcs_->GetInverse());
        return invTo_ && invFrom_ && runCt(invTo_.get(), n, xy) && datumStep_->transform(!datumForward_, n, xy) &&
               runCt(invFrom_.get(), n, xy);
    }

    ComPtr<ISpatialReference> source_, target_;
    std::vector<ComPtr<IGeographicTransform>> transformations_;
    const bool programWide_;
    uint64_t generation_ = 0;
    bool prepared_ = false, ready_ = false, identity_ = false, datumForward_ = true;
    // After a successful prepare for differing systems, either direct_ is set or toGcs_ and
    // fromGcs_ are, together with datumStep_. inverse_ belongs to the first case, invTo_ and
    // invFrom_ to the second.
    CtPtr direct_, inverse_, toGcs_, fromGcs_, invTo_, invFrom_;
    ComPtr<IGeographicTransform> datum_;
    std::unique_ptr<ProjPipeline> datumStep_;
};

}  // namespace

// Each call gives a new object with its own source and target, yet they all edit the one shared
// list, which the objects from makeCoordinateTransformer search as well.
ComPtr<ICoordinateConverter> programCoordinateConverter()
{
    return ComPtr<ICoordinateConverter>(kv::com::make<CoordinateTransformerObject>(true).get());
}

ComPtr<ICoordinateTransformer> makeCoordinateTransformer()
{
    return ComPtr<ICoordinateTransformer>(kv::com::make<CoordinateTransformerObject>().get());
}

}  // namespace kv::engine
