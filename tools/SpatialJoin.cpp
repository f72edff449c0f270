#include "tools/SpatialJoin.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <memory>
#include <vector>

#include "common/data/OutputFeatureClass.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosBridge.h"
#include "engine/geometry/GeosRepair.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"
#include "tools/NewOutputFiles.h"
#include "engine/geometry/EnvelopeTree.h"
#include "tools/GeoWorkerShapes.h"
#include "tools/OrderedPipeline.h"
#include "tools/RangedReading.h"
#include "tools/ShapeReader.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::engine::GeometryBuffer;
namespace geos = kv::engine::geos;

namespace kv::tools {

namespace {

// Relations by page (rows) and mode (columns); 0: the page has no such mode.
constexpr int kJoinRelations[9][3] = {
    {1, 2, 0},  // points to points
    {3, 2, 0},  // lines to points
    {4, 2, 0},  // polygons to points
    {3, 2, 0},  // points to lines
    {3, 5, 0},  // lines to lines
    {3, 4, 2},  // polygons to lines
    {6, 2, 0},  // points to polygons
    {3, 2, 0},  // lines to polygons
    {3, 4, 0},  // polygons to polygons
};

bool sameName(const std::string& a, const std::string& b) { return kv::com::asciiEqualsNoCase(a, b); }

// Shapes that every thread of a join tests against. Threads share only the
// envelope tree (plain numbers, read only once built); each thread tests its
// own copies of the shapes (GeoWorkerShapes), prepared once per thread that
// tests them. The originals stay with the calling thread.
class SharedShapes {
public:
    ~SharedShapes() { dropPrepared(); }
    // Indexes the shapes (null: none); on the calling thread, before the threads start.
    void index(const std::vector<const GEOSGeometry*>& shapes)
    {
        originals_ = shapes;
        std::vector<WKSEnvelope> boxes = GeoEnvelopes(shapes);
        for (const WKSEnvelope& e : boxes) {
            if (e.isEmpty()) continue;
            ++inIndex_;
            extent_ = extent_.isEmpty() ? e
                                        : WKSEnvelope{std::min(extent_.minx, e.minx), std::min(extent_.miny, e.miny),
                                                                  std::max(extent_.maxx, e.maxx), std::max(extent_.maxy, e.maxy)};
        }
        tree_ = std::make_unique<kv::engine::EnvelopeTree>(boxes);
    }
    // Room for the copies of threads numbered below slots; before the threads start.
    void useSlots(int slots)
    {
        if (own_ && int(prepared_.size()) >= slots) return;
        dropPrepared();
        own_ = std::make_unique<GeoWorkerShapes>(originals_, unsigned(std::max(slots, 1)));
        prepared_.assign(size_t(std::max(slots, 1)), std::vector<const GEOSPreparedGeometry*>(originals_.size(), nullptr));
    }
    size_t inIndex() const { return inIndex_; }
    // The slot's own copy of shape i.
    const GEOSGeometry* shape(size_t i, int slot) { return own_->of(i, unsigned(slot)); }
    const GEOSPreparedGeometry* preparedOf(size_t i, int slot)
    {
        const GEOSPreparedGeometry*& p = prepared_[size_t(slot)][i];
        if (!p)
            if (const GEOSGeometry* g = shape(i, slot)) p = GEOSPrepare_r(geos::context(), g);
        return p;
    }
    // The shapes whose envelopes meet box, ascending.
    void candidates(const WKSEnvelope& box, std::vector<size_t>& out) const
    {
        thread_local std::vector<uint32_t> found;
        tree_->query(box, found);
        out.assign(found.begin(), found.end());
    }
    void candidates(const GEOSGeometry* g, std::vector<size_t>& out) const
    {
        const WKSEnvelope e = GeoEnvelopeOf(g);
        if (e.isEmpty()) out.clear();
        else candidates(e, out);
    }
    // The shape nearest to g (the slot's own), and its distance; of shapes
    // equally near, the first in the class's order. -1: none. A box about g
    // grows until it meets some shape; the nearest is then no farther than
    // the nearest of those, so a box grown by that distance holds every
    // shape that may be it.
    int64_t nearest(const GEOSGeometry* g, int slot, double& distance, std::vector<size_t>& scratch)
    {
        const WKSEnvelope e = GeoEnvelopeOf(g);
        if (e.isEmpty() || inIndex_ == 0) return -1;
        GEOSContextHandle_t c = geos::context();
        auto grown = [&e](double by) { return WKSEnvelope{e.minx - by, e.miny - by, e.maxx + by, e.maxy + by}; };
        const double span = std::max({extent_.maxx - extent_.minx, extent_.maxy - extent_.miny, e.maxx - e.minx,
                                      e.maxy - e.miny, std::abs(e.minx - extent_.minx), std::abs(e.miny - extent_.miny),
                                      std::abs(e.maxx - extent_.maxx), std::abs(e.maxy - extent_.maxy)});
        double reach = span / std::sqrt(double(inIndex_)) + std::numeric_limits<double>::min();
        double bound = std::numeric_limits<double>::infinity();
        for (;;) {
            candidates(grown(reach), scratch);
            for (size_t k : scratch) {
                double d = 0;
                if (const GEOSGeometry* s = shape(k, slot); s && GEOSDistance_r(c, g, s, &d) == 1) bound = std::min(bound, d);
            }
            if (std::isfinite(bound) || reach > 4 * span + 1) break;
            reach *= 2;
        }
        if (!std::isfinite(bound)) return -1;
        candidates(grown(bound), scratch);
        int64_t best = -1;
        for (size_t k : scratch) {
            double d = 0;
            const GEOSGeometry* s = shape(k, slot);
            if (!s || GEOSDistance_r(c, g, s, &d) != 1) continue;
            if (best < 0 || d < distance) {
                best = static_cast<int64_t>(k);
                distance = d;
            }
        }
        return best;
    }

private:
    void dropPrepared()
    {
        GEOSContextHandle_t h = geos::context();
        for (auto& slot : prepared_)
            for (const GEOSPreparedGeometry* p : slot)
                if (p) GEOSPreparedGeom_destroy_r(h, p);
        prepared_.clear();
    }
    std::vector<const GEOSGeometry*> originals_;
    std::unique_ptr<kv::engine::EnvelopeTree> tree_;
    WKSEnvelope extent_;
    size_t inIndex_ = 0;
    std::unique_ptr<GeoWorkerShapes> own_;
    std::vector<std::vector<const GEOSPreparedGeometry*>> prepared_;  // of the copies, per slot
};

// The join class, held for the whole run: shapes as GEOS geometries (the
// originals, the calling thread's), the threads' copies in an envelope tree,
// and what the relation writes of each feature.
struct JoinSide {
    std::vector<GEOSGeometry*> shapes;  // null: no shape
    std::vector<int32_t> ids;
    std::vector<std::vector<FieldValue>> attributes;  // relations writing attributes
    std::vector<double> numbers;                      // numeric fields, row by row (statistics)
    size_t numericCount = 0;
    SharedShapes shared;

