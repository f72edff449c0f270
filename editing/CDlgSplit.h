#pragma once
// Split Line Feature (dialog 9200): where the selected line is cut, as a
// length or a percentage of its length, from its start or its end point.
#include "app/CKvDialog.h"

class QLineEdit;
class QRadioButton;

class CDlgSplit : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgSplit(double lineLength, QWidget* parent = nullptr);
    ~CDlgSplit() override;

    int m_mode = 0;  // 0 length, 1 percentage
    int m_direction = 0;  // 0 from the start point, 1 from the end point
    double m_length = 0;
    double m_percentage = 0;
    double m_lineLength = 0;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void modeChosen(int mode);

    QRadioButton* lengthMode_;
    QRadioButton* percentageMode_;
    QRadioButton* fromStart_;
    QRadioButton* fromEnd_;
    QLineEdit* length_;
    QLineEdit* percentage_;
    QLineEdit* shownLength_;
};
