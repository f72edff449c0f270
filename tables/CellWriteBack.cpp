/*
 * Carries a typed cell text into a record and back to the cell. Both WriteCellText overloads find
 * the record and the field definition from the grid position, convert the text by the field's
 * type, refuse one that is too long, and write the rest. They differ in how the record is found
 * and stored: a feature by its key, inside an undo step and a layer operation, a table row by its
 * position. Errors thrown by the put or the store are caught in the write helpers and come back as
 * an empty result or false, which showWritten turns into the cell's text and the message.
 */
#include "tables/CellWriteBack.h"

#include "common/data/FeatureAccess.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "document/EditUndoGroup.h"
#include "document/IFrameEditing.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "platform/framework/TypedNumber.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/LayerTableWindow.h"
#include "tables/StandaloneTableWindow.h"

using kv::tables::TableWindow;
using kv::tables::LayerTableWindow;
using kv::tables::StandaloneTableWindow;
using kv::engine::FieldValue;

FieldValue TypedFieldValue(int32_t fieldType, const QString& text)
{
    const bool textField = kv::engine::isTextFieldType(fieldType);
    // Only a text with no characters at all becomes null; the test comes before any trimming, so a
    // text of spaces goes on to the steps below.
    if (text.isEmpty() && !textField) return std::monostate{};
    if (kv::engine::isNumericFieldType(fieldType)) {
        double number = 0;
        if (kv::framework::ReadTypedNumber(text.trimmed(), number)) {
            // A whole number goes to an integer field as int64_t: 12.0 equals its integer form and
            // becomes 12. With 12.5 the integer form is 12, the two differ, and the double 12.5 is
            // handed on, so nothing is rounded here.
            if (kv::engine::isIntegerFieldType(fieldType) && number == double(int64_t(number)))
                return int64_t(number);
            return number;
        }
    }
    // Reached by text fields, by types that are not numeric, and by a numeric field whose text did
    // not read as a number. The text goes on untrimmed, so leading and trailing spaces are kept.
    return text.toStdString();
}

LayerOperation::LayerOperation(IUnknown* layer) : operation_(kv::com::query<IEditOperation>(layer))
{
    if (operation_) operation_->startOperation();
}

LayerOperation::~LayerOperation()
{
    // Also runs while an exception from the store unwinds, so a started operation is stopped
    // before the catch block in WriteFeatureValue drops the change.
    if (operation_) operation_->stopOperation();
}

std::optional<FieldValue> WriteFeatureValue(IUnknown* layer, IFeature* feature, int32_t field, const FieldValue& value,
                                            QString* refusal)
{
    // Asked for before the value is touched, since both the store and the discard need this
    // interface.
    auto edit = kv::com::query<IFeatureEdit>(feature);
    if (!edit) return std::nullopt;
    try {
        feature->setValue(field, value);
    } catch (const kv::com::ComError& e) {
        // Only a refused put fills *refusal; other errors and a failed store leave it as it was,
        // and the user then gets the general message without details.
        if (refusal && e.result() == E_INVALIDARG) *refusal = QString::fromStdString(e.text());
        edit->discard();
        return std::nullopt;
    }
    try {
        // The order of these two matters: locals are destroyed in reverse, so the layer's
        // operation stops while the undo group is still open.
        EditUndoGroup step;
        LayerOperation operation(layer);
        edit->store();
    } catch (const kv::com::ComError&) {
        edit->discard();
        return std::nullopt;
    }
    return feature->value(field);
}

// The put and the store fail separately, and each failure discards the row's change. The error's
// text is not passed on, so the caller learns only that the write failed.
bool WriteRowValue(ITableRow* row, int32_t field, const FieldValue& value)
{
    if (!row) return false;
    try {
        row->setValue(field, value);
    } catch (const kv::com::ComError&) {
        row->discard();
        return false;
    }
    try {
        row->store();
    } catch (const kv::com::ComError&) {
        row->discard();
        return false;
    }
    return true;
}

QString TextTooLongForField(IField* field, const FieldValue& value)
{
    const auto* text = std::get_if<std::string>(&value);
    if (!field || !text || !kv::engine::isTextFieldType(field->type()) || field->length() <= 0) return {};
    // Counted as code points: a character outside the basic plane takes two units in a QString but
    // counts as one here. With a length of 10, ten such characters pass and eleven are refused.
    const qsizetype characters = QString::fromStdString(*text).toUcs4().size();
    if (characters <= field->length()) return {};
    // One arg call with all three texts fills the places in a single pass, so a "%1" inside a
    // field name is not replaced.
    return QStringLiteral("The text has %1 characters, but the field %2 holds %3 characters.")
        .arg(QString::number(characters), QString::fromStdString(field->name()), QString::number(field->length()));
}

// Does not look at what the refusal says. It relies on WriteCellText having ruled out a text with
// too many characters first.
QString TextRefusedForLength(IField* field, const FieldValue& value, const QString& refusal)
{
    if (refusal.isEmpty() || !field || !std::holds_alternative<std::string>(value) ||
        !kv::engine::isTextFieldType(field->type()))
        return {};
    return refusal;
}

