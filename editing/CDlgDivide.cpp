/*
 * Offers two ways to divide a line and hands back the choice: the constructor lays out the
 * controls that the base class created, OnInitDialog fills the edits from the members, and OnOK
 * writes the mode, part count and part length back once all the checks have passed.
 */
#include "editing/CDlgDivide.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "editing/CommandDialogParts.h"
#include "editing/DialogNumbers.h"
#include "platform/framework/UiSeam.h"

CDlgDivide::CDlgDivide(double lineLength, QWidget* parent)
    : CDlgLineCut(6000, lineLength, {tr("Divide &into"), 6002, 1186}, {tr("Divide by &length"), 6004, 1187}, parent)
{
    setWindowTitle(tr("Divide Line Feature"));
    // Half the line, as the edit shows it to four decimals.
    ReadDialogNumber(DialogNumberText(lineLength / 2, 4), m_length);
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(tr("Line Length:"), this), 0, 0);
    lay->addWidget(shownLength_, 0, 1, 1, 2);
    lay->addWidget(firstMode_, 1, 0);
    lay->addWidget(firstEdit_, 1, 1);
    lay->addWidget(new QLabel(tr("parts"), this), 1, 2);
    lay->addWidget(secondMode_, 2, 0);
    lay->addWidget(secondEdit_, 2, 1, 1, 2);
    lay->addWidget(buttons_, 3, 0, 1, 3);
}

bool CDlgDivide::OnInitDialog()
{
    firstEdit_->setText(QString::number(m_parts));
    secondEdit_->setText(DialogNumberText(m_length, 4));
    return CDlgLineCut::OnInitDialog();
}

bool CDlgDivide::OnOK()
{
    const int mode = checkedMode();
    int parts = 0;
    // The count is checked in both modes, since the disabled edit still holds its text. Both 2 and
    // 6001 are accepted.
    if (!ReadDialogInteger(firstEdit_->text(), parts) || parts < 2 || parts > 6001) {
        kv::framework::UiSeam::messageBox(tr("Please enter an integer between 2 and 6001."), QString(),
                                          kv::framework::MB_OK, this);
        FocusWholeText(firstEdit_);
        return false;
    }
    double length = 0;
    if (!ReadDialogNumber(secondEdit_->text(), length)) return false;
    // Zero or less is refused only when the length is the chosen mode. The negated comparisons
    // here and below also refuse a NaN.
    if (mode == 1 && !(length > 0)) return false;
    if (!(length < m_lineLength)) return false;
    // The members change together, so a refused OK leaves the previous values.
    m_mode = mode;
    m_parts = parts;
    m_length = length;
    return true;
}
