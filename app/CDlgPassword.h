#pragma once
// "Password Setting" (dialog 8500): asks for the customisation-lock password.
// Mode 1 sets a password (with confirmation 1263 and label 8502), mode 0 asks
// for one. OK stays disabled while the password is empty.
#include <QString>

#include "app/CKvDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CDlgPassword : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgPassword(int mode, QWidget* parent = nullptr);

    int m_mode;
    QString m_password;
    QString m_confirm;

    void OnEnUpdatePassword();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QLineEdit* password_;
    QLineEdit* confirm_;
    QLabel* confirmLabel_;
    QPushButton* ok_;
};
