/*
 * Buffers the features of a class into a new polygon output, either directly or through a
 * temporary file that is then dissolved. An ordered pipeline reads each feature with its distance
 * and attributes, repairs and buffers the shape on a worker, and writes the results in reading
 * order. Distances that are too long and shapes that cannot be repaired are gathered during the
 * run and fail it at the end, so the message can name the features. A run that is cancelled or
 * fails asks for its new files to be removed, after letting go of its own references to the
 * output.
 */
#include "tools/BufferFeatures.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "common/data/OutputFeatureClass.h"
#include "common/files/TempFiles.h"
#include "common/values/ValueStore.h"
#include "engine/formats/DataFormats.h"
#include "engine/display/Job.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/GeosInterrupt.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComError.h"
#include "tools/BufferDistance.h"
#include "tools/DissolveFeatures.h"
#include "tools/NewOutputFiles.h"
#include "tools/OrderedPipeline.h"
#include "tools/GeoprocessingRun.h"
#include "tools/ShapeReader.h"
#include "tools/ShapeRepair.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;

namespace kv::tools {

namespace {

// Shapes of this many vertices and more are buffered on a thread of their own.
constexpr size_t kLongShape = 20000;

// Says which of an item's three geometries holds the result, so the writer can point at it without
// copying. Nothing means that no feature is written.
enum class BufferMade { Nothing, Shape, Buffer, Cut };

// The buffer of one shape at a distance (0: the shape itself), as the type
// wants it; which of shape, made and cut holds the result.
BufferMade bufferOne(const GeometryBuffer& shape, double d, BufferType type, int quadrant, GeometryBuffer& made,
                     GeometryBuffer& cut)
{
    // Here d is in map units and may be negative, which shrinks a polygon. At 0 there is nothing
    // to compute and the input shape itself is the result.
    if (d == 0) return BufferMade::Shape;
    if (kv::engine::ops::buffer(shape, d, quadrant, made) && !made.isEmpty()) {
        // An outer ring is the grown shape minus the original; an inner ring is the original minus
        // the shrunken shape, so it needs a negative d.
        if (type == BufferType::Outer && kv::engine::ops::overlay(made, shape, kv::engine::ops::Overlay::Difference, cut))
            return BufferMade::Cut;
        if (type == BufferType::Inner && kv::engine::ops::overlay(shape, made, kv::engine::ops::Overlay::Difference, cut))
            return BufferMade::Cut;
        return BufferMade::Buffer;
    }
    // A polygon 10 wide shrunk by 6 leaves nothing, so its inner ring is the whole polygon. The
    // other types have no result then.
    return type == BufferType::Inner ? BufferMade::Shape : BufferMade::Nothing;
}

}  // namespace

// A class that offers no dataset interface, or whose system is not geographic, gives false, and
// its map units are then taken as metres.
bool IsGeographicClass(IFeatureClass* fc)
{
    auto ds = kv::com::query<IVovDataset>(fc);
    return ds && kv::com::query<IGeographicCoordinateSystem>(ds->spatialReference());
}

QString BufferDistanceTooLongText(double mapUnits, bool geographicLayer)
{
    const QLocale shown;
    const double metres = BufferMapUnitsInMetres(mapUnits, geographicLayer);
    // Degrees alone say little about length, so a geographic layer shows the metres beside them.
    const QString converted =
        geographicLayer ? QStringLiteral("%1 decimal degrees (%2 m)")
                              .arg(shown.toString(mapUnits, 'g', 9), shown.toString(metres, 'f', 0))
                        : QStringLiteral("%1 m").arg(shown.toString(metres, 'f', 0));
    return QStringLiteral("The buffer distance is %1 in the layer's coordinate system: longer than half the earth's "
                          "circumference (%2 m), which no shape on earth can take. Check the distance and its unit.")
        .arg(converted, shown.toString(kLongestBufferMetres, 'f', 0));
}

// Turns an attribute into a distance still in the user's unit. Null, blank or unreadable values
// give 0, which later keeps a polygon as it is and leaves out a point or line.
double DistanceOfValue(const kv::engine::FieldValue& value)
{
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) {
        double parsed = 0;
        const char* first = s->data();
        const char* last = s->data() + s->size();
        while (first < last && *first == ' ') ++first;
        while (last > first && last[-1] == ' ') --last;
        if (first == last) return 0;
        // Reads a decimal point under every locale. The whole text must be used up: "12.5" gives
        // 12.5, while "12,5" and "10 m" stop early and give 0.
        const auto [end, ec] = std::from_chars(first, last, parsed);
        return ec == std::errc() && end == last ? parsed : 0;
    }
    return 0;
}

