#pragma once
// The pieces the feature commands' dialogs are built of: OK and Cancel, a
// group of two choices, and number edits that send the user back to the
// text they must type again.
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QString>

class QDialog;

class QLineEdit;
class QRadioButton;
class QWidget;

// OK (control 1) and Cancel (control 2), ending the dialog.
QDialogButtonBox* CommandDialogButtons(QDialog* dialog);

// A group box (boxId) of two radio buttons, the choices 0 and 1 of one group.
struct TwoChoices {
    QGroupBox* box = nullptr;
    QRadioButton* first = nullptr;
    QRadioButton* second = nullptr;
};
TwoChoices TwoChoiceGroup(QWidget* parent, const QString& title, int boxId, const QString& first, int firstId,
                          const QString& second, int secondId);

// The keyboard into the edit, its whole text selected.
void FocusWholeText(QLineEdit* edit);

// The number of the edit; for text that is no number, false with the edit
// focused and its text selected.
bool ReadNumberEdit(QLineEdit* edit, double& value);

// Shows the value as the dialogs show numbers, without trailing zeros.
void ShowTrimmedNumber(QLineEdit* edit, double value);
