#pragma once
// Split Line Feature (dialog 9200): where the selected line is cut, as a
// length (mode 0) or a percentage of its length (mode 1), from its start or
// its end point.
#include "editing/CDlgLineCut.h"

class CDlgSplit : public CDlgLineCut {
    Q_OBJECT
public:
    explicit CDlgSplit(double lineLength, QWidget* parent = nullptr);
    ~CDlgSplit() override;

    int m_direction = 0;  // 0 from the start point, 1 from the end point
    double m_length = 0;
    double m_percentage = 0;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QRadioButton* fromStart_;
    QRadioButton* fromEnd_;
};