namespace {

// Chunks of features read, worked and written together: large enough that the
// threads rarely wait for each other, small enough that a layer of few, large
// shapes still shows its progress early.
size_t bufferChunkOf(int total, int threads)
{
    // With 8 workers, 100 features give chunks of 8, 6400 give 100, and 100000 give 256. The inner
    // clamp keeps the lower bound from passing 256, which std::clamp requires.
    const int workers = threads < 1 ? UsableCores() : threads;
    return static_cast<size_t>(std::clamp(total / 64, std::clamp(workers, 1, 256), 256));
}

// Makes the buffers without dissolving them. The order is: create the output, match the fields,
// check a fixed distance, run the pipeline, then judge what the run gathered.
BufferOutcome bufferInto(const BufferRequest& r, const std::function<void(int)>& progress,
                         const std::atomic<bool>* cancel)
{
    BufferOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    if (!r.input) {
        outcome.message = QStringLiteral("There is no layer to buffer into %1.").arg(name);
        return outcome;
    }
    const NewOutputFiles newFiles(r.outputPath);
    // Later callers set out and edit to null first, so that this function no longer holds the
    // output when its files are removed.
    auto fail = [&](const QString& why) {
        newFiles.removeNew();
        outcome.result = BufferOutcome::Failed;
        outcome.message = why;
        return outcome;
    };
    const int kind = r.input->geometryKind();
    QString reason;
    // The output holds polygons whatever the input's kind, since a buffer of a point or line is an
    // area.
    ComPtr<IFeatureClass> out =
        CreateOutputFeatureClass(false, r.input, r.outputPath, kGeometryPolygon, nullptr, nullptr, 0, 2, &reason);
    if (!out) return fail(newFiles.withKeptWords(QStringLiteral("%1 could not be created: %2").arg(name, reason)));
    auto edit = kv::com::query<IFeatureClassEdit>(out);

    // The output's fields take the input's values by name: a format may leave out a field it cannot hold.
    ComPtr<IFields> inFields = r.input->fields();
    // Each pair is the output's field position, then the input's. Positions can differ between the
    // two, so neither may be used for the other.
    ComPtr<IFields> outFields = out->fields();
    std::vector<std::pair<int32_t, int32_t>> copied;
    for (int32_t j = 0; j < outFields->count(); ++j) {
        const int32_t i = inFields->find(outFields->field(j)->name());
        if (i >= 0) copied.emplace_back(j, i);
    }

    const bool geographic = IsGeographicClass(r.input);
    const double fixed = BufferDistanceInMapUnits(r.distance, r.unitCode, geographic);
    // A fixed distance is the same for every feature, so it is refused before any is read.
    // Distances from a field are checked one by one while reading.
    if (r.fieldIndex < 0 && IsBufferDistanceTooLong(fixed, geographic)) {
        out = nullptr;
        edit = nullptr;
        return fail(BufferDistanceTooLongText(fixed, geographic));
    }
    const int total = r.input->featureCount(r.filter);
    int shown = 0;
    if (progress) progress(0);

    // One feature on its way: read with its attributes, buffered on some
    // thread, written in reading order.
    struct Item {
        GeometryBuffer shape, made, cut;
        std::vector<kv::engine::FieldValue> values;
        double distance = 0;
        bool skip = false;
        int32_t oid = 0;
        ShapeRepair repair = ShapeRepair::Valid;
        BufferMade result = BufferMade::Nothing;
    };
    const BufferType type = r.type;
    // A positive number in the request wins. Otherwise the stored setting is used, 5 if none is
    // stored, held within 1 to 1000.
    const int quadrant = r.quadrant > 0 ? r.quadrant
                                        : static_cast<int>(std::clamp<int64_t>(
                                              kv::values::ValueStore::instance().integer(kv::values::kBufferQuadrant, 5),
                                              1, 1000));
    const int dimension = DimensionOfKind(kind);
    // An invalid shape is repaired where it is buffered (on a worker, as the
    // buffers are), counted as it is written.
    auto work = [type, quadrant, cancel, dimension](Item& item, int) {
        // Reset first, because the early returns below must leave no result behind for the write
        // step to pick up.
        item.result = BufferMade::Nothing;
        item.repair = ShapeRepair::Valid;
        if (item.skip) return;
        item.repair = RepairShape(item.shape, dimension);
        if (item.repair == ShapeRepair::Impossible) return;
        // Without a cancel flag there is nothing to watch for, so even a long shape is buffered
        // right here.
        if (!cancel || item.shape.vertexCount() < kLongShape) {
            item.result = bufferOne(item.shape, item.distance, type, quadrant, item.made, item.cut);
            return;
        }
        // A long shape is buffered in a job of its own: GEOS looks at a
        // cancel only now and then, and a cancelled run leaves the rest of
        // the work to that job (interrupted through its cancel), which holds
        // what it uses.
        struct Aside {
            GeometryBuffer shape, made, cut;
            BufferMade result = BufferMade::Nothing;
        };
        // Shared ownership lets the job outlive this call after a cancel. The shape is copied for
        // the same reason: the item may be gone while the job still reads it.
        auto aside = std::make_shared<Aside>();
        aside->shape = item.shape;
        kv::engine::Job job = kv::engine::Job::start([aside, d = item.distance, type, quadrant](
                                                          kv::engine::JobControl& control) {
            const kv::engine::geos::InterruptScope scope(control.cancelFlag());
            aside->result = bufferOne(aside->shape, d, type, quadrant, aside->made, aside->cut);
        });
        // Waits in short turns so that the cancel flag is looked at between them. Returning early
        // leaves the result at Nothing.
        while (!job.wait(2)) {
            // The handle going cancels the job.
            if (cancel->load(std::memory_order_relaxed)) return;
        }
        // An exception thrown inside the job surfaces here, before its results are used. Once the
        // job has ended, the geometries can be moved out without a race.
        job.end().rethrow();
        item.result = aside->result;
        item.made = std::move(aside->made);
        item.cut = std::move(aside->cut);
    };

    std::vector<int32_t> unrepairable;
    std::vector<int32_t> tooLong;
    QString tooLongText;
    try {
        auto reader = std::make_unique<ShapeReader>(r.input, r.filter);
        // Fills one item and returns false when the reader has no more features. A skipped feature
        // still passes through the pipeline, so progress counts it.
        auto read = [&](Item& item) {
            IFeature* feature = reader->next(item.shape);
            if (!feature) return false;
            double d = fixed;
            item.skip = false;
            if (r.fieldIndex >= 0) {
                d = BufferDistanceInMapUnits(DistanceOfValue(feature->value(r.fieldIndex)), r.unitCode, geographic);
                // A negative field value gives no buffer. This must be tested before the sign is
                // turned for inner buffers below.
                if (d < 0) item.skip = true;
                // Reading goes on after the first such feature to collect the others' ids; the
                // message quotes the first one's distance. A text such as "nan" also ends up here.
                if (IsBufferDistanceTooLong(d, geographic)) {
                    if (tooLong.empty()) tooLongText = BufferDistanceTooLongText(d, geographic);
                    tooLong.push_back(feature->oid());
                    item.skip = true;
                }
            }
            // At distance 0 the result is the shape itself, which only a polygon can hand to a
            // polygon output.
            if (d == 0 && kind != kGeometryPolygon) item.skip = true;
            // A typed 30 becomes -30, so bufferOne shrinks the polygon and cuts the remainder out
            // of it. A distance already negative stays as it is.
            if (r.type == BufferType::Inner && d > 0) d = -d;
            item.distance = d;
            if (item.shape.isEmpty()) item.skip = true;
            item.oid = feature->oid();
            item.values.resize(copied.size());
            if (!item.skip)
                for (size_t k = 0; k < copied.size(); ++k) item.values[k] = feature->value(copied[k].second);
            return true;
        };
        int passed = 0;
        // Receives the items in reading order, which keeps the output's features in the input's
        // order and lets the counters go without locks.
        auto write = [&](Item& item) {
            ++passed;
            if (item.repair == ShapeRepair::Repaired) ++outcome.repaired;
            if (item.repair == ShapeRepair::Impossible) unrepairable.push_back(item.oid);
            const GeometryBuffer* result = item.result == BufferMade::Shape    ? &item.shape
                                           : item.result == BufferMade::Buffer ? &item.made
                                           : item.result == BufferMade::Cut    ? &item.cut
                                                                               : nullptr;
            if (result) {
                ComPtr<IFeature> written = out->newFeature();
                // The shape is in the output's system already: handed over without
                // one, it is stored as it is (no comparison of systems per feature).
                written->setGeometry(kv::engine::makeGeometry(*result).get());
                for (size_t k = 0; k < copied.size(); ++k) written->setValue(copied[k].first, item.values[k]);
                written->store();
                ++outcome.featuresWritten;
            }
            // The 64-bit product matters: 100 times 21.5 million features would overflow an int. A
            // total of 0 would otherwise divide by zero.
            const int now = total > 0 ? static_cast<int>(100LL * passed / total) : 0;
            // Reports only when the whole percentage rises, so at most 100 calls are made here
            // however many features there are.
            if (now > shown) {
                shown = now;
                if (progress) progress(now);
            }
            if (r.tick) r.tick();
        };
        OrderedPipeline<Item> pipeline(r.threads, bufferChunkOf(total, r.threads), cancel);
        // False means the run was cancelled. The reader and both output references are let go
        // before the files are removed.
        if (!pipeline.run(read, work, write)) {
            out = nullptr;
            edit = nullptr;
            reader.reset();
            newFiles.removeNew();
            outcome.result = BufferOutcome::Cancelled;
            return outcome;
        }
        // Flushed inside the try block, so that an error in this last write is reported as a
        // failure too.
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        out = nullptr;
        edit = nullptr;
        return fail(newFiles.withKeptWords(
            QStringLiteral("Writing %1 failed: %2").arg(name, QString::fromStdString(kv::com::errorText(e)))));
    }
    // One distance that is too long fails the whole output, even though the other features were
    // written. At most 20 ids are named, to keep the message readable.
    if (!tooLong.empty()) {
        out = nullptr;
        edit = nullptr;
        QStringList ids;
        for (size_t i = 0; i < tooLong.size() && i < 20; ++i) ids << QString::number(tooLong[i]);
        return fail(QStringLiteral("%1 (features %2)").arg(tooLongText, ids.join(QStringLiteral(", "))));
    }
    // Likewise, one shape beyond repair fails the run. The message names the source file where the
    // input can tell its path.
    if (!unrepairable.empty()) {
        out = nullptr;
        edit = nullptr;
        QString layer = QStringLiteral("the layer");
        if (auto source = kv::com::query<ILayerDataSource>(r.input))
            layer = QFileInfo(QString::fromStdString(source->path())).fileName();
        return fail(UnrepairableShapesText(layer, unrepairable));
    }
    if (progress) progress(100);
    outcome.result = BufferOutcome::Written;
    outcome.message = RepairedShapesText(outcome.repaired);
    return outcome;
}

// The buffers made into a temporary file, then dissolved into the output.
BufferOutcome bufferAndDissolve(const BufferRequest& r, const std::function<void(int)>& progress,
                                const std::atomic<bool>* cancel)
{
    BufferOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    const QString temporary = MakeTempFilePath(QStringLiteral("kvg"), QString());
    const NewOutputFiles temporaryFiles(temporary);
    // Progress: the buffers up to 60, the dissolve from there.
    int shown = -1;
    // Lets only rising values through, so progress never steps back between the two stages.
    // Starting from -1 lets the first 0 pass.
    auto show = [&](int p) {
        if (p <= shown) return;
        shown = p;
        if (progress) progress(p);
    };
    // The first stage works on a copy of the request that differs in its output path and has
    // dissolve turned off; distance, type, filter and threads stay the same.
    BufferRequest first = r;
    first.outputPath = temporary;
    first.dissolve = false;
    // Half of the buffering, 50, shows as 30.
    outcome = bufferInto(first, [&](int p) { show(p * 60 / 100); }, cancel);
    if (outcome.result != BufferOutcome::Written) {
        temporaryFiles.removeNew();
        if (outcome.result == BufferOutcome::Failed)
            outcome.message = QStringLiteral("The buffers for %1 could not be made: %2").arg(name, outcome.message);
        return outcome;
    }
    GeoOutcome dissolved;
    try {
        // Declared inside the try block so that this reference to the temporary file is released
        // before the file is removed below.
        ComPtr<IFeatureClass> buffers = kv::engine::openFeatureClass(temporary.toStdString());
        if (!buffers) {
            dissolved.message = QStringLiteral("The buffers for %1 could not be read back.").arg(name);
        } else {
            GeoControl control;
            control.cancel = cancel;
            control.progress = [&](int p) {
                // Half of the dissolve, 50, shows as 80. The caller's tick is passed on here
                // because the dissolve does not receive the buffer request.
                show(60 + p * 40 / 100);
                if (r.tick) r.tick();
            };
            dissolved = DissolveFeatures({GeoSource{buffers.get(), nullptr}, QString(), {}, r.outputPath}, control);
        }
    } catch (const std::exception& e) {
        dissolved.result = GeoOutcome::Failed;
        dissolved.message = QStringLiteral("Writing %1 failed: %2").arg(name, QString::fromStdString(kv::com::errorText(e)));
    }
    // Reached after success, cancel and failure alike, so the temporary file goes in every case.
    temporaryFiles.removeNew();
    // The buffers of valid shapes are valid: what was repaired was repaired in the first step.
    if (dissolved.result == GeoOutcome::Written) dissolved.message = RepairedShapesText(outcome.repaired);
    outcome.message = dissolved.message;
    // Replaces the number of single buffers with the number of dissolved features. The repaired
    // count stays that of the first stage.
    outcome.featuresWritten = dissolved.featuresWritten;
    outcome.result = dissolved.result == GeoOutcome::Written     ? BufferOutcome::Written
                     : dissolved.result == GeoOutcome::Cancelled ? BufferOutcome::Cancelled
                                                                 : BufferOutcome::Failed;
    if (outcome.result == BufferOutcome::Written) show(100);
    return outcome;
}

}  // namespace

BufferOutcome BufferFeatures(const BufferRequest& r, const std::function<void(int)>& progress,
                             const std::atomic<bool>* cancel)
{
    return r.dissolve ? bufferAndDissolve(r, progress, cancel) : bufferInto(r, progress, cancel);
}

}  // namespace kv::tools
