#pragma once
// Maximum Allowable Offset (dialog 8200): the tolerance of Generalize, or the
// minimum distance between vertices of Smooth, in map units.
#include "app/CKvDialog.h"

class QLabel;
class QLineEdit;

class CDlgMaxOffset : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgMaxOffset(QWidget* parent = nullptr);

    QString m_caption;
    QString m_label;  // empty: the dialog's own label
    double m_offset = 0;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QLabel* label_;
    QLineEdit* offset_;
};
