/*
 * Runs the two field commands from the user's input to the change in the data. Both make their
 * checks on source.fields, then ask the dataset for IFieldsAlter and send the change through it;
 * adding also sets the alias in the display settings afterwards. A false result covers a cancelled
 * command as well as a failed one, so callers should reload only on true.
 */
#include "tables/FieldAlteration.h"

#include "common/strings/LocalizedStrings.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/Fields.h"
#include "engine/data/IFieldsAlter.h"
#include "panes/CNewLayerDlg.h"
#include "platform/com/ErrorInfo.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "panes/CDlgAddField.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace kv::tables {

namespace {

// Geometry (13 in the type numbering of the data) and other object values (9).
constexpr int32_t kObjectType = 13;
constexpr int32_t kDispatchType = 9;

void tell(const FieldSource& source, uint32_t textId, const QString& reason = {})
{
    QString text = LoadLocalizedString(textId);
    // The engine's reason names what was refused; the file is added when it does not.
    if (!reason.isEmpty()) {
        text += QStringLiteral("\n\n") + reason;
        if (!source.dataName.isEmpty() && !reason.contains(source.dataName))
            text += QStringLiteral("\n(%1)").arg(source.dataName);
    }
    UiSeam::messageBox(text, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, source.window);
}

// A failed change of the fields, with the reason the data gave.
void tellFailure(const FieldSource& source)
{
    // Takes the error information the failed call left behind, so this has to run before another
    // call can replace it. Without any, the general text stands alone.
    const auto why = kv::com::takeErrorInfo();
    tell(source, IDS_FIELD_ERROR_OCCURRED, why ? QString::fromStdString(why->text()) : QString());
}

}  // namespace

bool IsObjectFieldType(int32_t type)
{
    const int32_t t = kv::engine::baseFieldType(type);
    return t == kObjectType || t == kDispatchType;
}

// Null fields give an empty list. An entry that cannot be had is left out, so a position in the
// list is not necessarily a field index.
QStringList FieldNames(IFields* fields)
{
    QStringList names;
    for (int32_t i = 0; fields && i < fields->count(); ++i)
        if (ComPtr<IField> f = fields->field(i)) names << QString::fromStdString(f->name());
    return names;
}

bool RunAddField(const FieldSource& source)
{
    const QStringList existing = FieldNames(source.fields.get());
    CDlgAddField dlg(source.window);
    // The dialog keeps a pointer to the list, which therefore has to outlive it.
    dlg.existingNames = &existing;
    if (dlg.DoModal() != kv::framework::IDOK || !dlg.accepted) return false;
    if (!source.fields) return false;
    // Case is ignored, so "Area" is refused where "AREA" exists.
    if (existing.contains(dlg.name, Qt::CaseInsensitive)) {
        tell(source, IDS_FIELD_NAME_ALREADY_EXISTS);
        return false;
    }
    int length = dlg.length;
    int precision = dlg.precision;
    int32_t type = 1;
    if (dlg.typeIndex >= 0 && dlg.typeIndex < CDlgAddField::kTypeCount) {
        CNewLayerDlg::ApplyFieldRules(dlg.typeIndex, length, precision);
        type = CNewLayerDlg::FieldTypeCode(dlg.typeIndex);
    } else {
        // An index outside the type list gives a field of type 1 with length and precision 0,
        // whatever the dialog held for them.
        length = precision = 0;
    }
    auto alter = kv::com::query<IFieldsAlter>(source.dataset.get());
    if (!alter) {
        tell(source, IDS_FIELD_ERROR_OCCURRED);
        return false;
    }
    auto field = kv::com::make<kv::engine::FieldDefinition>();
    field->setName(dlg.name.toStdString());
    field->setType(type);
    field->setLength(length);
    field->setPrecision(precision);
    // A refusal arrives as a failed result code here, not as an exception.
    if (FAILED(alter->addField(field.get()))) {
        tellFailure(source);
        return false;
    }
    // Done only after the field was added. Without settings or an entry of that name the alias is
    // dropped, and the command still counts as done.
    if (source.infos)
        if (ComPtr<IFieldInfo> entry = source.infos->entryByName(dlg.name.toStdString()))
            entry->setAlias(dlg.alias.toStdString());
    return true;
}

bool RunDeleteField(const FieldSource& source, int32_t field)
{
    if (!source.fields) return false;
    // Checked before the question, as are the index and the type, so the user is not asked about a
    // deletion these checks would refuse.
    if (source.fields->count() <= 1) {
        tell(source, IDS_THERE_IS_ONLY_ONE_FIELD);
        return false;
    }
    // A negative index is not passed to the collection; it ends in the general error message.
    ComPtr<IField> f = field >= 0 ? source.fields->field(field) : ComPtr<IField>();
    if (!f || IsObjectFieldType(f->type())) {
        tell(source, IDS_FIELD_ERROR_OCCURRED);
        return false;
    }
    // The field goes from the data at once; no edit session holds it back.
    if (UiSeam::messageBox(LoadLocalizedString(IDS_YOU_CAN_NOT_RESTORE_THE), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION,
                           source.window) != kv::framework::IDYES)
        return false;
    // Asked for only after the Yes, so a confirmed deletion can still end in an error message with
    // nothing changed.
    auto alter = kv::com::query<IFieldsAlter>(source.dataset.get());
    if (!alter) {
        tell(source, IDS_FIELD_ERROR_OCCURRED);
        return false;
    }
    // The data is given the field's name, not its index in source.fields.
    if (FAILED(alter->deleteField(kv::engine::FieldValue(f->name())))) {
        tellFailure(source);
        return false;
    }
    return true;
}

}  // namespace kv::tables
