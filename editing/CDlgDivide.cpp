#include "editing/CDlgDivide.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/values/NumberText.h"
#include "editing/DialogNumbers.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

CDlgDivide::CDlgDivide(double lineLength, QWidget* parent)
    : CKvDialog(6000, parent), m_lineLength(lineLength), intoParts_(new QRadioButton(tr("Divide &into"), this)),
      byLength_(new QRadioButton(tr("Divide by &length"), this)), parts_(new QLineEdit(this)),
      length_(new QLineEdit(this)), shownLength_(new QLineEdit(this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Divide Line Feature"));
    // Half the line, as the edit shows it to four decimals.
    ReadDialogNumber(DialogNumberText(lineLength / 2, 4), m_length);
    setControlId(intoParts_, 6002);
    setControlId(byLength_, 6004);
    setControlId(parts_, 1186);
    setControlId(length_, 1187);
    setControlId(shownLength_, 1162);
    shownLength_->setReadOnly(true);
    auto* modes = new QButtonGroup(this);
    modes->addButton(intoParts_, 0);
    modes->addButton(byLength_, 1);
    connect(modes, &QButtonGroup::idClicked, this, &CDlgDivide::modeChosen);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgDivide::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgDivide::reject);
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(tr("Line Length:"), this), 0, 0);
    lay->addWidget(shownLength_, 0, 1, 1, 2);
    lay->addWidget(intoParts_, 1, 0);
    lay->addWidget(parts_, 1, 1);
    lay->addWidget(new QLabel(tr("parts"), this), 1, 2);
    lay->addWidget(byLength_, 2, 0);
    lay->addWidget(length_, 2, 1, 1, 2);
    lay->addWidget(box, 3, 0, 1, 3);
}

bool CDlgDivide::OnInitDialog()
{
    QString shown = DialogNumberText(m_lineLength);
    TrimTrailingZeros(shown);
    shownLength_->setText(shown);
    parts_->setText(QString::number(m_parts));
    length_->setText(DialogNumberText(m_length, 4));
    (m_mode == 0 ? intoParts_ : byLength_)->setChecked(true);
    parts_->setEnabled(m_mode == 0);
    length_->setEnabled(m_mode == 1);
    return CKvDialog::OnInitDialog();
}

void CDlgDivide::modeChosen(int mode)
{
    parts_->setEnabled(mode == 0);
    length_->setEnabled(mode == 1);
    QLineEdit* edit = mode == 0 ? parts_ : length_;
    edit->setFocus();
    edit->selectAll();
}

bool CDlgDivide::OnOK()
{
    const int mode = byLength_->isChecked() ? 1 : 0;
    int parts = 0;
    if (!ReadDialogInteger(parts_->text(), parts) || parts < 2 || parts > 6001) {
        kv::framework::UiSeam::messageBox(tr("Please enter an integer between 2 and 6001."), QString(),
                                          kv::framework::MB_OK, this);
        parts_->setFocus();
        parts_->selectAll();
        return false;
    }
    double length = 0;
    if (!ReadDialogNumber(length_->text(), length)) return false;
    if (mode == 1 && !(length > 0)) return false;
    if (!(length < m_lineLength)) return false;
    m_mode = mode;
    m_parts = parts;
    m_length = length;
    return true;
}
