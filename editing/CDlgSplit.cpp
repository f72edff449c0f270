#include "editing/CDlgSplit.h"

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

namespace {
// The direction is kept for the program session, whichever way the dialog ended.
int splitDirection = 0;
}  // namespace

CDlgSplit::CDlgSplit(double lineLength, QWidget* parent)
    : CKvDialog(9200, parent), m_lineLength(lineLength), lengthMode_(new QRadioButton(tr("&Length"), this)),
      percentageMode_(new QRadioButton(tr("&Percentage"), this)),
      fromStart_(new QRadioButton(tr("From &Start Point"), this)),
      fromEnd_(new QRadioButton(tr("From &End Point"), this)), length_(new QLineEdit(this)),
      percentage_(new QLineEdit(this)), shownLength_(new QLineEdit(this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Split Line Feature"));
    m_direction = splitDirection;
    setControlId(lengthMode_, 9202);
    setControlId(percentageMode_, 9203);
    setControlId(fromStart_, 9205);
    setControlId(fromEnd_, 9206);
    setControlId(length_, 1186);
    setControlId(percentage_, 1265);
    setControlId(shownLength_, 1162);
    shownLength_->setReadOnly(true);
    auto* modes = new QButtonGroup(this);
    modes->addButton(lengthMode_, 0);
    modes->addButton(percentageMode_, 1);
    auto* directions = new QButtonGroup(this);
    directions->addButton(fromStart_, 0);
    directions->addButton(fromEnd_, 1);
    connect(modes, &QButtonGroup::idClicked, this, &CDlgSplit::modeChosen);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgSplit::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgSplit::reject);
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(tr("Line Length:"), this), 0, 0);
    lay->addWidget(shownLength_, 0, 1);
    lay->addWidget(lengthMode_, 1, 0);
    lay->addWidget(length_, 1, 1);
    lay->addWidget(percentageMode_, 2, 0);
    lay->addWidget(percentage_, 2, 1);
    lay->addWidget(fromStart_, 3, 0);
    lay->addWidget(fromEnd_, 3, 1);
    lay->addWidget(box, 4, 0, 1, 2);
}

CDlgSplit::~CDlgSplit() { splitDirection = m_direction; }

bool CDlgSplit::OnInitDialog()
{
    QString shown = DialogNumberText(m_lineLength);
    TrimTrailingZeros(shown);
    shownLength_->setText(shown);
    length_->setText(DialogNumberText(m_length));
    percentage_->setText(DialogNumberText(m_percentage));
    (m_mode == 0 ? lengthMode_ : percentageMode_)->setChecked(true);
    (m_direction == 0 ? fromStart_ : fromEnd_)->setChecked(true);
    length_->setEnabled(m_mode == 0);
    percentage_->setEnabled(m_mode == 1);
    return CKvDialog::OnInitDialog();
}

void CDlgSplit::modeChosen(int mode)
{
    length_->setEnabled(mode == 0);
    percentage_->setEnabled(mode == 1);
    QLineEdit* edit = mode == 0 ? length_ : percentage_;
    edit->setFocus();
    edit->selectAll();
}

bool CDlgSplit::OnOK()
{
    const int mode = percentageMode_->isChecked() ? 1 : 0;
    m_direction = fromEnd_->isChecked() ? 1 : 0;
    double length = 0, percentage = 0;
    // Values that are not numbers, or that would not cut the line, keep the dialog open.
    if (!ReadDialogNumber(length_->text(), length) || !ReadDialogNumber(percentage_->text(), percentage))
        return false;
    if (mode == 0 && !(length > 0)) return false;
    if (!(length < m_lineLength)) return false;
    if (mode == 1 && !(percentage > 0)) return false;
    if (!(percentage < 100)) return false;
    m_mode = mode;
    m_length = length;
    m_percentage = percentage;
    return true;
}
