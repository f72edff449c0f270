#include "tables/CellWriteBack.h"

#include "common/strings/LocalizedStrings.h"
#include "document/EditingServices.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IEditOperation.h"
#include "platform/com/ComError.h"
#include "platform/framework/TypedNumber.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::engine::FieldValue;

FieldValue TypedFieldValue(int32_t fieldType, const QString& text)
{
    const bool textField = kv::engine::isTextFieldType(fieldType);
    if (text.isEmpty() && !textField) return std::monostate{};
    if (kv::engine::isNumericFieldType(fieldType)) {
        double number = 0;
        if (kv::framework::ReadTypedNumber(text.trimmed(), number)) {
            if (kv::engine::isIntegerFieldType(fieldType) && number == double(int64_t(number)))
                return int64_t(number);
            return number;
        }
    }
    return text.toStdString();
}

namespace {

// One operation of the layer from construction to destruction, on every path.
class LayerOperation {
public:
    explicit LayerOperation(IUnknown* layer) : operation_(kv::com::query<IEditOperation>(layer))
    {
        if (operation_) operation_->startOperation();
    }
    ~LayerOperation()
    {
        if (operation_) operation_->stopOperation();
    }
    LayerOperation(const LayerOperation&) = delete;
    LayerOperation& operator=(const LayerOperation&) = delete;

private:
    kv::com::ComPtr<IEditOperation> operation_;
};

}  // namespace

std::optional<FieldValue> WriteFeatureValue(IUnknown* layer, IFeature* feature, int32_t field, const FieldValue& value)
{
    auto edit = kv::com::query<IFeatureEdit>(feature);
    if (!edit) return std::nullopt;
    try {
        feature->setValue(field, value);
    } catch (const kv::com::ComError&) {
        edit->discard();
        return std::nullopt;
    }
    try {
        EditUndoGroup step;
        LayerOperation operation(layer);
        edit->store();
    } catch (const kv::com::ComError&) {
        edit->discard();
        return std::nullopt;
    }
    return feature->value(field);
}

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

void ReportCellWriteFailed(QWidget* parent)
{
    kv::framework::UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_WRITING_FIELD_VALUE_FAILED_POSSIBLY), QString(),
                                      kv::framework::MB_OK | kv::framework::MB_ICONERROR, parent);
}
