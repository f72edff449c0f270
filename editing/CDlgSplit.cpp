/*
 * Asks where to cut a line, as a length or a percentage, and from which end. The base class
 * handles the two modes; this class adds the direction buttons and checks the numbers on OK. The
 * direction passes from one dialog to the next through splitDirection, read in the constructor and
 * written in the destructor.
 */
#include "editing/CDlgSplit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "editing/DialogNumbers.h"
#include "platform/framework/ControlId.h"

namespace {
// The direction is kept for the program session, whichever way the dialog ended.
int splitDirection = 0;
}  // namespace

CDlgSplit::CDlgSplit(double lineLength, QWidget* parent)
    : CDlgLineCut(9200, lineLength, {tr("&Length"), 9202, 1186}, {tr("&Percentage"), 9203, 1265}, parent),
      fromStart_(new QRadioButton(tr("From &Start Point"), this)), fromEnd_(new QRadioButton(tr("From &End Point"), this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Split Line Feature"));
    m_direction = splitDirection;
    setControlId(fromStart_, 9205);
    setControlId(fromEnd_, 9206);
    // A group of their own keeps these buttons independent of the mode buttons. Radio buttons with
    // the same parent would otherwise exclude each other.
    auto* directions = new QButtonGroup(this);
    directions->addButton(fromStart_, 0);
    directions->addButton(fromEnd_, 1);
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(tr("Line Length:"), this), 0, 0);
    lay->addWidget(shownLength_, 0, 1);
    lay->addWidget(firstMode_, 1, 0);
    lay->addWidget(firstEdit_, 1, 1);
    lay->addWidget(secondMode_, 2, 0);
    lay->addWidget(secondEdit_, 2, 1);
    lay->addWidget(fromStart_, 3, 0);
    lay->addWidget(fromEnd_, 3, 1);
    lay->addWidget(buttons_, 4, 0, 1, 2);
}

CDlgSplit::~CDlgSplit() { splitDirection = m_direction; }

bool CDlgSplit::OnInitDialog()
{
    firstEdit_->setText(DialogNumberText(m_length));
    secondEdit_->setText(DialogNumberText(m_percentage));
    (m_direction == 0 ? fromStart_ : fromEnd_)->setChecked(true);
    return CDlgLineCut::OnInitDialog();
}

bool CDlgSplit::OnOK()
{
    const int mode = checkedMode();
    // Taken before the checks, so the direction outlasts an OK that is refused and then followed
    // by Cancel.
    m_direction = fromEnd_->isChecked() ? 1 : 0;
    double length = 0, percentage = 0;
    // Values that are not numbers, or that would not cut the line, keep the dialog open.
    if (!ReadDialogNumber(firstEdit_->text(), length) || !ReadDialogNumber(secondEdit_->text(), percentage))
        return false;
    // The lower limit applies to the chosen mode only, since the other value may still be its
    // initial 0. The upper limits hold in both modes.
    if (mode == 0 && !(length > 0)) return false;
    if (!(length < m_lineLength)) return false;
    if (mode == 1 && !(percentage > 0)) return false;
    if (!(percentage < 100)) return false;
    m_mode = mode;
    m_length = length;
    m_percentage = percentage;
    return true;
}
