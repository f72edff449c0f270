/*
 * Copies a layer's features into a new output whose format is chosen from the path. The output
 * fields are planned first, with a list of the source positions they come from, then the class is
 * created by the route its format needs. One loop reads each feature, shortens long texts,
 * projects the shape if asked and stores it, splitting multipoints for KVG. After the class
 * exists, a cancel or an exception goes through one undo step that lets go of the output before
 * removing it. The type code shown for a path follows the same choice of format, kind and Z as the
 * export.
 */
#include "tools/FeatureExport.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/data/OutputFeatureClass.h"
#include "common/files/UniqueNames.h"
#include "common/layers/LayerFunctions.h"
#include "engine/carto/IMapLayer.h"
#include "engine/formats/DataFormat.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/ShapeCodes.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "tools/NewOutputFiles.h"
#include "tools/TextFieldLimit.h"

using kv::com::ComPtr;
namespace shapecode = kv::engine::shapecode;

namespace kv::tools {

namespace {

// Whether the layer's data has Z values (M alone is no Z).
bool exportSourceHasZ(IFeatureClass* fc)
{
    // The two file formats are judged by their shape code, which tells Z from M; other classes
    // answer for themselves.
    if (auto kvg = kv::com::query<IKvgFeatureClass>(fc)) return shapecode::kvgHasZ(kvg->shapeCode());
    if (auto shp = kv::com::query<IShapefileFeatureClass>(fc)) return shapecode::shapefileHasZ(shp->shapeCode());
    return fc && fc->hasZ();
}

enum class ExportFormat { None, Kvg, Shapefile, GeoPackage, Csv };

// The format table is asked in a fixed order and the first match wins. None makes the export stop
// before it touches the layer or the disk.
ExportFormat exportFormatOf(const QString& path)
{
    const auto& formats = kv::engine::dataFormats();
    if (formats.is(path.toStdString(), "kvg")) return ExportFormat::Kvg;
    if (formats.is(path.toStdString(), "shapefile")) return ExportFormat::Shapefile;
    if (formats.is(path.toStdString(), "gpkg")) return ExportFormat::GeoPackage;
    if (formats.is(path.toStdString(), "csv")) return ExportFormat::Csv;
    return ExportFormat::None;
}

// A comma-separated file: the attributes in columns, the shape as well-known
// text in the first (GDAL's CSV writer, through the format table).
ComPtr<IFeatureClass> createCsvClass(const QString& path, int32_t kind, bool multipoint, bool withZ, IFields* fields,
                                     ISpatialReference* sr)
{
    kv::engine::NewClass spec;
    spec.path = path.toStdString();
    spec.kind = kind;
    spec.multipoint = multipoint;
    spec.withZ = withZ;
    spec.fields = fields;
    spec.sr = sr;
    return kv::engine::dataFormats().byId("csv")->create(spec);
}

// A new feature class in a database: named after the layer, with "_1",
// "_2", ... when the database holds that name already.
ComPtr<IFeatureClass> createDatabaseClass(const QString& path, IFeatureLayer* layer, int32_t kind, bool multipoint,
                                          bool withZ, IFields* fields, ISpatialReference* sr, QString& className)
{
    const kv::engine::DataFormat* format = kv::engine::dataFormats().byId("gpkg");
    QStringList names;
    // Class names are listed only when the file exists; a new database has none to collide with.
    if (QFileInfo::exists(path))
        for (const std::string& n : format->classNames(path.toStdString())) names << QString::fromStdString(n);
    QString base;
    if (auto named = kv::com::query<IMapLayer>(layer)) base = QString::fromStdString(named->name());
    if (base.isEmpty()) base = QStringLiteral("Export");
    // The name also goes back to the caller, whose undo needs it to remove just this class from a
    // database that held others.
    className = MakeUniqueNameInList(base, names, QStringLiteral("_"), 1);
    kv::engine::NewClass spec;
    spec.path = path.toStdString();
    spec.name = className.toStdString();
    spec.geometryField = "GEOMETRY";
    spec.kind = kind;
    spec.multipoint = multipoint;
    spec.withZ = withZ;
    spec.fields = fields;
    spec.sr = sr;
    // The database holds the new class whole, or (the export cut short) not at all.
    spec.wholeOrAbsent = true;
    return format->create(spec);
}

// The output's fields: the layer's attribute fields (not its key) with
// their positions in the source, text fields no wider than the output holds.
ComPtr<kv::engine::FieldsEdit> exportSchema(IFields* source, std::vector<int32_t>& from, std::vector<bool>& text)
{
    // Output field k takes its value from source position from[k], and text[k] tells whether it
    // must be fitted. With a key field, NAME and POP as source fields, from becomes 1, 2 for
    // output fields 0, 1. Both lists must grow together with the fields, since the copying loop
    // relies on equal positions.
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    for (int32_t i = 0, n = source ? source->count() : 0; i < n; ++i) {
        ComPtr<IField> f = source->field(i);
        if (!f || f->type() == kv::engine::kObjectIdFieldType) continue;
        const bool isText = kv::engine::isTextFieldType(f->type());
        int32_t length = f->length();
        // A text field without a stated length gets the full width the output allows; a shorter
        // stated length is kept.
        if (isText && (length <= 0 || length > kOutputTextFieldLength)) length = kOutputTextFieldLength;
        int32_t precision = 0;
        if (auto p = f.query<IFieldPrecision>()) precision = p->precision();
        fields->add(kv::com::make<kv::engine::FieldDefinition>(f->name(), f->type(), length, precision).query<IField>());
        from.push_back(i);
        text.push_back(isText);
    }
    // The made-up field leaves from empty, and that is how the export knows to fill it with 0.
    if (from.empty())
        fields->add(kv::com::make<kv::engine::FieldDefinition>("Id", kv::engine::kFieldTypeInt32, 9).query<IField>());
    return fields;
}

}  // namespace

QStringList ExportFeatureEndings()
{
    QStringList endings;
    // Offers the first ending of each format and passes over an id the format table does not hold.
    for (const char* id : {"kvg", "shapefile", "gpkg", "csv"})
        if (const kv::engine::DataFormat* f = kv::engine::dataFormats().byId(id))
            endings << QString::fromStdString(f->endings().front());
    return endings;
}

int32_t ExportFeatureTypeCode(IFeatureLayer* layer, const QString& path)
{
    ComPtr<IFeatureClass> fc = layer ? layer->featureClass() : nullptr;
    if (!fc) return 0;
    const int32_t kind = fc->geometryKind();
    // Any kind other than line or polygon is treated as point; the export makes the same choice,
    // so the two must be changed together.
    const int32_t known = kind == kGeometryLine || kind == kGeometryPolygon ? kind : kGeometryPoint;
    const bool withZ = exportSourceHasZ(fc.get());
    switch (exportFormatOf(path)) {
    case ExportFormat::Kvg: return shapecode::kvgOfKind(known, withZ);
    case ExportFormat::Shapefile:
    case ExportFormat::GeoPackage:
    case ExportFormat::Csv: return shapecode::shapefileOfKind(known, IsMultiPointLayer(layer), withZ);
    case ExportFormat::None: break;
    }
    return 0;
}

FeatureExportOutcome ExportLayerFeatures(const FeatureExportRequest& request, const std::function<void(int)>& progress,
                                         const std::atomic<bool>* cancel)
{
    // The result starts as Failed, so the early returns below need to set just the message, or the
    // result when the path is of no known format.
    FeatureExportOutcome outcome;
    const QString name = QFileInfo(request.path).fileName();
    const ExportFormat format = exportFormatOf(request.path);
    if (format == ExportFormat::None) {
        outcome.result = FeatureExportOutcome::NotAFeatureFile;
        return outcome;
    }
    ComPtr<IFeatureClass> fc = request.layer ? request.layer->featureClass() : nullptr;
    ComPtr<IFields> layerFields = request.layer ? GetLayerFields(request.layer) : nullptr;
    if (!fc || !layerFields) {
        // Nothing is made for a layer whose fields cannot be read.
        outcome.message = QStringLiteral("%1 was not written: the layer's features cannot be read.").arg(name);
        return outcome;
    }
    std::vector<int32_t> from;
    std::vector<bool> text;
    ComPtr<kv::engine::FieldsEdit> fields = exportSchema(layerFields.get(), from, text);
    const bool madeUp = from.empty();

    const int32_t kind = fc->geometryKind();
    const int32_t known = kind == kGeometryLine || kind == kGeometryPolygon ? kind : kGeometryPoint;
    const bool multipoint = IsMultiPointLayer(request.layer);
    // KVG files have no multipoints: each member becomes a point of its own.
    const bool splitMembers = multipoint && format == ExportFormat::Kvg;
    const bool withZ = exportSourceHasZ(fc.get());
    // Set up before the output is created, as undo later asks it to remove the files that are new.
    const NewOutputFiles newFiles(request.path);
    QString reason;
    ComPtr<IFeatureClass> out;
    if (format == ExportFormat::GeoPackage) {
        // The database and CSV routes report failure by throwing, the other route through reason
        // and a null class. Catching here brings them all to the one check below.
        try {
            out = createDatabaseClass(request.path, request.layer, known, multipoint, withZ, fields.get(), request.sr,
                                      outcome.className);
        } catch (const std::exception& e) {
            reason = QString::fromStdString(kv::com::errorText(e));
        }
    } else if (format == ExportFormat::Csv) {
        try {
            out = createCsvClass(request.path, known, multipoint, withZ, fields.get(), request.sr);
        } catch (const std::exception& e) {
            reason = QString::fromStdString(kv::com::errorText(e));
        }
    } else {
        out = CreateOutputFeatureClass(multipoint && format == ExportFormat::Shapefile, fc.get(), request.path, known,
                                       fields.get(), request.sr, 0, withZ ? 1 : 2, &reason);
    }
    if (!out) {
        outcome.message = QStringLiteral("%1 could not be created: %2").arg(name, reason);
        return outcome;
    }
    // May be null when the class offers no edit interface; the flush at the end is then left out.
    auto edit = kv::com::query<IFeatureClassEdit>(out);
    // Both references are dropped before the removal, because files still held open may not be
    // deletable. The outcome is changed in place and also returned as a copy, so the cancel path
    // can return it directly while the failure path adds its message afterwards.
    auto undo = [&](FeatureExportOutcome::Result result) {
        out = nullptr;
        edit = nullptr;
        newFiles.removeNew();
        // In a database that was there before, only the new class goes.
        if (!outcome.className.isEmpty() && QFileInfo::exists(request.path)) {
            try {
                kv::engine::dataFormats().byId("gpkg")->remove(request.path.toStdString(), outcome.className.toStdString());
            } catch (const std::exception&) {
                // The run's own failure, told to the user, is what matters here.
            }
        }
        outcome.result = result;
        return outcome;
    };

    ComPtr<ISpatialReference> layerSr;
    if (auto ds = kv::com::query<IVovDataset>(fc)) layerSr = ds->spatialReference();
    // Reused for all features; each position is overwritten before a feature is written.
    std::vector<kv::engine::FieldValue> values(from.size());
    kv::engine::GeometryBuffer members, member;
    // A buffer for a single point: one part with one path, whose vertices run from 0 up to but not
    // including 1. Only its coordinates change from member to member.
    member.type = kv::engine::GeometryType::Point;
    member.pathStart = {0, 1};
    member.partStart = {0, 1};
    member.partType = {kv::engine::GeometryType::Point};
    // Stores one output feature from the current values and the given shape. A null shape gives a
    // feature with attributes and no geometry. The count rises after store, so a feature whose
    // storing throws is not counted.
    auto write = [&](IGeometry* shape) {
        ComPtr<IFeature> target = out->newFeature();
        if (!target) return;
        if (shape) target->setGeometry(shape);
        if (madeUp) target->setValue(0, int64_t(0));
        for (size_t k = 0; k < from.size(); ++k) target->setValue(int32_t(k), values[k]);
        target->store();
        ++outcome.features;
    };
    int shown = 0;
    if (progress) progress(0);
    try {
        // A worker passes its own reading copy here, while the layer still supplies the kind, the
        // Z and the coordinate system.
        IFeatureClass* reader = request.reader ? request.reader : fc.get();
        ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(reader, request.filter, request.layer);
        int64_t done = 0;
        for (ComPtr<IFeature> f = cursor ? cursor->next() : nullptr; f; f = cursor->next()) {
            // Relaxed order is enough, since the flag carries no other data between threads. A
            // cancel set during tick is seen at the next feature, after the current one has been
            // written.
            if (cancel && cancel->load(std::memory_order_relaxed)) return undo(FeatureExportOutcome::Cancelled);
            if (request.tick) request.tick();
            for (size_t k = 0; k < from.size(); ++k) {
                values[k] = f->value(from[k]);
                if (text[k])
                    if (auto* s = std::get_if<std::string>(&values[k]); s && FitOutputText(*s)) ++outcome.shortened;
            }
            ComPtr<IGeometry> shape = f->geometry();
            if (shape && request.project && request.sr) {
                // Projection needs to know the system the coordinates are in, so a shape that
                // carries none takes the layer's first.
                if (!shape->spatialReference() && layerSr) shape->setSpatialReference(layerSr.get());
                shape = shape->project(request.sr);
            }
            // A multipoint with three members gives three features with the same attributes. A
            // shape that is missing or cannot be turned into a buffer goes to the plain write
            // below.
            if (splitMembers && shape && kv::engine::geometryToBuffer(shape.get(), members)) {
                member.hasZ = members.hasZ;
                // Z has one entry or none, matching hasZ, and is set anew for each shape.
                member.z.assign(members.hasZ ? 1 : 0, 0.0);
                for (size_t v = 0; v < members.vertexCount(); ++v) {
                    member.xy = {members.xy[2 * v], members.xy[2 * v + 1]};
                    if (members.hasZ) member.z[0] = members.z[v];
                    write(kv::engine::makeGeometry(member, shape->spatialReference().get()).get());
                }
            } else {
                write(shape.get());
            }
            // Counts source features, not written ones, so split multipoints do not push progress
            // ahead of request.count.
            ++done;
            if (request.count > 0) {
                // With a count of 300, feature 150 gives 50. The cap holds if more features arrive
                // than were counted, and progress is called only when the number rises.
                const int now = int(std::min<int64_t>(100, done * 100 / request.count));
                if (now > shown && progress) progress(shown = now);
            }
        }
        // Inside the try, so that a failure on the last writes is undone like any other.
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        // The text is taken before undo runs, and the message is set after it, naming the file and
        // the first cause.
        const QString why = QString::fromStdString(kv::com::errorText(e));
        undo(FeatureExportOutcome::Failed);
        outcome.message = QStringLiteral("Writing %1 failed: %2").arg(name, why);
        return outcome;
    }
    if (progress) progress(100);
    outcome.result = FeatureExportOutcome::Written;
    return outcome;
}

}  // namespace kv::tools
