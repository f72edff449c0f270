#pragma once
// The Geoprocessing Tool: dissolve, merge, clip, intersect or union of layers
// of the active map into a new KVG file or shapefile. The operation runs in a
// job while the dialog shows its progress; Cancel stops it within a moment and
// removes what it had written.
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/values/ValueStore.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "tools/CToolRunDialog.h"
#include "tools/FieldStatisticEntry.h"
#include "tools/GeoprocessingRun.h"

class CGeoprocessingTipPicture;
class CLayerComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CDlgGeoprocessing : public CToolRunDialog {
    Q_OBJECT
public:
    enum Operation { Dissolve = 0, Merge = 1, Clip = 2, Intersect = 3, Union = 4 };

    // metresPerMapUnit: of the active map, for the proposed topology tolerance.
    CDlgGeoprocessing(IMap* map, double metresPerMapUnit, QWidget* parent = nullptr);

    // The file written, after OK.
    QString outputPath() const { return written_; }

    // What the user chose for the last run, offered again by the next dialog
    // of the session: the layers by identity (not by their place in the
    // lists, which move as outputs are added to the map). A layer is only
    // compared with the map's layers, never held (nor kept alive) here: its
    // address and name must both match.
    struct LayerIdentity {
        const void* address = nullptr;
        std::string name;
    };
    struct Choices {
        int operation = -1;
        LayerIdentity input, other;
        QString field;
        std::vector<kv::tools::FieldStatisticEntry> statistics;
    };
    // Before DoModal: where the choices are kept (none: nothing is remembered).
    void setChoices(Choices* remembered) { remembered_ = remembered; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnOperation(int operation);
    void OnInputLayerChanged();
    void OnOperationLayerChanged();
    void OnBrowse();
    void OnFieldStatistics();
    void UpdateOperationButtons();
    void FillDissolveFields();
    void DisableDissolveFields();
    void UpdateDefaultOutputPath();
    void refillOperationCombo(int filter);
    void setRunning(bool running);
    // After a run: tells what it came to; true when the output was written.
    bool ended(const kv::tools::GeoOutcome& outcome, bool cancelled);

    kv::com::ComPtr<IMap> map_;
    double metresPerMapUnit_;
    int operation_ = Dissolve;
    int pointLayers_ = 0, lineLayers_ = 0, polygonLayers_ = 0;
    std::vector<kv::tools::FieldStatisticEntry> statistics_;
    QRadioButton* radios_[5];
    CGeoprocessingTipPicture* picture_;
    QLabel* tip_;
    CLayerComboBox* input_;
    QCheckBox* inputSelected_;
    QLabel* fieldLabel_;
    QComboBox* field_;
    QPushButton* statisticsButton_;
    CLayerComboBox* operationLayer_;
    QCheckBox* operationSelected_;
    QLineEdit* tolerance_;
    QLineEdit* output_;
    QPushButton* browse_;
    QProgressBar* progress_;
    QString written_;
    Choices* remembered_ = nullptr;
    // The topology tolerance of the run under way.
    std::unique_ptr<kv::values::ScopedStoredValue> topology_;
};
