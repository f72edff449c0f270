#include "editing/CDlgClip.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/values/NumberText.h"
#include "editing/DialogNumbers.h"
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
    auto* group = new QGroupBox(tr("Option"), this);
    setControlId(group, 5302);
    discard_ = new QRadioButton(tr("&Discard the area that intersects"), group);
    preserve_ = new QRadioButton(tr("&Preserve the area that intersects"), group);
    setControlId(discard_, 5303);
    setControlId(preserve_, 5304);
    auto* options = new QButtonGroup(this);
    options->addButton(discard_, 0);
    options->addButton(preserve_, 1);
    auto* groupLay = new QVBoxLayout(group);
    groupLay->addWidget(discard_);
    groupLay->addWidget(preserve_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgClip::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgClip::reject);
    auto* lay = new QGridLayout(this);
    lay->addWidget(label, 0, 0);
    lay->addWidget(distance_, 0, 1);
    lay->addWidget(group, 1, 0, 1, 2);
    lay->addWidget(box, 2, 0, 1, 2);
}

CDlgClip::~CDlgClip()
{
    clipDistance = m_distance;
    clipOption = m_option;
}

bool CDlgClip::OnInitDialog()
{
    QString shown = DialogNumberText(m_distance);
    TrimTrailingZeros(shown);
    distance_->setText(shown);
    (m_option == 1 ? preserve_ : discard_)->setChecked(true);
    return CKvDialog::OnInitDialog();
}

bool CDlgClip::OnOK()
{
    double distance = 0;
    if (!ReadDialogNumber(distance_->text(), distance)) {
        distance_->setFocus();
        distance_->selectAll();
        return false;
    }
    m_distance = distance;
    m_option = preserve_->isChecked() ? 1 : 0;
    return true;
}
