/*
 * Shows a field's name, type and size, and edits its alias, its number format and whether it is
 * the layer's display field. The constructor only lays out the controls; OnInitDialog fills them
 * from the field and its display settings. The alias and the display field are stored by OnOK,
 * whereas a number format goes into the settings as soon as its own dialog is accepted. Without
 * display settings the dialog can only show the field.
 */
#include "tables/CDlgFieldProp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/strings/LocalizedStrings.h"
#include "common/values/FieldTypes.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/INumberFormatDialog.h"
#include "engine/data/FieldTypes.h"
#include "platform/com/Activation.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;
using kv::com::ComPtr;
using kv::framework::setControlId;

CDlgFieldProp::CDlgFieldProp(QWidget* parent, IFieldInfos* infos, IField* field, IUnknown* owner)
    : CKvDialog(IDD_FIELD_PROPERTIES, parent), infos_(infos), field_(field), owner_(owner),
      nameEdit_(new QLineEdit(this)), typeEdit_(new QLineEdit(this)), aliasEdit_(new QLineEdit(this)),
      properties_(new QTreeWidget(this)), formatLabel_(new QLabel(QStringLiteral("Number Format:"), this)),
      formatName_(new QLabel(this)), formatButton_(new QPushButton(QStringLiteral("..."), this)),
      primary_(new QCheckBox(QStringLiteral("Make This &Primary Display Field"), this))
{
    setWindowTitle(QStringLiteral("Field Properties"));
    setControlId(nameEdit_, 1017);
    setControlId(typeEdit_, 1016);
    setControlId(aliasEdit_, 1015);
    setControlId(properties_, 1355);
    setControlId(formatLabel_, 6404);
    setControlId(formatName_, 6405);
    setControlId(formatButton_, 1240);
    setControlId(primary_, 6406);
    // Name and type are for reading only; OnOK writes neither back.
    nameEdit_->setReadOnly(true);
    typeEdit_->setReadOnly(true);
    properties_->setColumnCount(2);
    properties_->setHeaderHidden(true);
    properties_->setRootIsDecorated(false);
    properties_->setSelectionBehavior(QAbstractItemView::SelectRows);
    properties_->header()->resizeSection(0, 112);
    properties_->header()->resizeSection(1, 112);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgFieldProp::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgFieldProp::reject);
    connect(formatButton_, &QPushButton::clicked, this, [this] { OnNumberFormat(); });
    auto* format = new QHBoxLayout;
    format->addWidget(formatName_, 1);
    format->addWidget(formatButton_);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Name:"), nameEdit_);
    lay->addRow(QStringLiteral("Type:"), typeEdit_);
    lay->addRow(properties_);
    lay->addRow(QStringLiteral("&Alias:"), aliasEdit_);
    lay->addRow(formatLabel_, format);
    lay->addRow(primary_);
    lay->addRow(box);
    properties_->setMaximumHeight(80);
    setMinimumWidth(360);
}

CDlgFieldProp::TypeDescription CDlgFieldProp::DescribeFieldType(int32_t type, int32_t length, int32_t precision)
{
    namespace kvt = kv::engine;
    TypeDescription d;
    // Sets the type name and adds the length row, followed by the precision row for kinds that
    // have one.
    auto text = [&](uint32_t id, bool withPrecision) {
        d.text = LoadLocalizedString(id);
        d.rows.emplace_back(LoadLocalizedString(IDS_FIELD_LENGTH), QString::number(length));
        if (withPrecision) d.rows.emplace_back(LoadLocalizedString(IDS_FIELD_PRECISION), QString::number(precision));
    };
    // Text is settled before the switch, which has no case for it and would leave the description
    // empty.
    if (kvt::isTextFieldType(type)) {
        text(IDS_TEXT, false);
        return d;
    }
    // Any other code carrying the flag is none of the kinds listed.
    switch (type) {
    case kvt::kFieldTypeInt16: text(IDS_SHORT, false); break;
    case kvt::kFieldTypeInt32: text(IDS_LONG, false); break;
    case kvt::kFieldTypeSingle: text(IDS_FLOAT, true); break;
    case kvt::kFieldTypeDouble: text(IDS_DOUBLE, true); break;
    case kvt::kFieldTypeDate: text(IDS_DATE, false); break;
    case kvt::kFieldTypeBool: text(IDS_LOGICAL, false); break;
    case kvt::kFieldTypeDecimal:
    case kvt::kFieldTypeNumeric:
        // Decimal and numeric fields are named by their precision: 0 reads as a long with a length
        // row only, while 6 reads as a double with length and precision rows.
        if (precision < 1) text(IDS_LONG, false);
        else
            text(IDS_DOUBLE, true);
        break;
    // An unlisted type keeps an empty text and no rows, so the dialog shows a blank type.
    default: break;
    }
    return d;
}

