/*
 * Moves the angle and the axis between file-level variables, the dialog's members and its
 * controls. The constructor loads the members from the variables, OnInitDialog shows them, OnOK
 * takes accepted input back into them, and the destructor stores them for the next dialog. Input
 * that OnOK did not accept therefore never reaches the variables.
 */
#include "editing/CDlgAngle.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "editing/CommandDialogParts.h"
#include "editing/DialogNumbers.h"
#include "engine/editing/ShapeMoves.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

namespace {
double rotateAngle = 0.0;
int rotateAxis = 1;
}  // namespace

CDlgAngle::CDlgAngle(QWidget* parent)
    : CKvDialog(4900, parent), m_angle(rotateAngle), m_axis(rotateAxis), angle_(new QDoubleSpinBox(this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Rotate Features"));
    auto* label = new QLabel(tr("&Angle:"), this);
    label->setBuddy(angle_);
    setControlId(label, 4901);
    setControlId(angle_, 1092);
    // The edit inside the spin box is the angle's edit.
    setControlId(angle_->findChild<QLineEdit*>(), 1014);
    // The C locale shows a point as the decimal separator, whatever the system's locale is.
    angle_->setLocale(QLocale::c());
    angle_->setDecimals(6);
    angle_->setRange(0, 360);
    // Typed text is read by OK itself, so an angle out of range is refused
    // there rather than silently clamped.
    angle_->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    const TwoChoices axes =
        TwoChoiceGroup(this, tr("Axis"), 4902, tr("By &Feature Extent"), 4903, tr("By &Total Extent"), 4904);
    byFeature_ = axes.first;
    byTotal_ = axes.second;
    auto* lay = new QGridLayout(this);
    lay->addWidget(label, 0, 0);
    lay->addWidget(angle_, 0, 1);
    lay->addWidget(axes.box, 1, 0, 1, 2);
    lay->addWidget(CommandDialogButtons(this), 2, 0, 1, 2);
}

CDlgAngle::~CDlgAngle()
{
    rotateAngle = m_angle;
    rotateAxis = m_axis;
}

bool CDlgAngle::OnInitDialog()
{
    // The box rounds to its six decimals, so 12.3456789 shows as 12.345679, and OK then reads that
    // shorter text.
    angle_->setValue(m_angle);
    (m_axis == 0 ? byFeature_ : byTotal_)->setChecked(true);
    return CKvDialog::OnInitDialog();
}

// Both members are written after the last check, so a refused angle leaves them as they were. The
// classification runs only on text that was read as a number.
bool CDlgAngle::OnOK()
{
    // The text as typed: 360.5 or -1 must not pass as a clamped 360 or 0.
    double angle = 0;
    if (!ReadDialogNumber(angle_->findChild<QLineEdit*>()->text(), angle) ||
        kv::engine::ClassifyRotateAngle(angle) == kv::engine::RotateRequest::Refused) {
        kv::framework::UiSeam::messageBox(tr("Please enter a number between 0 and 360."), QString(),
                                          kv::framework::MB_OK, this);
        FocusWholeText(angle_->findChild<QLineEdit*>());
        return false;
    }
    m_angle = angle;
    m_axis = byFeature_->isChecked() ? 0 : 1;
    return true;
}
