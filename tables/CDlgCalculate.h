#pragma once
// Field Calculator (dialog 2000): the expression that computes one field of a
// layer's features or a table's rows, composed from the field names, the
// functions of a chosen type and operator buttons, with the option to
// calculate the selected records only. The command reads the expression and
// the option back after OK and runs the calculation.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDlgCalculate : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgCalculate(QWidget* parent = nullptr);

    // A function list entry: the text inserted and where the caret goes in it
    // (0: behind it).
    struct FunctionEntry {
        QString text;
        int caret = 0;
    };
    // The entries of a function type (0 numeric, 1 text, 2 date, 3 geometry)
    // for a layer of that geometry type name ("2D Polygon", ...).
    static std::vector<FunctionEntry> FunctionEntries(int type, const std::string& geometryTypeName);
    // The help text of an entry; empty when it has none.
    static QString FunctionHelp(const QString& entry);

    // The layer (IFeatureLayer) or the stand-alone table's source, the field
    // index among its fields, and whether only selected records are preset.
    void SetTarget(IUnknown* object, int32_t fieldIndex, bool selectedOnly);
    void SetExpression(const QString& text) { m_initialExpression = text; }

    QString m_expression;
    int m_selectedOnly = 0;

    // The handlers.
    void OnTypeChange();
    void OnFunctionSelChange();
    void OnFunctionDblClk();
    void OnFieldDblClk();
    void OnExpressionChange();
    void OnSaveExpression();
    void OnLoadExpression();
    // Puts text in place of the edit's selection, blanks around it where it
    // would touch other text; a caret offset other than 0 puts the caret
    // that far into the inserted text.
    void InsertText(const QString& text, int caret);

    QLineEdit* expressionEdit() const { return edit_; }
    QListWidget* fieldList() const { return fields_; }
    QListWidget* functionList() const { return functions_; }
    QComboBox* typeCombo() const { return types_; }
    QLabel* helpLabel() const { return help_; }
    QCheckBox* selectedOnlyBox() const { return selectedOnlyBox_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* loadButton() const { return load_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QString m_initialExpression;
    std::string m_geometryTypeName;
    int32_t m_fieldIndex = -1;
    bool m_preset = false;
    kv::com::ComPtr<IFeatureLayer> m_layer;
    kv::com::ComPtr<ITableSource> m_table;

    QLabel* title_;
    QLineEdit* edit_;
    QListWidget* fields_;
    QListWidget* functions_;
    QComboBox* types_;
    QLabel* help_;
    QCheckBox* selectedOnlyBox_;
    QPushButton* save_;
    QPushButton* load_;
};
