#pragma once
// Divide Line Feature (dialog 6000): the selected line divided into a number
// of equal parts (mode 0) or into parts of a length (mode 1).
#include "editing/CDlgLineCut.h"

class CDlgDivide : public CDlgLineCut {
    Q_OBJECT
public:
    explicit CDlgDivide(double lineLength, QWidget* parent = nullptr);

    int m_parts = 2;
    double m_length = 0;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;
};
