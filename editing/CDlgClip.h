#pragma once
// Clip (dialog 5300): the buffer distance around the cutter and whether the
// area that meets it is discarded or preserved. Both values are kept for the
// program session, whichever way the dialog ended.
#include "app/CKvDialog.h"

class QLineEdit;
class QRadioButton;

class CDlgClip : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgClip(QWidget* parent = nullptr);
    ~CDlgClip() override;

    double m_distance = 0;
    int m_option = 0;  // 0 discard, 1 preserve

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QLineEdit* distance_;
    QRadioButton* discard_;
    QRadioButton* preserve_;
};
