#pragma once
// The About box (dialog 4500): the product name with its version, the
// program's icon, the maker's link when the product names one, and the
// notices of the program and of the libraries it is built on.
#include <QString>

#include "app/CKvDialog.h"

class QLabel;
class QPushButton;

class CAboutDlg : public CKvDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The maker's web address behind the link button; the button is hidden
    // while it is empty.
    static QString& makerWebAddress();
    QLabel* versionLabel() const { return version_; }
    QPushButton* linkButton() const { return link_; }

protected:
    bool OnInitDialog() override;

private:
    QLabel* version_;
    QPushButton* link_;
};
