#pragma once
// The list of the document's custom datum transformations (each between a
// source and a target geographic system), and the dialog that makes or
// changes one by choosing among the operations PROJ offers between the two
// systems, with their accuracy and area of use, or by giving the seven
// parameters of a coordinate-frame shift ("<Custom>", the last choice), whose
// defaults come from the user's transformation catalogue.
#include <QString>
#include <array>
#include <vector>

#include "engine/geometry/ISpatialReference.h"
#include "platform/framework/Dialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kv::engine {
struct DatumOperation;
}

class CDlgTransformations : public kv::framework::Dialog {
public:
    explicit CDlgTransformations(QWidget* parent = nullptr);

    std::vector<kv::com::ComPtr<IGeographicTransform>> transformations;
    bool changed = false;
    // Systems offered as sources and targets of new transformations.
    kv::com::ComPtr<ISpatialReference> mapSystem;
    std::vector<kv::com::ComPtr<ISpatialReference>> layerSystems;

    void FillList(bool selectLast);
    void UpdateButtons();
    void OnNew();
    void OnModify();
    void OnDelete();

protected:
    bool OnInitDialog() override;

private:
    void modifyRow(int row);
    QListWidget* list_;
    QPushButton* modify_;
    QPushButton* delete_;
};

// The user's transformation catalogue, read for the defaults of new
// transformations: the user data folder's "KvSFCOMs.xml".
QString TransformationCatalogPath();

class CDlgNewTrans : public kv::framework::Dialog {
public:
    // transformation none: a new one is made (in `transformation` after OK);
    // else that one is changed in place. listed: how many the list holds.
    CDlgNewTrans(IGeographicTransform* transformation, int listed, QWidget* parent = nullptr);

    kv::com::ComPtr<IGeographicTransform> transformation;
    // Systems offered on both sides. A new transformation goes from the
    // first layer's geographic system to the map's (WGS 84 without one).
    kv::com::ComPtr<ISpatialReference> mapSystem;
    std::vector<kv::com::ComPtr<ISpatialReference>> offeredSystems;  // the layers', in map order

    // What the controls do.
    void setSourceSystem(ISpatialReference* gcs);
    void setTargetSystem(ISpatialReference* gcs);
    // Selects the listed operation of that authority code ("EPSG:1173"); false when not listed.
    bool chooseOperation(const QString& authorityCode);
    int operationCount() const;
    // The last choice: the seven parameters shown, editable in their list.
    void chooseCustom();
    bool customChosen() const;
    // Translations (m), rotations (radians), scale difference (ppm), as shown.
    const std::array<double, 7>& parameterValues() const { return values_; }
    // True when the catalogue gave the values shown for the two systems.
    bool catalogueUsed() const { return catalogueUsed_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void setSystem(QComboBox* box, ISpatialReference* sr);
    kv::com::ComPtr<IGeographicCoordinateSystem> systemOf(QComboBox* box) const;
    void listOperations();
    void showParameters();
    void onParameterEdited(int row);
    void onOperationChosen();

    int listed_;
    std::array<double, 7> values_{};
    bool catalogueUsed_ = false;
    QTreeWidget* parameters_;
    QPushButton* ok_ = nullptr;
    QLineEdit* name_;
    QComboBox* source_;
    QComboBox* target_;
    QTreeWidget* operations_;
    std::vector<kv::engine::DatumOperation> candidates_;
    std::vector<kv::com::ComPtr<IGeographicCoordinateSystem>> systems_;
};
