#pragma once
// Magnifier Properties: the magnification as a percentage, picked from the
// list or typed.
#include "app/CKvDialog.h"

class QComboBox;

class CDlgMagProperty : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgMagProperty(QWidget* parent);

    // The combo's text: set before the dialog shows, read back after OK.
    QString text;
    QComboBox* combo() const { return combo_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QComboBox* combo_;
};