bool CDlgFieldProp::OnInitDialog()
{
    const std::string name = field_ ? field_->name() : std::string();
    const int32_t type = field_ ? field_->type() : 0;
    // Precision comes through a separate interface. A field without it counts as precision 0, so a
    // decimal field of that sort is described as a long.
    const auto precision = kv::com::query<IFieldPrecision>(field_.get());
    const TypeDescription d =
        DescribeFieldType(type, field_ ? field_->length() : 0, precision ? precision->precision() : 0);

    // Remembered so that OnOK can tell a changed box from an untouched one. An empty name is ruled
    // out because it would equal an empty display field and tick the box wrongly.
    wasPrimary_ = infos_ && !name.empty() && infos_->displayField() == name;
    primary_->setChecked(wasPrimary_);
    primary_->setEnabled(bool(infos_));
    nameEdit_->setText(QString::fromStdString(name));
    typeEdit_->setText(d.text);
    properties_->clear();
    for (const auto& [row, value] : d.rows) properties_->addTopLevelItem(new QTreeWidgetItem({row, value}));

    // The entry holds the alias and the format. Without one the alias box stays empty, the format
    // name is blank and the format button is disabled.
    ComPtr<IFieldInfo> entry = infos_ && !name.empty() ? infos_->entryByName(name) : ComPtr<IFieldInfo>();
    aliasEdit_->setText(entry ? QString::fromStdString(entry->alias()) : QString());
    const auto formatter = entry ? kv::com::query<IFormatter>(entry->formatter()) : ComPtr<IFormatter>();
    formatName_->setText(formatter ? QString::fromStdString(formatter->name()) : QString());
    // Types carrying the flag are not treated as numeric here, even if IsNumericFieldType accepts
    // them.
    const bool numeric = IsNumericFieldType(type) && !(type & kv::engine::kFieldTypeFlag);
    formatLabel_->setEnabled(numeric);
    formatName_->setEnabled(numeric);
    // A chosen format is kept in the display settings: none, nothing to choose.
    formatButton_->setEnabled(numeric && entry);
    CKvDialog::OnInitDialog();
    return true;
}

void CDlgFieldProp::OnNumberFormat()
{
    ComPtr<IFieldInfo> entry = infos_ && field_ ? infos_->entryByName(field_->name()) : ComPtr<IFieldInfo>();
    auto dialog = kv::com::tryCreateInstance<INumberFormatDialog>(kv::engine::CLSID_NumberFormatDialog);
    // Nothing happens if the field has no entry or the format dialog cannot be created.
    if (!entry || !dialog) return;
    // The dialog starts from the entry's present format, and a false result leaves that format in
    // place.
    if (!dialog->run(this, LoadLocalizedString(IDS_NUMBER_FORMAT).toStdString(), entry->formatter().get())) return;
    entry->setFormatter(dialog->formatter().get());
    // Shown at once, so the label never names a format the field no longer has.
    formatName_->setText(QString::fromStdString(dialog->formatter()->name()));
}

bool CDlgFieldProp::OnOK()
{
    // With no settings or no field there is nothing to store, and the dialog still reports
    // success.
    if (!infos_ || !field_) return true;
    const std::string name = field_->name();
    const bool primary = primary_->isChecked();
    // The display field is written only when the box was changed. Leaving it clear on a field that
    // was not the display field must not disturb the field that is.
    if (!wasPrimary_ && primary) {
        infos_->setDisplayField(name);
    } else if (wasPrimary_ && !primary) {
        // No longer the display field: the layer falls back to its own choice.
        infos_->setDisplayField(std::string());
    }
    // The alias is written even when unchanged, and a box the user emptied stores an empty alias.
    if (ComPtr<IFieldInfo> entry = infos_->entryByName(name)) entry->setAlias(aliasEdit_->text().toStdString());
    return true;
}
