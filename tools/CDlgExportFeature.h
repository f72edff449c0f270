#pragma once
// The Export Features dialog: all, the selected or the view extent's features
// of a feature layer written to a new KVG file or shapefile, in the layer's
// coordinate system or the map's. OK writes with progress in the dialog;
// Cancel stops it and takes the partial file away.
#include <QString>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"
#include "tools/CToolRunDialog.h"

class CKestrava3View;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CDlgExportFeature : public CToolRunDialog {
    Q_OBJECT
public:
    // transformation: the map view's (its visible extent and the map's system);
    // map: whose layers an output path must not replace.
    CDlgExportFeature(IFeatureLayer* layer, IMap* map, IDisplayTransformation* transformation, QWidget* parent = nullptr);

    // The file written, after OK.
    QString outputPath() const { return written_; }
    // The new feature class in a database output (empty for a file of its own).
    QString outputClassName() const { return writtenClass_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnBrowse();
    void setRunning(bool running);

    kv::com::ComPtr<IFeatureLayer> layer_;
    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IDisplayTransformation> transformation_;
    bool hasSelection_ = false;
    QComboBox* choice_;
    QLineEdit* output_;
    QPushButton* browse_;
    QRadioButton* layerSystem_;
    QRadioButton* mapSystem_;
    QProgressBar* progress_;
    QPushButton* ok_ = nullptr;
    QString written_;
    QString writtenClass_;
};

// Export > Features of a feature layer shown in the map view: the dialog,
// then whether the written data joins the map.
void RunExportFeatures(IUnknown* layer, CKestrava3View* view);
