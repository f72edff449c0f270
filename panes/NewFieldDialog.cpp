/*
 * Asks for one attribute field and hands the answer back in public members. The constructor builds
 * the form, and OnOK checks the name against the list given at construction before it copies the
 * controls into the members. Those members hold the user's input only after OnOK returned true;
 * until then they keep their defaults.
 */
#include "panes/NewFieldDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "panes/CNewLayerDlg.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

NewFieldDialog::NewFieldDialog(QStringList takenNames, QWidget* parent)
    : CKvDialog(0, parent), taken_(std::move(takenNames)), name_(new QLineEdit(this)), type_(new QComboBox(this)),
      length_(new QSpinBox(this)), precision_(new QSpinBox(this)), alias_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Add Field"));
    name_->setObjectName(QStringLiteral("fieldName"));
    type_->setObjectName(QStringLiteral("fieldType"));
    length_->setObjectName(QStringLiteral("fieldLength"));
    precision_->setObjectName(QStringLiteral("fieldPrecision"));
    alias_->setObjectName(QStringLiteral("fieldAlias"));
    // The row number becomes typeIndex, so the order here has to stay that of
    // CNewLayerDlg::FieldTypeText.
    for (int i = 0; i < 7; ++i) type_->addItem(CNewLayerDlg::FieldTypeText(i));
    length_->setRange(0, 254);
    precision_->setRange(0, 30);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &NewFieldDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &NewFieldDialog::reject);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Name:"), name_);
    lay->addRow(QStringLiteral("Type:"), type_);
    lay->addRow(QStringLiteral("Length:"), length_);
    lay->addRow(QStringLiteral("Precision:"), precision_);
    lay->addRow(QStringLiteral("Alias:"), alias_);
    lay->addRow(box);
    // Wide enough for its title and a ten-character name.
    setMinimumWidth(280);
}

// Tests run from blank to too long to already taken, and the first that fails gives the message.
// Trimming serves the blank test only, so spaces at the ends count towards the length: POPULATION
// with 10 characters passes, and with a space after it has 11 and fails.
QString NewFieldDialog::NameProblem(const QString& name, const QStringList& taken)
{
    if (name.trimmed().isEmpty()) return QStringLiteral("Type a name for the field.");
    // dBase attribute files keep 10 characters of a field name.
    if (name.size() > 10) return QStringLiteral("The field name \"%1\" is longer than 10 characters.").arg(name);
    // Case is ignored, so Name is refused when NAME is listed.
    for (const QString& t : taken)
        if (t.compare(name, Qt::CaseInsensitive) == 0) return QStringLiteral("A field named \"%1\" is already listed.").arg(name);
    return {};
}

bool NewFieldDialog::OnOK()
{
    const QString problem = NameProblem(name_->text(), taken_);
    // The members are still untouched here, and the user's entries stay in the controls for
    // correction.
    if (!problem.isEmpty()) {
        kv::framework::UiSeam::messageBox(problem, windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    }
    name = name_->text();
    typeIndex = type_->currentIndex();
    length = length_->value();
    precision = precision_->value();
    // A field left without an alias is shown under its name.
    alias = alias_->text().isEmpty() ? name : alias_->text();
    return true;
}