    ~JoinSide()
    {
        GEOSContextHandle_t h = geos::context();
        for (GEOSGeometry* g : shapes)
            if (g) GEOSGeom_destroy_r(h, g);
    }
};

struct Accumulator {
    int64_t count = 0;
    std::vector<double> min, max, sum, sumSquares;
    void reset(size_t n)
    {
        count = 0;
        min.assign(n, 0);
        max.assign(n, 0);
        sum.assign(n, 0);
        sumSquares.assign(n, 0);
    }
    void add(const double* values, size_t n)
    {
        for (size_t k = 0; k < n; ++k) {
            const double v = values[k];
            if (count == 0) min[k] = max[k] = v;
            else {
                min[k] = std::min(min[k], v);
                max[k] = std::max(max[k], v);
            }
            sum[k] += v;
            sumSquares[k] += v * v;
        }
        ++count;
    }
};

double joinNumberOf(const FieldValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

// A shape for the relation tests: a GEOS geometry, repaired when invalid
// (counted in repaired), none without a shape or when GEOS refuses it.
geos::GeomPtr testedShape(const GeometryBuffer& shape, std::atomic<int64_t>& repaired)
{
    if (shape.isEmpty()) return nullptr;
    geos::GeomPtr g = geos::toGeos(shape);
    // Only areas can be invalid in ways that change a relation's answer.
    using kv::engine::GeometryType;
    const bool area = shape.type == GeometryType::Polygon || shape.type == GeometryType::MultiPolygon ||
                      shape.type == GeometryType::GeometryCollection;
    if (g && area && geos::RepairInvalid(g))
        repaired.fetch_add(1, std::memory_order_relaxed);
    return g;
}

// The source shapes held for the counting relations while the larger join
// class streams past them: an envelope tree over them, and each thread's
// copies, prepared once per thread that tests them.
struct HeldSources {
    std::vector<geos::GeomPtr> shapes;
    SharedShapes shared;  // goes first: its copies and prepared ones are its own
};

// A run of join features on its way: shapes and numbers in, the sources
// each one matched out (pairs of the feature's place in the run and the
// source's position). Buffers are kept from one run to the next.
struct JoinBatch {
    std::vector<GeometryBuffer> shapes;
    std::vector<double> numbers;
    size_t size = 0;
    std::vector<std::pair<uint32_t, uint32_t>> matches;
    std::vector<size_t> candidates;
};

bool isContainment(JoinRelation r) { return r == JoinRelation::Inside || r == JoinRelation::PartOf; }
bool writesAttributes(JoinRelation r) { return r == JoinRelation::Nearest || isContainment(r); }

}  // namespace

int JoinPageIndex(int sourceKind, int joinKind)
{
    if (sourceKind < 1 || sourceKind > 3 || joinKind < 1 || joinKind > 3) return -1;
    return 3 * (sourceKind - 1) + (joinKind - 1);
}

JoinRelation JoinRelationOf(int pageIndex, int mode)
{
    if (pageIndex < 0 || pageIndex > 8 || mode < 0 || mode > 2 || kJoinRelations[pageIndex][mode] == 0)
        return JoinRelation::Nearest;
    return static_cast<JoinRelation>(kJoinRelations[pageIndex][mode]);
}

int JoinPageModes(int pageIndex) { return pageIndex == 5 ? 3 : 2; }
bool JoinPageHasStatistics(int pageIndex) { return pageIndex != 2; }

QString MakeUniqueJoinFieldName(const QString& name, IFields* fields)
{
    const std::string base = name.toStdString();
    std::string current = base;
    int counter = 1;
    const int32_t n = fields ? fields->count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::string other = fields->field(i)->name();
        if (sameName(current, other) || sameName(current, "FID")) {
            current = base + "_" + std::to_string(counter++);
            i = -1;  // from the first field again
        }
    }
    return QString::fromStdString(current);
}

double EnvelopeGapDistance(const WKSEnvelope& a, const WKSEnvelope& b)
{
    const double cxa = (a.minx + a.maxx) / 2, cya = (a.miny + a.maxy) / 2;
    const double cxb = (b.minx + b.maxx) / 2, cyb = (b.miny + b.maxy) / 2;
    const double gx = std::max(0.0, std::fabs(cxb - cxa) - std::fabs(a.minx - cxa) - std::fabs(b.minx - cxb));
    const double gy = std::max(0.0, std::fabs(cyb - cya) - std::fabs(a.miny - cya) - std::fabs(b.miny - cyb));
    return std::sqrt(gx * gx + gy * gy);
}

SpatialJoinOutcome RunSpatialJoin(const SpatialJoinRequest& r, const std::function<void(int)>& progress,
                                  const std::atomic<bool>* cancel)
{
    SpatialJoinOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    if (!r.source || !r.join) {
        outcome.message = QStringLiteral("There are no layers to join into %1.").arg(name);
        return outcome;
    }
    auto stopped = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const int64_t sourceCount = r.source->featureCount(nullptr);
    const int64_t joinCount = r.join->featureCount(nullptr);
    if (sourceCount <= 0 || joinCount <= 0) {
        outcome.result = SpatialJoinOutcome::Empty;
        return outcome;
    }
    const JoinRelation relation = r.relation;
    const bool counting = !writesAttributes(relation);

    // The output's fields: the source's, then what the relation adds.
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    auto addField = [&fields](const std::string& fieldName, int32_t type, int32_t length, int32_t decimals) {
        fields->add(kv::com::make<kv::engine::FieldDefinition>(fieldName, type, length, decimals).query<IField>());
        return fields->count() - 1;
    };
    auto copyField = [&addField](IField* f) {
        auto precise = kv::com::query<IFieldPrecision>(f);
        return addField(f->name(), f->type(), f->length(), precise ? precise->precision() : 0);
    };
    auto unique = [&fields](const char* base) { return MakeUniqueJoinFieldName(QString::fromLatin1(base), fields.get()).toStdString(); };
    ComPtr<IFields> sourceFields = r.source->fields();
    ComPtr<IFields> joinFields = r.join->fields();
    const int32_t sourceFieldCount = sourceFields->count();
    for (int32_t i = 0; i < sourceFieldCount; ++i) copyField(sourceFields->field(i).get());
    std::vector<int32_t> numericJoin;  // join field positions with numbers
    std::vector<int32_t> joinCopied;   // join fields written by attribute relations
    struct StatField {
        uint32_t flag;
        size_t numeric;  // position in numericJoin
        int32_t field;   // in the built fields
        std::string shown;  // the name to show for it
    };
    std::vector<StatField> statFields;
    int32_t countField = -1, fidField = -1, distanceField = -1;
    const int32_t joinFieldCount = joinFields->count();
    if (counting) {
        countField = addField(unique("Count"), kv::engine::kFieldTypeDecimal, 9, 0);
        struct Statistic {
            uint32_t flag;
            const char* prefix;
            const char* shownPrefix;
        };
        static constexpr Statistic kStats[] = {
            {kJoinMinimum, "Min_", "Minimum_"}, {kJoinMaximum, "Max_", "Maximum_"}, {kJoinAverage, "Ave_", "Average_"},
            {kJoinSum, "Sum_", "Sum_"},         {kJoinStdDev, "SD_", "StdDev_"},     {kJoinVariance, "Var_", "Variance_"}};
        for (int32_t i = 0; i < joinFieldCount; ++i) {
            ComPtr<IField> f = joinFields->field(i);
            if (!kv::engine::isNumericFieldType(f->type())) continue;
            numericJoin.push_back(i);
            for (const Statistic& st : kStats)
                if (r.statistics & st.flag) {
                    const std::string fieldName = unique((std::string(st.prefix) + f->name()).c_str());
                    statFields.push_back({st.flag, numericJoin.size() - 1,
                                          addField(fieldName, kv::engine::kFieldTypeDouble, 19, 11),
                                          st.shownPrefix + fieldName.substr(std::strlen(st.prefix))});
                }
        }
    } else {
        fidField = addField(unique("FID"), kv::engine::kFieldTypeDecimal, 9, 0);
        for (int32_t i = 0; i < joinFieldCount; ++i) {
            ComPtr<IField> f = joinFields->field(i);
            // A join field named as a field already there gets a name of its own.
            if (fields->find(f->name()) != -1) {
                const int32_t at = addField(unique(f->name().c_str()), f->type(), f->length(), 0);
                if (auto precise = kv::com::query<IFieldPrecision>(f))
                    kv::com::query<IFieldPrecision>(fields->field(at))->setPrecision(precise->precision());
            } else {
                copyField(f.get());
            }
            joinCopied.push_back(i);
        }
        if (relation == JoinRelation::Nearest) distanceField = addField(unique("Distance"), kv::engine::kFieldTypeDouble, 19, 11);
    }

    // Statistics asked of a join layer without a numeric field would give
    // nothing at all: refused, naming the statistics and the fields.
    if (counting && (r.statistics & (kJoinMinimum | kJoinMaximum | kJoinAverage | kJoinSum | kJoinStdDev | kJoinVariance)) &&
        numericJoin.empty()) {
        QStringList asked, texts;
        const std::pair<uint32_t, const char*> names[] = {{kJoinMinimum, "Minimum"}, {kJoinMaximum, "Maximum"},
                                                          {kJoinAverage, "Average"}, {kJoinSum, "Sum"},
                                                          {kJoinStdDev, "Standard Dev."}, {kJoinVariance, "Variance"}};
        for (const auto& [flag, shown] : names)
            if (r.statistics & flag) asked << QString::fromLatin1(shown);
        for (int32_t i = 0; i < joinFieldCount; ++i) {
            ComPtr<IField> f = joinFields->field(i);
            if (f->type() == kv::engine::kFieldTypeText) texts << QStringLiteral("\"%1\"").arg(QString::fromStdString(f->name()));
        }
        outcome.message =
            texts.isEmpty()
                ? QStringLiteral("%1 cannot be taken: the join layer has no numeric field. Untick it, or join a layer "
                                 "whose values are stored as numbers.")
                      .arg(asked.join(QStringLiteral(", ")))
                : QStringLiteral("%1 cannot be taken of text: the join layer's fields %2 hold text, none holds numbers. "
                                 "Untick it, or join a layer whose values are stored as numbers.")
                      .arg(asked.join(QStringLiteral(", ")), texts.join(QStringLiteral(", ")));
        return outcome;
    }

    const NewOutputFiles newFiles(r.outputPath);
    QString reason;
    ComPtr<IFeatureClass> out =
        CreateOutputFeatureClass(false, r.source, r.outputPath, kGeometryNone, fields.get(), nullptr, 0, 0, &reason);
    if (!out) {
        newFiles.removeNew();
        outcome.message = newFiles.withKeptWords(QStringLiteral("%1 could not be created: %2").arg(name, reason));
        return outcome;
    }
    auto edit = kv::com::query<IFeatureClassEdit>(out);
    // Where each built field landed in the output (a format may rename or leave out a field).
    std::vector<int32_t> outAt(size_t(fields->count()), -1);
    {
        ComPtr<IFields> written = out->fields();
        const bool same = written->count() == fields->count();
        for (int32_t k = 0; k < fields->count(); ++k) {
            const int32_t j = written->find(fields->field(k)->name());
            outAt[k] = j >= 0 ? j : same ? k : -1;
        }
        // A format with short names (dBase) may have cut the statistics names: the output's names count.
        for (const StatField& s : statFields)
            if (outAt[size_t(s.field)] >= 0)
                outcome.displayNames.emplace_back(written->field(outAt[size_t(s.field)])->name(), s.shown);
    }
    auto fail = [&](const QString& why) {
        out = nullptr;
        edit = nullptr;
        newFiles.removeNew();
        outcome.result = SpatialJoinOutcome::Failed;
        outcome.message = why;
        return outcome;
    };
    auto cancelled = [&] {
        out = nullptr;
        edit = nullptr;
        newFiles.removeNew();
        outcome.result = SpatialJoinOutcome::Cancelled;
        return outcome;
    };

    std::atomic<int64_t> repaired{0};
    int shown = 0;
    auto show = [&](int now) {
        if (now > shown && progress) progress(shown = now);
    };
    if (progress) progress(0);
    try {
        // The join features, in the source's coordinate system.
        ComPtr<ISpatialReference> sourceSr, joinSr;
        if (auto ds = kv::com::query<IVovDataset>(r.source)) sourceSr = ds->spatialReference();
        if (auto ds = kv::com::query<IVovDataset>(r.join)) joinSr = ds->spatialReference();
        const bool reproject = sourceSr && joinSr && !sourceSr->isSame(joinSr.get());
        JoinSide join;
        join.numericCount = numericJoin.size();
        // One output feature: the source's shape (in the output's system:
        // stored as it is) and attributes, then what the relation gives it.
        int64_t written = 0;
        auto store = [&](const GeometryBuffer& shape, const std::vector<FieldValue>& values, const Accumulator& t,
                         int64_t match, double distance) {
            ComPtr<IFeature> f = out->newFeature();
            if (!shape.isEmpty()) f->setGeometry(kv::engine::makeGeometry(shape).get());
            for (int32_t i = 0; i < sourceFieldCount; ++i)
                if (outAt[size_t(i)] >= 0) f->setValue(outAt[size_t(i)], values[size_t(i)]);
            auto put = [&](int32_t field, const FieldValue& v) {
                if (field >= 0 && outAt[size_t(field)] >= 0) f->setValue(outAt[size_t(field)], v);
            };
            if (counting) {
                put(countField, FieldValue(int64_t(t.count)));
                if (t.count > 0)
                    for (const StatField& s : statFields) {
                        const double n = static_cast<double>(t.count);
                        const double mean = t.sum[s.numeric] / n;
                        const double variance = t.sumSquares[s.numeric] / n - mean * mean;
                        double v = 0;
                        switch (s.flag) {
                        case kJoinMinimum: v = t.min[s.numeric]; break;
                        case kJoinMaximum: v = t.max[s.numeric]; break;
                        case kJoinAverage: v = mean; break;
                        case kJoinSum: v = t.sum[s.numeric]; break;
                        case kJoinStdDev: v = variance > 0 ? std::sqrt(variance) : 0; break;
                        case kJoinVariance: v = variance; break;
                        }
                        put(s.field, FieldValue(v));
                    }
            } else if (match >= 0) {
                const size_t m = size_t(match);
                put(fidField, FieldValue(int64_t(join.ids[m])));
                for (size_t k = 0; k < joinCopied.size(); ++k)
                    put(fidField + 1 + static_cast<int32_t>(k), join.attributes[m][k]);
                put(distanceField, FieldValue(distance));
            }
            f->store();
            ++outcome.featuresWritten;
            ++written;
        };

        // Counting over a join class larger than the source: the source's
        // shapes are held (prepared once per thread that tests them), the
        // join features stream past them in runs, each run tested on any
        // core and its matches added in reading order, so that every
        // source's totals come out as a one-thread run gives them.
        if ((relation == JoinRelation::Intersect || relation == JoinRelation::Contains) && joinCount > sourceCount) {
            HeldSources held;
            {
                ShapeReader reader(r.source, nullptr);
                GeometryBuffer shape;
                while (reader.next(shape)) {
                    if (stopped()) return cancelled();
                    held.shapes.push_back(testedShape(shape, repaired));
                }
            }
            const size_t sourceN = held.shapes.size();
            {
                std::vector<const GEOSGeometry*> originals;
                originals.reserve(sourceN);
                for (const geos::GeomPtr& g : held.shapes) originals.push_back(g.get());
                held.shared.index(originals);
            }
            std::vector<Accumulator> totals(sourceN);
            for (Accumulator& a : totals) a.reset(numericJoin.size());
            const size_t numericN = numericJoin.size();
            // A join feature read: its shape in the source's system, its numbers.
            auto readJoin = [&](IFeature* f, GeometryBuffer& shape, GeometryBuffer& projected, JoinBatch& b) {
                if (reproject && !shape.isEmpty()) {
                    if (kv::engine::ops::project(shape, joinSr.get(), sourceSr.get(), projected)) std::swap(shape, projected);
                    else shape.clear();
                }
                for (int32_t i : numericJoin) b.numbers.push_back(joinNumberOf(f->value(i)));
            };
            // The sources the join feature at place j of b meets, added to b's matches.
            auto testJoin = [&](const GeometryBuffer& shape, uint32_t j, JoinBatch& b, int slot) {
                if (held.shared.inIndex() == 0) return;
                GEOSContextHandle_t c = geos::context();
                const geos::GeomPtr g = testedShape(shape, repaired);
                if (!g) return;
                held.shared.candidates(g.get(), b.candidates);
                for (size_t k : b.candidates) {
                    const GEOSPreparedGeometry* p = held.shared.preparedOf(k, slot);
                    if (!p) continue;
                    const char hit = relation == JoinRelation::Contains ? GEOSPreparedContains_r(c, p, g.get())
                                                                        : GEOSPreparedIntersects_r(c, p, g.get());
                    if (hit == 1) b.matches.emplace_back(j, uint32_t(k));
                }
            };
            int64_t readCount = 0;
            // A run's matches added to the totals, runs in reading order.
            auto addRun = [&](const JoinBatch& b) {
                for (const auto& [j, k] : b.matches) totals[k].add(b.numbers.data() + size_t(j) * numericN, numericN);
                readCount += int64_t(b.size);
                show(5 + static_cast<int>(85 * std::min(readCount, joinCount) / joinCount));
            };
            // A join class in a file that can be read in ranges is read on
            // every thread, each range tested where it was read; its runs
            // are the ranges, added in order as well. (Reprojection keeps to
            // one thread: the systems' objects serve one at a time.)
            RangedReading ranged(reproject ? nullptr : r.join, r.threads, r.rangeFeatures);
            bool finished = false;
            if (ranged.available()) {
                held.shared.useSlots(ranged.threads());
                // Only the numbers are read of the join features' attributes.
                auto filter = kv::com::make<kv::engine::SpatialFilter>();
                std::string subFields = "Shape";
                for (int32_t i : numericJoin) subFields += "," + joinFields->field(i)->name();
                filter->setSubFields(subFields);
                std::vector<JoinBatch> runs(ranged.window());
                std::vector<GeometryBuffer> shapes(size_t(ranged.threads()));
                finished = ranged.run(
                    filter.get(),
                    [&](size_t range, ShapeReader& reader, int slot) {
                        JoinBatch& b = runs[range % runs.size()];
                        b.size = 0;
                        b.numbers.clear();
                        b.matches.clear();
                        GeometryBuffer& shape = shapes[size_t(slot)];
                        GeometryBuffer projected;
                        while (IFeature* f = reader.next(shape)) {
                            if ((b.size & 1023) == 0 && stopped()) return;
                            readJoin(f, shape, projected, b);
                            testJoin(shape, uint32_t(b.size), b, slot);
                            ++b.size;
                        }
                    },
                    [&](size_t range) { addRun(runs[range % runs.size()]); }, cancel);
            } else {
                constexpr size_t kRun = 1024;
                OrderedPipeline<JoinBatch> pipeline(r.threads, 8, cancel);
                held.shared.useSlots(pipeline.threads());
                ShapeReader joins(r.join, nullptr);
                GeometryBuffer projected;
                finished = pipeline.run(
                    [&](JoinBatch& b) {
                        b.size = 0;
                        b.numbers.clear();
                        while (b.size < kRun) {
                            if (b.shapes.size() <= b.size) b.shapes.emplace_back();
                            GeometryBuffer& shape = b.shapes[b.size];
                            IFeature* f = joins.next(shape);
                            if (!f) break;
                            readJoin(f, shape, projected, b);
                            ++b.size;
                        }
                        return b.size > 0;
                    },
                    [&](JoinBatch& b, int slot) {
                        b.matches.clear();
                        for (uint32_t j = 0; j < b.size; ++j) testJoin(b.shapes[j], j, b, slot);
                    },
                    addRun);
            }
            if (!finished) return cancelled();
            ShapeReader sources(r.source, nullptr);
            GeometryBuffer shape;
            std::vector<FieldValue> values(static_cast<size_t>(sourceFieldCount));
            const Accumulator none;  // a source added since the shapes were read counts nothing
            size_t position = 0;
            while (IFeature* f = sources.next(shape)) {
                if (stopped()) return cancelled();
                for (int32_t i = 0; i < sourceFieldCount; ++i) values[size_t(i)] = f->value(i);
                store(shape, values, position < sourceN ? totals[position] : none, -1, 0);
                ++position;
                show(90 + static_cast<int>(9 * written / sourceCount));
            }
            if (edit) edit->flush();
            if (progress) progress(100);
            outcome.repaired = repaired.load();
            outcome.result = SpatialJoinOutcome::Written;
            return outcome;
        }
        {
            ShapeReader reader(r.join, nullptr);
            GeometryBuffer shape, projected;
            for (;;) {
                if (stopped()) return cancelled();
                IFeature* f = reader.next(shape);
                if (!f) break;
                const GeometryBuffer* use = &shape;
                if (reproject && !shape.isEmpty())
                    use = kv::engine::ops::project(shape, joinSr.get(), sourceSr.get(), projected) ? &projected : nullptr;
                join.shapes.push_back(use ? testedShape(*use, repaired).release() : nullptr);
                join.ids.push_back(f->oid());
                if (counting) {
                    for (int32_t i : numericJoin) join.numbers.push_back(joinNumberOf(f->value(i)));
                } else {
                    std::vector<FieldValue> values;
                    values.reserve(joinCopied.size());
                    for (int32_t i : joinCopied) values.push_back(f->value(i));
                    join.attributes.push_back(std::move(values));
                }
                show(static_cast<int>(5 * int64_t(join.shapes.size()) / joinCount));
            }
        }
        const size_t joinN = join.shapes.size();
        join.shared.index(std::vector<const GEOSGeometry*>(join.shapes.begin(), join.shapes.end()));
        const size_t inTree = join.shared.inIndex();

        // One source feature on its way.
        struct Item {
            GeometryBuffer shape;
            geos::GeomPtr geometry;
            std::vector<FieldValue> values;
            size_t position = 0;
            int64_t match = -1;
            double distance = 0;
            Accumulator totals;
            std::vector<size_t> candidates;
        };
        OrderedPipeline<Item> pipeline(r.threads, 128, cancel);
        join.shared.useSlots(pipeline.threads());

        // Closest points: every join point counts for the source point nearest to it.
        std::vector<Accumulator> closest;
        if (relation == JoinRelation::Closest) {
            std::vector<geos::GeomPtr> sources;
            {
                ShapeReader reader(r.source, nullptr);
                GeometryBuffer shape;
                for (;;) {
                    if (stopped()) return cancelled();
                    if (!reader.next(shape)) break;
                    sources.push_back(shape.isEmpty() ? geos::GeomPtr() : geos::toGeos(shape));
                }
            }
            SharedShapes nearSources;
            {
                std::vector<const GEOSGeometry*> originals;
                originals.reserve(sources.size());
                for (const geos::GeomPtr& g : sources) originals.push_back(g.get());
                nearSources.index(originals);
            }
            closest.resize(sources.size());
            for (Accumulator& a : closest) a.reset(numericJoin.size());
            if (nearSources.inIndex() > 0) {
                struct Near {
                    size_t join = 0;
                    int64_t source = -1;
                    std::vector<size_t> scratch;
                };
                OrderedPipeline<Near> nearPass(r.threads, 512, cancel);
                nearSources.useSlots(nearPass.threads());
                size_t next = 0;
                size_t done = 0;
                const bool finished = nearPass.run(
                    [&](Near& n) {
                        if (next >= joinN) return false;
                        n.join = next++;
                        return true;
                    },
                    [&](Near& n, int slot) {
                        n.source = -1;
                        // The join point of this item: one thread has it at a
                        // time, the calling thread keeping away until the pass ends.
                        const GEOSGeometry* g = join.shapes[n.join];
                        if (!g) return;
                        double best = 0;
                        n.source = nearSources.nearest(g, slot, best, n.scratch);
                    },
                    [&](Near& n) {
                        if (n.source >= 0)
                            closest[size_t(n.source)].add(join.numbers.data() + n.join * join.numericCount, join.numericCount);
                        show(5 + static_cast<int>(45 * int64_t(++done) / int64_t(std::max<size_t>(joinN, 1))));
                    });
                if (!finished) return cancelled();
            }
        }

        const int base = relation == JoinRelation::Closest ? 50 : 5;
        ShapeReader sources(r.source, nullptr);
        size_t position = 0;
        auto read = [&](Item& item) {
            IFeature* f = sources.next(item.shape);
            if (!f) return false;
            item.position = position++;
            item.values.resize(size_t(sourceFieldCount));
            for (int32_t i = 0; i < sourceFieldCount; ++i) item.values[size_t(i)] = f->value(i);
            return true;
        };
        auto work = [&](Item& item, int slot) {
            GEOSContextHandle_t c = geos::context();
            item.match = -1;
            item.distance = 0;
            item.totals.reset(join.numericCount);
            item.geometry.reset();
            if (relation == JoinRelation::Closest) {
                item.totals = closest[item.position];
                return;
            }
            if (item.shape.isEmpty() || inTree == 0) return;
            item.geometry = testedShape(item.shape, repaired);
            const GEOSGeometry* g = item.geometry.get();
            if (!g) return;
            if (relation == JoinRelation::Nearest) {
                double best = 0;
                item.match = join.shared.nearest(g, slot, best, item.candidates);
                if (item.match >= 0) item.distance = std::max(0.0, best);
                return;
            }
            join.shared.candidates(g, item.candidates);
            if (item.candidates.empty()) return;
            if (isContainment(relation)) {
                // The first join feature in the class's order that holds the source.
                for (size_t k : item.candidates)
                    if (const GEOSPreparedGeometry* p = join.shared.preparedOf(k, slot);
                        p && GEOSPreparedContains_r(c, p, g) == 1) {
                        item.match = static_cast<int64_t>(k);
                        return;
                    }
                return;
            }
            // Intersect and contains: the source, prepared once, against its candidates.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(c, g);
            struct PreparedGone {
                const GEOSPreparedGeometry* p;
                ~PreparedGone() { GEOSPreparedGeom_destroy_r(geos::context(), p); }
            } gone{prepared};
            for (size_t k : item.candidates) {
                const GEOSGeometry* other = join.shared.shape(k, slot);
                if (!other) continue;
                const char hit = relation == JoinRelation::Contains ? GEOSPreparedContains_r(c, prepared, other)
                                                                    : GEOSPreparedIntersects_r(c, prepared, other);
                if (hit == 1) item.totals.add(join.numbers.data() + k * join.numericCount, join.numericCount);
            }
        };
        auto write = [&](Item& item) {
            store(item.shape, item.values, item.totals, item.match, item.distance);
            show(base + static_cast<int>((99 - base) * written / sourceCount));
        };
        if (!pipeline.run(read, work, write)) return cancelled();
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        return fail(newFiles.withKeptWords(
            QStringLiteral("Writing %1 failed: %2").arg(name, QString::fromStdString(kv::com::errorText(e)))));
    }
    if (progress) progress(100);
    outcome.repaired = repaired.load();
    outcome.result = SpatialJoinOutcome::Written;
    return outcome;
}

}  // namespace kv::tools
