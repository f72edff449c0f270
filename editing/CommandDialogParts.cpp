/*
 * Builds the widgets the command dialogs share, gives them their control ids, and moves numbers
 * between line edits and doubles. Each widget made here has a parent, so Qt deletes it with the
 * dialog and callers hold plain pointers.
 */
#include "editing/CommandDialogParts.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/values/NumberText.h"
#include "editing/DialogNumbers.h"
#include "platform/framework/ControlId.h"

QDialogButtonBox* CommandDialogButtons(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

TwoChoices TwoChoiceGroup(QWidget* parent, const QString& title, int boxId, const QString& first, int firstId,
                          const QString& second, int secondId)
{
    TwoChoices c;
    c.box = new QGroupBox(title, parent);
    kv::framework::setControlId(c.box, boxId);
    c.first = new QRadioButton(first, c.box);
    c.second = new QRadioButton(second, c.box);
    kv::framework::setControlId(c.first, firstId);
    kv::framework::setControlId(c.second, secondId);
    // The ids 0 and 1 are what checkedId() reports. No button is checked here, so it gives -1
    // until the caller checks one.
    auto* group = new QButtonGroup(c.box);
    group->addButton(c.first, 0);
    group->addButton(c.second, 1);
    auto* lay = new QVBoxLayout(c.box);
    lay->addWidget(c.first);
    lay->addWidget(c.second);
    return c;
}

void FocusWholeText(QLineEdit* edit)
{
    edit->setFocus();
    edit->selectAll();
}

bool ReadNumberEdit(QLineEdit* edit, double& value)
{
    // Focus moves only on failure, so a dialog that reads its edits in turn and stops at the first
    // false leaves the user in the first bad one.
    if (ReadDialogNumber(edit->text(), value)) return true;
    FocusWholeText(edit);
    return false;
}

void ShowTrimmedNumber(QLineEdit* edit, double value)
{
    QString shown = DialogNumberText(value);
    TrimTrailingZeros(shown);
    edit->setText(shown);
}
