/*
 * Writes features into a staged output and moves it to its path at the end. open() must succeed
 * before write(), which stores one feature at a time through the class open() created. writeAll()
 * wraps the caller's writing loop, turns its exceptions into a message and calls finish(), which
 * flushes, releases the class and commits the staged files. After finish() has released the class,
 * no more features can be written.
 */
#include "tools/GeoFeatureWriter.h"

#include <QFileInfo>

#include "common/data/OutputFeatureClass.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::tools {

bool GeoFeatureWriter::open(IFeatureClass* source, int32_t kind, bool multipoint, IFields* fields,
                            ISpatialReference* sr, QString* reason)
{
    if (!output_.ready(reason)) return false;
    QString why;
    out_ = CreateOutputFeatureClass(multipoint, source, output_.stagingPath(), kind, fields, sr, 0, 2, &why);
    if (!out_) {
        if (reason)
            *reason = QStringLiteral("%1 could not be created: %2%3")
                          .arg(QFileInfo(path_).fileName(), output_.inUserTerms(why), output_.keptWords());
        return false;
    }
    edit_ = kv::com::query<IFeatureClassEdit>(out_);
    // Shapes are built in the system the created class reports, not in the sr argument; it stays
    // null if the class is no IVovDataset.
    if (auto ds = kv::com::query<IVovDataset>(out_)) sr_ = ds->spatialReference();
    fields_ = out_->fields();
    return true;
}

void GeoFeatureWriter::write(const kv::engine::GeometryBuffer& shape, const std::vector<kv::engine::FieldValue>& values)
{
    ComPtr<IFeature> feature = out_->newFeature();
    feature->setGeometry(kv::engine::makeGeometry(shape, sr_.get()).get());
    // The index in values is the output field's position, so a skipped NULL does not shift the
    // values after it.
    for (size_t i = 0; i < values.size(); ++i)
        if (!kv::engine::isNull(values[i])) feature->setValue(static_cast<int32_t>(i), values[i]);
    feature->store();
    ++written_;
}

GeoOutcome GeoFeatureWriter::writeAll(const std::function<bool()>& body, GeoProgress& progress)
{
    GeoOutcome outcome;
    try {
        // A cancelled body returns before finish(), so the staged files are never committed to the
        // path.
        if (!body()) {
            outcome.result = GeoOutcome::Cancelled;
            return outcome;
        }
    } catch (const std::exception& e) {
        outcome.message = QStringLiteral("Writing %1 failed: %2%3")
                              .arg(QFileInfo(path_).fileName(),
                                   output_.inUserTerms(QString::fromStdString(kv::com::errorText(e))), output_.keptWords());
        return outcome;
    }
    if (!finish(&outcome.message)) return outcome;
    outcome.featuresWritten = written_;
    outcome.result = GeoOutcome::Written;
    progress.at(100);
    return outcome;
}

bool GeoFeatureWriter::finish(QString* reason)
{
    try {
        if (edit_) edit_->flush();
    } catch (const std::exception& e) {
        if (reason)
            *reason = QStringLiteral("Writing %1 failed: %2%3")
                          .arg(QFileInfo(path_).fileName(),
                               output_.inUserTerms(QString::fromStdString(kv::com::errorText(e))), output_.keptWords());
        return false;
    }
    // The class closes its files when released; only then can they move.
    edit_ = nullptr;
    fields_ = nullptr;
    out_ = nullptr;
    if (output_.commit(reason)) return true;
    // The commit's own reason may already say that the older data is as it was; the check avoids
    // saying it twice.
    if (reason && !reason->contains(QLatin1String("as it was"))) *reason += output_.keptWords();
    return false;
}

}  // namespace kv::tools
