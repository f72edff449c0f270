/*
 * Takes a password, typed twice when one is being set and once when one is asked for. OK follows
 * the password field alone; whether the two entries match is tested when OK is pressed. The caller
 * picks the mode at construction and reads m_password after the dialog was accepted.
 */
#include "app/CDlgPassword.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/AppStrings.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::framework::setControlId;
using namespace kv::ids;

CDlgPassword::CDlgPassword(int mode, QWidget* parent)
    : CKvDialog(IDD_PASSWORD, parent), m_mode(mode), password_(new QLineEdit(this)), confirm_(new QLineEdit(this)),
      confirmLabel_(new QLabel(QStringLiteral("Confirm:"), this))
{
    setWindowTitle(QStringLiteral("Password Setting"));
    password_->setEchoMode(QLineEdit::Password);
    confirm_->setEchoMode(QLineEdit::Password);
    setControlId(password_, 1262);
    setControlId(confirm_, 1263);
    setControlId(confirmLabel_, 8502);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgPassword::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgPassword::reject);
    connect(password_, &QLineEdit::textChanged, this, [this] { OnEnUpdatePassword(); });
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Password:"), password_);
    form->addRow(confirmLabel_, confirm_);
    form->addRow(box);
}

bool CDlgPassword::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    if (m_mode == 0) {
        confirmLabel_->hide();
        confirm_->hide();
    }
    // The field starts empty, and textChanged enables the button with the first character.
    ok_->setEnabled(false);
    return true;
}

void CDlgPassword::OnEnUpdatePassword()
{
    // Runs for changes of the password field only, so m_confirm can lag behind what is typed in
    // the second field; OnOK() reads both again.
    m_password = password_->text();
    m_confirm = confirm_->text();
    ok_->setEnabled(!m_password.isEmpty());
}

bool CDlgPassword::OnOK()
{
    m_password = password_->text();
    m_confirm = confirm_->text();
    // An empty password is no lock: OK is only reachable with text.
    if (m_password.isEmpty()) return false;
    // In mode 0 the second field is hidden and stays empty, so comparing there would refuse every
    // password.
    if (m_mode == 1 && m_password != m_confirm) {
        kv::framework::UiSeam::messageBox(kv::app::LoadAppString(IDS_PASSWORD_CONFIRMATION_ERROR), {}, kv::framework::MB_ICONERROR, this);
        confirm_->clear();
        confirm_->setFocus();
        // Refusing OK leaves the dialog open with the password kept, and only the confirmation has
        // to be typed again.
        return false;
    }
    return true;
}
