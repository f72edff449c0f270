#pragma once
// Convert labels to Mapnote: the labels of a feature layer (all of them, or
// those in the map's present extent) become a mapnote table of a GeoPackage,
// with the map's present scale as their reference scale. The labels are
// read and written off the interface thread, with progress and Cancel.
#include <QString>
#include <string>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabelRecord.h"
#include "engine/display/IDisplayTransformation.h"
#include "tools/CMapnoteRunDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgConvertMapnote : public CMapnoteRunDialog {
public:
    // transformation: the main map's (scale, visible extent and system).
    CDlgConvertMapnote(IDisplayTransformation* transformation, IFeatureLayer* layer, QWidget* parent = nullptr);

    // The record of the map's last drawing: the notes stand where it put the labels.
    void setDrawnLabels(ILabelRecord* record) { drawn_ = record; }

    // After OK: the database and the name the mapnote was written under.
    QString database() const { return database_; }
    QString name() const { return QString::fromStdString(name_); }
    // The database path, a slash and the name.
    QString outputPath() const { return output_; }
    double referenceScale() const { return referenceScale_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnBrowse();

    kv::com::ComPtr<IDisplayTransformation> transformation_;
    kv::com::ComPtr<IFeatureLayer> layer_;
    kv::com::ComPtr<ILabelRecord> drawn_;
    double referenceScale_ = 0;
    std::string name_;
    QString database_;
    QString output_;
    QLabel* scale_;
    QRadioButton* all_;
    QRadioButton* inExtent_;
    QLineEdit* path_;
    QPushButton* browse_;
    QLineEdit* nameEdit_;
    QCheckBox* unplaced_;
};