void ReportCellWriteFailed(QWidget* parent, const QString& reason, const QString& details)
{
    const unsigned flags = kv::framework::MB_OK | kv::framework::MB_ICONERROR;
    if (!reason.isEmpty()) kv::framework::UiSeam::messageBox(reason, QString(), flags, parent);
    else
        kv::framework::UiSeam::messageBoxWithDetails(LoadLocalizedString(kv::ids::IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY),
                                                     details, QString(), flags, parent);
}

namespace {

// The feature a grid row holds the key of; none when it no longer exists.
kv::com::ComPtr<IFeature> featureOfRow(LayerTableWindow& window, int row)
{
    kv::com::ComPtr<IFeatureLayer> layer = window.layer();
    kv::com::ComPtr<IFeatureClass> features = layer ? layer->featureClass() : kv::com::ComPtr<IFeatureClass>();
    const int32_t key = window.grid()->GetRowData(row);
    // Rows below 1 and negative keys stand for no feature.
    if (!features || row < 1 || key < 0) return {};
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->addId(key);
    auto cursor = OpenFeatureCursor(features.get(), static_cast<IFeatureFilter*>(filter.get()), layer.get());
    return cursor ? cursor->next() : kv::com::ComPtr<IFeature>();
}

// The cell after a write: the stored value as the page shows values (the
// text typed when it reads back null); after a refusal its cached text, and
// the user is told.
bool showWritten(kv::tables::TableWindow& window, int row, int data, const std::optional<FieldValue>& stored,
                 QString& text, const QString& refusal = {}, const QString& details = {})
{
    if (!stored) {
        // The typed text is overwritten here, so after a refusal the caller's text holds the
        // cached one.
        text = window.CachedText(row, data);
        ReportCellWriteFailed(&window, refusal, details);
        return false;
    }
    // Emptying a numeric cell stores null, and the cell then keeps the empty text that was typed.
    if (!kv::engine::isNull(*stored)) text = window.FormatCell(data, *stored);
    // The cache must follow the write, because a later refusal in this cell restores the text from
    // it.
    window.SetCachedText(row, data, text);
    return true;
}

}  // namespace

bool WriteCellText(LayerTableWindow& window, int row, int column, QString& text)
{
    if (!window.IsEditable()) return false;
    const int data = window.grid()->GetDataColumn(column);
    const int field = window.FieldOfDataColumn(data);
    // From here each lookup gives null when the one before it did. A column without a field or a
    // vanished feature therefore ends with no definition and no stored value, and is reported as a
    // failed write.
    kv::com::ComPtr<IFeature> feature = field >= 0 ? featureOfRow(window, row) : kv::com::ComPtr<IFeature>();
    kv::com::ComPtr<IFields> fields = feature ? feature->fields() : kv::com::ComPtr<IFields>();
    kv::com::ComPtr<IField> definition = fields ? fields->field(field) : kv::com::ComPtr<IField>();
    std::optional<FieldValue> stored;
    const FieldValue typed = definition ? TypedFieldValue(definition->type(), text) : FieldValue();
    // A text longer than the field holds is refused before the data sees it.
    const QString tooLong = TextTooLongForField(definition.get(), typed);
    QString refusal;
    if (definition && tooLong.isEmpty())
        stored = WriteFeatureValue(window.layer().get(), feature.get(), field, typed, &refusal);
    // The length message comes first; then the data's own words, if a text field refused the text;
    // otherwise the reason is empty and those words become the details of the general message.
    const QString reason = tooLong.isEmpty() ? TextRefusedForLength(definition.get(), typed, refusal) : tooLong;
    if (!showWritten(window, row, data, stored, text, reason, refusal)) return false;
    frameEditing().refreshAttributeViews(1);
    if (CKestrava3View* view = TableWindow::view()) view->RefreshActiveView(0);
    return true;
}

bool WriteCellText(StandaloneTableWindow& window, int row, int column, QString& text)
{
    if (!window.IsEditable()) return false;
    const int data = window.grid()->GetDataColumn(column);
    const int field = window.FieldOfDataColumn(data);
    kv::com::ComPtr<ITable> table = window.table();
    const int32_t position = window.grid()->GetRowData(row);
    // The grid row holds a position in the table here, not a key, and the table is asked for it
    // only when all the checks pass.
    kv::com::ComPtr<ITableRow> record =
        table && field >= 0 && row >= 1 && position >= 0 ? table->row(position) : kv::com::ComPtr<ITableRow>();
    // A record implies a table, so the table needs no second check.
    kv::com::ComPtr<IFields> fields = record ? table->tableFields() : kv::com::ComPtr<IFields>();
    kv::com::ComPtr<IField> definition = fields ? fields->field(field) : kv::com::ComPtr<IField>();
    std::optional<FieldValue> stored;
    const FieldValue typed = definition ? TypedFieldValue(definition->type(), text) : FieldValue();
    const QString tooLong = TextTooLongForField(definition.get(), typed);
    if (definition && tooLong.isEmpty() && WriteRowValue(record.get(), field, typed)) stored = record->value(field);
    // WriteRowValue gives no words for a refusal, so the only specific reason shown here is the
    // length; other failures get the general message.
    return showWritten(window, row, data, stored, text, tooLong);
}
