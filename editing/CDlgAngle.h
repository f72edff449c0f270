#pragma once
// Rotate Features (dialog 4900): the clockwise angle in degrees, 0 to 360, and
// whether each feature turns about its own centre or each layer's selection
// about the centre of its total extent. Both are kept for the program
// session, whichever way the dialog ended.
#include "app/CKvDialog.h"

class QDoubleSpinBox;
class QRadioButton;

class CDlgAngle : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgAngle(QWidget* parent = nullptr);
    ~CDlgAngle() override;

    double m_angle = 0;
    int m_axis = 1;  // 0 by feature extent, 1 by total extent

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QDoubleSpinBox* angle_;
    QRadioButton* byFeature_;
    QRadioButton* byTotal_;
};
