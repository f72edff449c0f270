/*
 * Shows the member values in the controls and reads them back on OK. A caller can preset distance,
 * side, corners and the per-selection choice before the dialog opens. The single-line box governs
 * the per-selection box and the direction callback, both kept in step by singleLineChanged.
 */
#include "editing/CDlgCopyParallel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/AppStrings.h"
#include "editing/CommandDialogParts.h"
#include "editing/DialogNumbers.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

CDlgCopyParallel::CDlgCopyParallel(bool joinable, std::function<void(bool)> showDirection, QWidget* parent)
    : CKvDialog(5400, parent), m_joinable(joinable), showDirection_(std::move(showDirection)),
      distance_(new QLineEdit(this)), side_(new QComboBox(this)), corners_(new QComboBox(this)),
      singleLine_(new QCheckBox(tr("Treat all selections as a single line"), this)),
      eachSelection_(new QCheckBox(tr("Create a new feature for each selection"), this))
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Copy Parallel Line"));
    auto* label = new QLabel(tr("&Distance:"), this);
    label->setBuddy(distance_);
    setControlId(label, 5401);
    setControlId(distance_, 1001);
    setControlId(side_, 1002);
    setControlId(corners_, 1003);
    setControlId(singleLine_, 5404);
    setControlId(eachSelection_, 5405);
    // The order of the entries is the meaning of the stored index: corners 1 is beveled, side 2 is
    // both.
    for (uint32_t id : {IDS_MITERED, IDS_BEVELED, IDS_ROUNDED}) corners_->addItem(kv::app::LoadAppString(id));
    for (uint32_t id : {IDS_LEFT, IDS_RIGHT, IDS_BOTH}) side_->addItem(kv::app::LoadAppString(id));
    connect(singleLine_, &QCheckBox::toggled, this, &CDlgCopyParallel::singleLineChanged);
    auto* lay = new QGridLayout(this);
    lay->addWidget(label, 0, 0);
    lay->addWidget(distance_, 0, 1);
    lay->addWidget(new QLabel(tr("Side:"), this), 1, 0);
    lay->addWidget(side_, 1, 1);
    lay->addWidget(new QLabel(tr("Corners:"), this), 2, 0);
    lay->addWidget(corners_, 2, 1);
    lay->addWidget(singleLine_, 3, 0, 1, 2);
    lay->addWidget(eachSelection_, 4, 0, 1, 2);
    lay->addWidget(CommandDialogButtons(this), 5, 0, 1, 2);
}

bool CDlgCopyParallel::OnInitDialog()
{
    ShowTrimmedNumber(distance_, m_distance);
    side_->setCurrentIndex(m_side);
    corners_->setCurrentIndex(m_corners);
    singleLine_->setEnabled(m_joinable);
    // Starts from m_joinable rather than m_singleLine, which is purely a result set by OnOK.
    singleLine_->setChecked(m_joinable);
    eachSelection_->setChecked(m_eachSelection);
    // An unticked box that stays unticked sends no toggled signal, so without this call lines that
    // cannot be joined would get no direction callback on opening.
    singleLineChanged();
    return CKvDialog::OnInitDialog();
}

void CDlgCopyParallel::singleLineChanged()
{
    // Disabling the box does not clear its tick, so the choice returns when the single line is
    // ticked again.
    eachSelection_->setEnabled(singleLine_->isChecked());
    if (showDirection_) showDirection_(m_joinable && singleLine_->isChecked());
}

bool CDlgCopyParallel::OnOK()
{
    double distance = 0;
    if (!ReadNumberEdit(distance_, distance)) return false;
    m_distance = distance;
    m_side = side_->currentIndex();
    m_corners = corners_->currentIndex();
    m_singleLine = m_joinable && singleLine_->isChecked();
    // Masks a tick left in the disabled box: with single line off and this box still ticked, the
    // result is false.
    m_eachSelection = m_singleLine && eachSelection_->isChecked();
    return true;
}
