#include "tools/AddXYData.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "common/data/OutputFeatureClass.h"
#include "engine/data/DataFormat.h"
#include "engine/data/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"
#include "tools/NewOutputFiles.h"
#include "tools/TextFieldLimit.h"

using kv::com::ComPtr;

namespace kv::tools {

double CoordinateOfValue(const kv::engine::FieldValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Wholly a decimal number: no blanks, no sign but a leading minus.
        if (s->empty() || s->front() == ' ' || s->back() == ' ' || s->front() == '+') return 0.0;
    }
    const std::optional<double> n = kv::engine::toNumber(value);
    return n && std::isfinite(*n) ? *n : 0.0;
}

bool CanHoldCoordinates(int32_t fieldType, bool untypedTable)
{
    if (fieldType == kv::engine::kObjectIdFieldType) return false;
    return kv::engine::isNumericFieldType(fieldType) || (untypedTable && kv::engine::isTextFieldType(fieldType));
}

bool IsUntypedTable(ITable* table)
{
    auto data = kv::com::query<ILayerDataSource>(table);
    if (!data) return false;
    const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(data->path());
    if (!format) return false;
    const std::string_view id = format->id();
    return id == "csv" || id == "text";
}

XYOutcome WriteXYPoints(const XYRequest& request, const std::function<void(int)>& progress,
                        const std::atomic<bool>* cancel)
{
    XYOutcome outcome;
    const QString name = QFileInfo(request.path).fileName();
    ComPtr<IFields> source = request.table ? request.table->tableFields() : nullptr;
    if (!source) {
        outcome.message = QStringLiteral("%1 was not written: the table cannot be read.").arg(name);
        return outcome;
    }
    // The table's fields without its key; text fields get the output's text
    // width. The table's own descriptions stay as they are.
    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    std::vector<int32_t> from;  // output position -> table position
    std::vector<bool> text;
    for (int32_t i = 0, n = source->count(); i < n; ++i) {
        ComPtr<IField> f = source->field(i);
        if (!f || f->type() == kv::engine::kObjectIdFieldType) continue;
        const bool isText = kv::engine::isTextFieldType(f->type());
        int32_t precision = 0;
        if (auto p = f.query<IFieldPrecision>()) precision = p->precision();
        fields->add(kv::com::make<kv::engine::FieldDefinition>(f->name(), f->type(),
                                                               isText ? kOutputTextFieldLength : f->length(), precision)
                        .query<IField>());
        from.push_back(i);
        text.push_back(isText);
    }
    const bool withZ = request.zField >= 0;
    const NewOutputFiles newFiles(request.path);
    QString reason;
    ComPtr<IFeatureClass> out = CreateOutputFeatureClass(false, nullptr, request.path, kGeometryPoint, fields.get(),
                                                         request.sr, 65001, withZ ? 1 : 2, &reason);
    if (!out) {
        outcome.message = QStringLiteral("%1 could not be created: %2").arg(name, reason);
        return outcome;
    }
    auto edit = kv::com::query<IFeatureClassEdit>(out);
    auto undo = [&](XYOutcome::Result result) {
        out = nullptr;
        edit = nullptr;
        newFiles.removeNew();
        outcome.result = result;
        return outcome;
    };

    kv::engine::GeometryBuffer point;
    point.type = kv::engine::GeometryType::Point;
    point.hasZ = withZ;
    point.xy.assign(2, 0.0);
    if (withZ) point.z.assign(1, 0.0);
    point.pathStart = {0, 1};
    point.partStart = {0, 1};
    point.partType = {kv::engine::GeometryType::Point};
    const int64_t total = request.table->rowCount();
    int shown = 0;
    if (progress) progress(0);
    try {
        ComPtr<ITableCursor> rows = request.table->rows(nullptr);
        for (ComPtr<ITableRow> row = rows ? rows->nextRow() : nullptr; row; row = rows->nextRow()) {
            if (cancel && cancel->load(std::memory_order_relaxed)) return undo(XYOutcome::Cancelled);
            point.xy[0] = CoordinateOfValue(row->value(request.xField));
            point.xy[1] = CoordinateOfValue(row->value(request.yField));
            if (withZ) point.z[0] = CoordinateOfValue(row->value(request.zField));
            ComPtr<IFeature> feature = out->newFeature();
            if (!feature) continue;
            feature->setGeometry(kv::engine::makeGeometry(point, request.sr).get());
            for (size_t k = 0; k < from.size(); ++k) {
                kv::engine::FieldValue value = row->value(from[k]);
                if (text[k])
                    if (auto* s = std::get_if<std::string>(&value); s && FitOutputText(*s)) ++outcome.shortened;
                feature->setValue(int32_t(k), value);
            }
            feature->store();
            ++outcome.points;
            if (total > 0) {
                const int now = int(std::min<int64_t>(100, outcome.points * 100 / total));
                if (now > shown && progress) progress(shown = now);
            }
        }
        if (edit) edit->flush();
    } catch (const std::exception& e) {
        const QString why = QString::fromStdString(kv::com::errorText(e));
        undo(XYOutcome::Failed);
        outcome.message = QStringLiteral("Writing %1 failed: %2").arg(name, why);
        return outcome;
    }
    if (progress) progress(100);
    outcome.result = XYOutcome::Written;
    return outcome;
}

}  // namespace kv::tools
