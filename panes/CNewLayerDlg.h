#pragma once
// New Feature Layer (dialog 2400): describes an empty point, line, polygon or
// multipoint data set (KVG file or shapefile) with its attribute fields, code
// page and coordinate system, and creates it through the format table when
// OK is pressed.
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/IFeature.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class CNewLayerDlg : public CKvDialog {
    Q_OBJECT
public:
    // map: the map the new layer is meant for (its layers are checked against
    // the chosen file, its coordinate system is the one proposed).
    explicit CNewLayerDlg(IUnknown* map, QWidget* parent = nullptr);

    // The length and precision a field of a type index (0 Text ... 6 Logical) gets.
    static void ApplyFieldRules(int typeIndex, int& length, int& precision);
    // The type text of a type index ("Text", "Short", ...).
    static QString FieldTypeText(int typeIndex);
    // The field type code of a type index.
    static int32_t FieldTypeCode(int typeIndex);

    // Adds a field row after the rules of its type; false for an empty or
    // repeated name or a type index outside the table.
    bool AddField(const QString& name, int typeIndex, int length, int precision, const QString& alias = {});
    int FieldCount() const;

    int layerType = 0;
    std::vector<int32_t> codePages;
    std::vector<int> fieldTypes;
    QStringList fieldAliasList;
    std::map<std::string, std::string> fieldAliases;
    kv::com::ComPtr<ISpatialReference> spatialReference;
    kv::com::ComPtr<IFeatureClass> createdClass;
    QString layerName;

    // The folder of the last file this dialog created (empty: none yet).
    static QString& rememberedFolder();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnAddField();
    void OnDeleteFields();
    // Edit...: a system chosen in the coordinate-system picker replaces the proposed one.
    void OnEditCoordinateSystem();
    void updateButtons();
    QStringList fieldNames() const;
    // Creates the file at path; false (with the message shown) when it cannot be made.
    bool createAt(const QString& path);

    kv::com::ComPtr<IUnknown> map_;
    QComboBox* typeList_;
    QComboBox* codePageList_;
    QCheckBox* withZ_;
    QTreeWidget* fieldList_;
    QPushButton* addButton_;
    QPushButton* deleteButton_;
    QLabel* srName_;
    QPushButton* okButton_;
};
