#pragma once
// Divide Line Feature (dialog 6000): the selected line divided into a number
// of equal parts or into parts of a length.
#include "app/CKvDialog.h"

class QLineEdit;
class QRadioButton;

class CDlgDivide : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgDivide(double lineLength, QWidget* parent = nullptr);

    int m_mode = 0;  // 0 into parts, 1 by length
    int m_parts = 2;
    double m_length = 0;
    double m_lineLength = 0;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void modeChosen(int mode);

    QRadioButton* intoParts_;
    QRadioButton* byLength_;
    QLineEdit* parts_;
    QLineEdit* length_;
    QLineEdit* shownLength_;
};
