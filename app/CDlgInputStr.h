#pragma once
// One-line text input (dialog 105): edit 1005 with a small label 1489 right of it.
#include <QString>

#include "app/CKvDialog.h"

class QLabel;
class QLineEdit;

class CDlgInputStr : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgInputStr(QWidget* parent = nullptr);

    QString m_title;
    QString m_value;
    QString m_label;
    int m_x = -1;
    int m_y = -1;

    // Where the dialog opens for a wanted top-left corner on a screen of that size.
    static QPoint PlaceAt(int x, int y, QSize dialog, QSize screen);

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QLineEdit* edit_;
    QLabel* label_;
};
