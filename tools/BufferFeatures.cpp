#include "tools/BufferFeatures.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <charconv>
#include <vector>

#include "common/data/OutputFeatureClass.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/GeometryOps.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComError.h"
#include "tools/BufferDistance.h"

using kv::com::ComPtr;
using kv::engine::GeometryBuffer;

namespace kv::tools {

namespace {

// The files beside the output that share its base name (a shapefile is several).
QSet<QString> outputFileSet(const QString& path)
{
    const QFileInfo info(path);
    QSet<QString> names;
    const QDir dir = info.absoluteDir();
    for (const QString& n : dir.entryList({info.completeBaseName() + QStringLiteral(".*")}, QDir::Files))
        names.insert(dir.filePath(n));
    return names;
}

// Removes the files of the output's set that were not there before the run.
void removeNewFiles(const QString& path, const QSet<QString>& before)
{
    for (const QString& f : outputFileSet(path))
        if (!before.contains(f)) QFile::remove(f);
}

bool isGeographic(IFeatureClass* fc)
{
    auto ds = kv::com::query<IVovDataset>(fc);
    return ds && kv::com::query<IGeographicCoordinateSystem>(ds->spatialReference());
}

}  // namespace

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
        const auto [end, ec] = std::from_chars(first, last, parsed);
        return ec == std::errc() && end == last ? parsed : 0;
    }
    return 0;
}

BufferOutcome BufferFeatures(const BufferRequest& r, const std::function<void(int)>& progress,
                             const std::atomic<bool>* cancel)
{
    BufferOutcome outcome;
    const QString name = QFileInfo(r.outputPath).fileName();
    if (!r.input) {
        outcome.message = QStringLiteral("There is no layer to buffer into %1.").arg(name);
        return outcome;
    }
    const QSet<QString> before = outputFileSet(r.outputPath);
    auto fail = [&](const QString& why) {
        removeNewFiles(r.outputPath, before);
        outcome.result = BufferOutcome::Failed;
        outcome.message = why;
        return outcome;
    };
    const int kind = r.input->geometryKind();
    QString reason;
    ComPtr<IFeatureClass> out =
        CreateOutputFeatureClass(false, r.input, r.outputPath, kGeometryPolygon, nullptr, nullptr, 0, 2, &reason);
    if (!out) return fail(QStringLiteral("%1 could not be created: %2").arg(name, reason));
    auto edit = kv::com::query<IFeatureClassEdit>(out);
    ComPtr<ISpatialReference> sr;
    if (auto ds = kv::com::query<IVovDataset>(out)) sr = ds->spatialReference();

    // The output's fields take the input's values by name: a format may leave out a field it cannot hold.
    ComPtr<IFields> inFields = r.input->fields();
    ComPtr<IFields> outFields = out->fields();
    std::vector<std::pair<int32_t, int32_t>> copied;
    for (int32_t j = 0; j < outFields->count(); ++j) {
        const int32_t i = inFields->find(outFields->field(j)->name());
        if (i >= 0) copied.emplace_back(j, i);
    }

    const bool geographic = isGeographic(r.input);
    const double fixed = BufferDistanceInMapUnits(r.distance, r.unitCode, geographic);
    const int total = r.input->featureCount(r.filter);
    int handled = 0;
    int shown = 0;
    if (progress) progress(0);
    GeometryBuffer shape;
    GeometryBuffer made;
    GeometryBuffer cut;
    try {
        ComPtr<IFeatureCursor> cursor = r.input->search(r.filter);
        while (ComPtr<IFeature> feature = cursor ? cursor->next() : ComPtr<IFeature>()) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                out = nullptr;
                edit = nullptr;
                removeNewFiles(r.outputPath, before);
                outcome.result = BufferOutcome::Cancelled;
                return outcome;
            }
            ++handled;
            if (r.tick) r.tick();
            double d = fixed;
            if (r.fieldIndex >= 0) {
                d = BufferDistanceInMapUnits(DistanceOfValue(feature->value(r.fieldIndex)), r.unitCode, geographic);
                if (d < 0) continue;
            }
            if (d == 0 && kind != kGeometryPolygon) continue;
            if (r.type == BufferType::Inner && d > 0) d = -d;
            ComPtr<IGeometry> input = feature->geometry();
            if (!input || !kv::engine::geometryToBuffer(input.get(), shape) || shape.isEmpty()) continue;
            const GeometryBuffer* result = nullptr;
            if (d == 0) {
                result = &shape;
            } else if (kv::engine::ops::buffer(shape, d, r.quadrant, made) && !made.isEmpty()) {
                result = &made;
                if (r.type == BufferType::Outer &&
                    kv::engine::ops::overlay(made, shape, kv::engine::ops::Overlay::Difference, cut))
                    result = &cut;
                else if (r.type == BufferType::Inner &&
                         kv::engine::ops::overlay(shape, made, kv::engine::ops::Overlay::Difference, cut))
                    result = &cut;
            } else if (r.type == BufferType::Inner) {
                result = &shape;
            }
            if (result) {
                ComPtr<IFeature> written = out->newFeature();
                written->setGeometry(kv::engine::makeGeometry(*result, sr.get()).get());
                for (const auto& [j, i] : copied) written->setValue(j, feature->value(i));
                written->store();
                ++outcome.featuresWritten;
            }
            const int now = total > 0 ? static_cast<int>(100LL * handled / total) : 0;
            if (now > shown) {
                shown = now;
                if (progress) progress(now);
            }
        }
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        out = nullptr;
        edit = nullptr;
        return fail(QStringLiteral("Writing %1 failed: %2").arg(name, QString::fromStdString(kv::com::errorText(e))));
    }
    if (progress) progress(100);
    outcome.result = BufferOutcome::Written;
    return outcome;
}

}  // namespace kv::tools
