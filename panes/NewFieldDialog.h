#pragma once
// Describes one attribute field of a new data set: name (at most 10
// characters, not one of the names already listed), type, length, precision
// and alias.
#include <QString>
#include <QStringList>

#include "app/CKvDialog.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

class NewFieldDialog : public CKvDialog {
    Q_OBJECT
public:
    NewFieldDialog(QStringList takenNames, QWidget* parent = nullptr);

    // Why a name cannot be used (empty: it can).
    static QString NameProblem(const QString& name, const QStringList& taken);

    QString name;
    int typeIndex = 0;
    int length = 0;
    int precision = 0;
    QString alias;

protected:
    bool OnOK() override;

private:
    QStringList taken_;
    QLineEdit* name_;
    QComboBox* type_;
    QSpinBox* length_;
    QSpinBox* precision_;
    QLineEdit* alias_;
};
