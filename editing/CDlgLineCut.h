#pragma once
// What the Split and Divide dialogs share: the selected line's length shown
// read-only (edit 1162) and two modes, each chosen by a radio button and
// typed into an edit of its own that only its mode enables. The dialog
// built on it lays the controls out and reads them on OK.
#include <QString>

#include <QDialogButtonBox>

#include "app/CKvDialog.h"

class QLineEdit;
class QRadioButton;

class CDlgLineCut : public CKvDialog {
    Q_OBJECT
public:
    int m_mode = 0;  // the chosen mode: 0 the first, 1 the second
    double m_lineLength = 0;

protected:
    struct Mode {
        QString text;
        int radioId;
        int editId;
    };
    CDlgLineCut(int dialogId, double lineLength, const Mode& first, const Mode& second, QWidget* parent);

    // Shows the line's length, checks the mode's button and enables its edit.
    bool OnInitDialog() override;
    // The mode whose button is checked.
    int checkedMode() const;

    QRadioButton* firstMode_;
    QRadioButton* secondMode_;
    QLineEdit* firstEdit_;
    QLineEdit* secondEdit_;
    QLineEdit* shownLength_;
    QDialogButtonBox* buttons_;

private:
    void modeChosen(int mode);
};
