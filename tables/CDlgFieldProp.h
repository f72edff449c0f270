#pragma once
// Field Properties (dialog 6400): a field's name, type, length and precision,
// and what the layer or table keeps about showing it: its alias and whether it
// is the primary display field. OK writes the changes into the display
// settings itself; the caller reloads the windows that show the field.
#include <QString>
#include <utility>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/IFields.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CDlgFieldProp : public CKvDialog {
    Q_OBJECT
public:
    // infos: the field display settings (may be none); owner: the layer or
    // table the field belongs to (may be none).
    CDlgFieldProp(QWidget* parent, IFieldInfos* infos, IField* field, IUnknown* owner);

    struct TypeDescription {
        QString text;
        // Rows of the property list: name and value.
        std::vector<std::pair<QString, QString>> rows;
    };
    static TypeDescription DescribeFieldType(int32_t type, int32_t length, int32_t precision);

    // "...": the number format dialog on the field's formatter; a format
    // confirmed there is the field's at once (a later Cancel keeps it).
    void OnNumberFormat();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    kv::com::ComPtr<IFieldInfos> infos_;
    kv::com::ComPtr<IField> field_;
    kv::com::ComPtr<IUnknown> owner_;
    bool wasPrimary_ = false;

    QLineEdit* nameEdit_;
    QLineEdit* typeEdit_;
    QLineEdit* aliasEdit_;
    QTreeWidget* properties_;
    QLabel* formatLabel_;
    QLabel* formatName_;
    QPushButton* formatButton_;
    QCheckBox* primary_;
};
