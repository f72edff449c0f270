/*
 * Asks for one positive distance: OnInitDialog applies the caller's texts and a starting 0, and
 * OnOK stores the number in m_offset or keeps the dialog open.
 */
#include "editing/CDlgMaxOffset.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "editing/CommandDialogParts.h"
#include "editing/DialogNumbers.h"
#include "platform/framework/ControlId.h"

CDlgMaxOffset::CDlgMaxOffset(QWidget* parent)
    : CKvDialog(8200, parent), label_(new QLabel(tr("Maximum Allowable Offset:"), this)), offset_(new QLineEdit(this))
{
    using kv::framework::setControlId;
    setControlId(label_, 8200);
    setControlId(offset_, 1001);
    auto* units = new QLabel(tr("map unit"), this);
    setControlId(units, 8201);
    auto* lay = new QGridLayout(this);
    lay->addWidget(label_, 0, 0);
    lay->addWidget(offset_, 0, 1);
    lay->addWidget(units, 0, 2);
    lay->addWidget(CommandDialogButtons(this), 1, 0, 1, 3);
}

bool CDlgMaxOffset::OnInitDialog()
{
    // The label and caption are read here, so the caller sets both members before the dialog runs.
    if (!m_label.isEmpty()) label_->setText(m_label);
    offset_->setText(QStringLiteral("0"));
    // The 0 is selected so that the first key typed replaces it; OnOK would refuse it as it
    // stands.
    offset_->selectAll();
    CKvDialog::OnInitDialog();
    setWindowTitle(m_caption);
    return true;
}

bool CDlgMaxOffset::OnOK()
{
    // Only a positive number ends the dialog.
    double offset = 0;
    if (!ReadDialogNumber(offset_->text(), offset) || !(offset > 0)) return false;
    m_offset = offset;
    return true;
}
