#pragma once
// Add Field (dialog 2500): the name, alias, type, length and precision of a new
// attribute field. The caller may list the names the table already has; after
// OK it reads the members when `accepted` is set. Choosing a type proposes its
// length and precision; a name longer than 10 characters (or 10 bytes in the
// system's code page) is refused, as dBase keeps no more.
#include <QString>
#include <QStringList>

#include "app/CKvDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CDlgAddField : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgAddField(QWidget* parent = nullptr);

    QString name;
    QString alias;
    int typeIndex = 0;
    int length = 0;
    int precision = 0;
    // Names the table already has (compared exactly); none: not checked here.
    const QStringList* existingNames = nullptr;
    bool accepted = false;

    // The number of type entries ("Text" ... "Logical").
    static constexpr int kTypeCount = 7;
    // The text of a type entry; empty outside the list.
    static QString TypeText(int typeIndex);
    // Why a name cannot be used (empty: it can): too long, or listed already in any letter case.
    static QString NameProblem(const QString& trimmedName, const QStringList* existing);

    void OnTypeChanged();
    void OnNameChanged();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void readControls();
    void writeControls();

    QLineEdit* nameEdit_;
    QLineEdit* aliasEdit_;
    QComboBox* typeList_;
    QLineEdit* lengthEdit_;
    QLineEdit* precisionEdit_;
    QPushButton* okButton_;
};
