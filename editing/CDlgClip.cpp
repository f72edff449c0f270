/*
 * Carries the clip distance and option from one dialog to the next through two file-level
 * variables. They are copied to the members on construction and written back on destruction, while
 * OnInitDialog and OnOK pass the members to and from the controls.
 */
#include "editing/CDlgClip.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "editing/CommandDialogParts.h"
#include "platform/framework/ControlId.h"

namespace {
double clipDistance = 0.0;
int clipOption = 0;
}  // namespace

CDlgClip::CDlgClip(QWidget* parent)
    : CKvDialog(5300, parent), m_distance(clipDistance), m_option(clipOption), distance_(new QLineEdit(this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Clip"));
    auto* label = new QLabel(tr("&Buffer:"), this);
    label->setBuddy(distance_);
    setControlId(label, 5301);
    setControlId(distance_, 1266);
    const TwoChoices options = TwoChoiceGroup(this, tr("Option"), 5302, tr("&Discard the area that intersects"), 5303,
                                              tr("&Preserve the area that intersects"), 5304);
    discard_ = options.first;
    preserve_ = options.second;
    auto* lay = new QGridLayout(this);
    lay->addWidget(label, 0, 0);
    lay->addWidget(distance_, 0, 1);
    lay->addWidget(options.box, 1, 0, 1, 2);
    lay->addWidget(CommandDialogButtons(this), 2, 0, 1, 2);
}

CDlgClip::~CDlgClip()
{
    clipDistance = m_distance;
    clipOption = m_option;
}

// Any option other than 1 selects the discard button, so one of the two is always chosen.
bool CDlgClip::OnInitDialog()
{
    ShowTrimmedNumber(distance_, m_distance);
    (m_option == 1 ? preserve_ : discard_)->setChecked(true);
    return CKvDialog::OnInitDialog();
}

bool CDlgClip::OnOK()
{
    double distance = 0;
    // Returns before either member is assigned, so a failed read keeps the old distance and option
    // together.
    if (!ReadNumberEdit(distance_, distance)) return false;
    m_distance = distance;
    m_option = preserve_->isChecked() ? 1 : 0;
    return true;
}
