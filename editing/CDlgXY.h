#pragma once
// Two coordinates typed by the user: a vertex's new position or its offset.
// The caller sets the caption and the initial values, runs it modally and,
// after OK, reads X and Y.
#include <QString>

#include "app/CKvDialog.h"

class QLineEdit;

class CDlgXY : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgXY(QWidget* parent = nullptr);

    void SetCaption(const QString& caption) { m_caption = caption; }

    double m_x = 0.0;
    double m_y = 0.0;
    QString m_caption;

protected:
    bool OnInitDialog() override;
    // Text that is no number is refused with a message; the dialog stays open.
    bool OnOK() override;

private:
    QLineEdit* xEdit_;
    QLineEdit* yEdit_;
};
