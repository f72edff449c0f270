#include "tables/FieldCalculation.h"

#include "common/data/FeatureAccess.h"
#include "document/EditUndoGroup.h"
#include "engine/expressions/ExpressionEvaluator.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IEditOperation.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "tables/GeometryMeasures.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using Outcome = kv::tables::FieldCalculationOutcome;

namespace kv::tables {

FieldValue StoredCalculatedValue(int32_t fieldType, const FieldValue& result)
{
    if (const auto* text = std::get_if<std::string>(&result);
        text && text->empty() && !kv::engine::isTextFieldType(fieldType))
        return std::monostate{};
    return result;
}

namespace {

// The evaluator with the variables of the expression bound to field indexes
// once, so that a row is read by index.
class RowCalculator {
public:
    explicit RowCalculator(const FieldCalculation& run) : run_(run) {}

    // Gives the evaluator the text; false with the reason when refused.
    bool setExpression(const std::string& text, IFields* fields, QString& reason)
    {
        if (evaluator_->setExpression(text) != S_OK) {
            reason = QString::fromStdString(evaluator_->errorText());
            return false;
        }
        // The geometry entries are numbers: the variables stay the same from row to row.
        if (bound_) return true;
        const int32_t n = evaluator_->variableCount();
        indexes_.assign(size_t(n), -1);
        for (int32_t i = 0; i < n; ++i) indexes_[size_t(i)] = fields ? fields->find(evaluator_->variableName(i)) : -1;
        bound_ = true;
        return true;
    }

