#pragma once
// Add Hyperlink: a URL or the path of a file, for a feature's hyperlinks.
// The caller runs it modally and reads the kind and the text of that kind.
#include <QString>

#include "app/CKvDialog.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgAddLink : public CKvDialog {
    Q_OBJECT
public:
    enum Kind { kUrl = 0,
                kFile = 1 };

    explicit CDlgAddLink(QWidget* parent = nullptr);

    QString m_url = QStringLiteral("http://");
    QString m_file;
    int m_kind = kUrl;

    void OnUrlKind();
    void OnFileKind();
    void OnBrowse();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void enableForKind();

    QRadioButton* urlRadio_;
    QRadioButton* fileRadio_;
    QLineEdit* urlEdit_;
    QLineEdit* fileEdit_;
    QPushButton* browse_;
};
