/*
 * Builds the controls for a choice between two ways of cutting a line and keeps just the chosen
 * mode's edit enabled: OnInitDialog sets that state from m_mode, and modeChosen follows the clicks
 * after it.
 */
#include "editing/CDlgLineCut.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

#include "editing/CommandDialogParts.h"
#include "platform/framework/ControlId.h"

CDlgLineCut::CDlgLineCut(int dialogId, double lineLength, const Mode& first, const Mode& second, QWidget* parent)
    : CKvDialog(dialogId, parent), m_lineLength(lineLength), firstMode_(new QRadioButton(first.text, this)),
      secondMode_(new QRadioButton(second.text, this)), firstEdit_(new QLineEdit(this)),
      secondEdit_(new QLineEdit(this)), shownLength_(new QLineEdit(this)), buttons_(CommandDialogButtons(this))
{
    using kv::framework::setControlId;
    setControlId(firstMode_, first.radioId);
    setControlId(secondMode_, second.radioId);
    setControlId(firstEdit_, first.editId);
    setControlId(secondEdit_, second.editId);
    setControlId(shownLength_, 1162);
    shownLength_->setReadOnly(true);
    // The ids 0 and 1 are the mode numbers that modeChosen receives. idClicked comes from clicks
    // and not from setChecked, which is why OnInitDialog enables the edits itself.
    auto* modes = new QButtonGroup(this);
    modes->addButton(firstMode_, 0);
    modes->addButton(secondMode_, 1);
    connect(modes, &QButtonGroup::idClicked, this, &CDlgLineCut::modeChosen);
}

bool CDlgLineCut::OnInitDialog()
{
    ShowTrimmedNumber(shownLength_, m_lineLength);
    (m_mode == 0 ? firstMode_ : secondMode_)->setChecked(true);
    firstEdit_->setEnabled(m_mode == 0);
    secondEdit_->setEnabled(m_mode == 1);
    return CKvDialog::OnInitDialog();
}

// Reads the button rather than m_mode, which keeps its old value until a derived OnOK stores the
// new one.
int CDlgLineCut::checkedMode() const { return secondMode_->isChecked() ? 1 : 0; }

void CDlgLineCut::modeChosen(int mode)
{
    firstEdit_->setEnabled(mode == 0);
    secondEdit_->setEnabled(mode == 1);
    FocusWholeText(mode == 0 ? firstEdit_ : secondEdit_);
}