    enum Result { Computed,
                  Skipped,
                  Stop };
    // The value for one row; key names the row in the failure question.
    template <class Row>
    Result compute(Row* row, int64_t key, FieldValue& result)
    {
        for (size_t i = 0; i < indexes_.size(); ++i) {
            // A variable that is no field of the row skips it.
            if (indexes_[i] == -1) return Skipped;
            evaluator_->setVariableAt(int32_t(i), row->value(indexes_[i]));
        }
        if (evaluator_->evaluate(result) == S_OK) return Computed;
        if (!asked_) {
            asked_ = true;
            if (run_.continueAfterFailure &&
                !run_.continueAfterFailure(QString::number(key), QString::fromStdString(evaluator_->errorText())))
                return Stop;
        }
        return Skipped;
    }

private:
    const FieldCalculation& run_;
    ComPtr<IExpressionEvaluator> evaluator_ = kv::com::make<kv::engine::ExpressionEvaluator>();
    std::vector<int32_t> indexes_;
    bool bound_ = false;
    bool asked_ = false;
};

// The index and type of the field to calculate; false when the fields have none of that name.
bool targetField(IFields* fields, const FieldCalculation& run, int32_t& index, int32_t& type, Outcome& out)
{
    index = fields ? fields->find(run.field) : -1;
    ComPtr<IField> field = index >= 0 ? fields->field(index) : ComPtr<IField>();
    if (!field) {
        out.failure = Outcome::NoSuchField;
        out.reason = QString::fromStdString(run.field);
        return false;
    }
    type = field->type();
    return true;
}

// Puts the value into the row and stores it; false (the row's change
// dropped, the reason kept) when the data refuses it.
template <class Row>
bool store(Row* row, int32_t field, const FieldValue& value, Outcome& out)
{
    try {
        row->setValue(field, value);
        row->store();
        ++out.written;
        return true;
    } catch (const kv::com::ComError& err) {
        out.failure = Outcome::ValueRefused;
        out.reason = QString::fromStdString(err.text());
    }
    try {
        row->discard();
    } catch (const kv::com::ComError&) {
    }
    return false;
}

// The features' loop: read by one cursor and stored as they are computed.
void calculateFeatures(IFeatureLayer* layer, IFeatureClass* features, IFeatureFilter* filter,
                       const FieldCalculation& run, Outcome& out)
{
    int32_t field = -1, type = 0;
    ComPtr<IFields> fields = features->fields();
    if (!targetField(fields.get(), run, field, type, out)) return;
    const bool geometry = HasGeometryFunctions(run.expression);
    const int32_t kind = features->geometryKind();
    RowCalculator calculator(run);
    // The text is checked once before any row (the geometry entries as numbers).
    if (!calculator.setExpression(geometry ? ReplaceGeometryFunctions(run.expression, kind, {}) : run.expression,
                                  fields.get(), out.reason)) {
        out.failure = Outcome::ExpressionRefused;
        return;
    }
    ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(features, filter, layer);
    if (!cursor) return;
    FieldValue result;
    QString refused;
    while (ComPtr<IFeature> feature = cursor->next()) {
        if (geometry && !calculator.setExpression(
                            ReplaceGeometryFunctions(run.expression, kind,
                                                     CollectGeometryMeasures(feature->geometry().get())),
                            fields.get(), refused)) {
            ++out.skipped;
            continue;
        }
        const RowCalculator::Result got = calculator.compute(feature.get(), feature->oid(), result);
        if (got == RowCalculator::Stop) {
            out.stopped = true;
            return;
        }
        if (got == RowCalculator::Skipped) {
            ++out.skipped;
            continue;
        }
        if (!kv::com::query<IFeatureEdit>(feature.get())) {
            ++out.skipped;
            continue;
        }
        if (!store(feature.get(), field, StoredCalculatedValue(type, result), out)) return;
    }
}

// One operation of an object from construction to destruction, on every path.
class Operation {
public:
    explicit Operation(IEditOperation* op) : op_(op) { op_->startOperation(); }
    ~Operation() { op_->stopOperation(); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    IEditOperation* op_;
};

QString dataNameOf(IUnknown* object)
{
    if (auto named = kv::com::query<ILayerDataSource>(object)) return QString::fromStdString(named->path());
    if (auto source = kv::com::query<ITableSource>(object)) return QString::fromStdString(source->name());
    return {};
}

// After a run in a session of its own: written whole (saved) or not at all.
void saveOwnSession(IEditOperation* op, Outcome& out)
{
    if (out.failure == Outcome::None && out.written > 0 && op && op->saveEdits() != S_OK) {
        const std::optional<kv::com::ComError> kept = kv::com::takeErrorInfo();
        out.failure = Outcome::SaveFailed;
        out.reason = kept ? QString::fromStdString(kept->text()) : QString();
    }
    if (out.failure != Outcome::None && op) out.written = 0;
}

}  // namespace

Outcome CalculateLayerField(IFeatureLayer* layer, IFeatureFilter* filter, const FieldCalculation& run)
{
    Outcome out;
    ComPtr<IFeatureClass> features = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    auto op = kv::com::query<IEditOperation>(layer);
    auto session = kv::com::query<IEditSession>(layer);
    out.dataName = dataNameOf(features.get());
    if (!features || !op || !session) {
        out.failure = Outcome::NotEditable;
        return out;
    }
    if (session->editState() == 1) {
        // Edited: one operation of the layer, one step of the frame's undo record.
        EditUndoGroup step;
        Operation operation(op.get());
        calculateFeatures(layer, features.get(), filter, run, out);
        return out;
    }
    bool started = false;
    if (op->startEditing(started) != S_OK || !started) {
        out.failure = Outcome::NotEditable;
        out.reason = QString::fromStdString(kv::com::takeErrorInfo().value_or(kv::com::ComError(E_FAIL, IID{})).text());
        return out;
    }
    try {
        Operation operation(op.get());
        calculateFeatures(layer, features.get(), filter, run, out);
    } catch (const kv::com::ComError& err) {
        out.failure = Outcome::ValueRefused;
        out.reason = QString::fromStdString(err.text());
    }
    saveOwnSession(op.get(), out);
    // Whatever was not saved goes with the session.
    op->stopEditing();
    return out;
}

Outcome CalculateTableField(ITable* table, const std::vector<int32_t>& positions, const FieldCalculation& run)
{
    Outcome out;
    if (!table) return out;
    out.dataName = dataNameOf(table);
    ComPtr<IFields> fields = table->tableFields();
    int32_t field = -1, type = 0;
    if (!targetField(fields.get(), run, field, type, out)) return out;
    RowCalculator calculator(run);
    if (!calculator.setExpression(run.expression, fields.get(), out.reason)) {
        out.failure = Outcome::ExpressionRefused;
        return out;
    }
    // A table that keeps sessions and is not edited gets one of its own, saved at the end.
    auto session = kv::com::query<IEditSession>(table);
    const bool ownSession = session && session->editState() != 1;
    if (ownSession && !session->startEdit()) {
        out.failure = Outcome::NotEditable;
        return out;
    }
    const int32_t count = positions.empty() ? table->rowCount() : int32_t(positions.size());
    FieldValue result;
    try {
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<ITableRow> row = table->row(positions.empty() ? i : positions[size_t(i)]);
            const RowCalculator::Result got =
                row ? calculator.compute(row.get(), row->id(), result) : RowCalculator::Skipped;
            if (got == RowCalculator::Stop) {
                out.stopped = true;
                break;
            }
            if (got == RowCalculator::Skipped) {
                ++out.skipped;
                continue;
            }
            if (!store(row.get(), field, StoredCalculatedValue(type, result), out)) break;
        }
    } catch (const kv::com::ComError& err) {
        out.failure = Outcome::ValueRefused;
        out.reason = QString::fromStdString(err.text());
    }
    if (!ownSession) return out;
    saveOwnSession(kv::com::query<IEditOperation>(table).get(), out);
    // A session without a save of its own writes its rows as it ends; one with
    // drops what was not saved.
    session->endEdit();
    return out;
}

}  // namespace kv::tables
