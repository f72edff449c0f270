/*
 * Builds the percentage combo with its OK and Cancel buttons and carries the string both ways: the
 * public text goes into the combo when the dialog initialises and comes back on OK, unchecked, so
 * the caller has to parse it.
 */
#include "windows/CDlgMagProperty.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/framework/ControlId.h"

namespace {
constexpr int kMagPropertyTemplate = 7800;
}

CDlgMagProperty::CDlgMagProperty(QWidget* parent) : CKvDialog(kMagPropertyTemplate, parent)
{
    setWindowTitle(tr("Magnifier Properties"));
    combo_ = new QComboBox(this);
    combo_->setEditable(true);
    // Without this, Enter in the edit field would add the typed percentage to the list.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    for (int percent = 200; percent <= 1000; percent += 100) combo_->addItem(QString::number(percent) + QLatin1Char('%'));
    kv::framework::setControlId(combo_, 1090);
    auto* label = new QLabel(tr("&Magnify by:"), this);
    label->setBuddy(combo_);
    auto* form = new QFormLayout;
    form->addRow(label, combo_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}

bool CDlgMagProperty::OnInitDialog()
{
    if (!CKvDialog::OnInitDialog()) return false;
    // Works for a percentage outside the list too, such as 250%, because the combo is editable.
    combo_->setCurrentText(text);
    return true;
}

bool CDlgMagProperty::OnOK()
{
    text = combo_->currentText();
    return true;
}
