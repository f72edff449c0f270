#pragma once
// The image analysis pane: the raster layers of the active map with check
// boxes for their visibility, the display adjustments of the selected layers
// (contrast, brightness, transparency, background value, resampling) and the
// buttons of the raster operations, whose options the settings sheet keeps.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "windows/ImageAnalysisOptions.h"

class CCheckListBox2;
class CKestrava3View;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QSlider;
class QToolButton;

class DlgImageAnalyzer : public QWidget {
    Q_OBJECT
public:
    explicit DlgImageAnalyzer(QWidget* parent = nullptr);
    ~DlgImageAnalyzer() override;

    // The view whose active map the pane follows (none: no map).
    void setView(CKestrava3View* view);
    CKestrava3View* view() const;

    // Refills the list from the map (none: the view's active map); postponed
    // while an operation or an adjustment runs.
    void RefreshLayerList(IMap* map);
    void RefreshFromActiveMap();
    // Renews the text and check of the item showing this layer.
    void UpdateLayerName(IUnknown* layer);
    // Shows the settings of the selection and enables the controls, then
    // reports each button's state to reportCommandState.
    void UpdateControls();
    // Receives the identifier and enabled state of each button (the frame's
    // image-analysis commands follow them).
    std::function<void(int id, bool enabled)> reportCommandState;
    std::vector<int> GetSelectedIndices() const;
    // The layers of the selected items in list order.
    std::vector<kv::com::ComPtr<IRasterLayer>> SelectedLayers() const;
    const std::vector<kv::com::ComPtr<IRasterLayer>>& rasterLayers() const { return rasterLayers_; }

    // The settings sheet (OK stores the options).
    void OnSettings();

    // The activity indicator.
    void ShowProgress();
    void HideProgress();
    // An operation or an adjustment is running: refills wait until EndBusy.
    void BeginBusy();
    void EndBusy();
    bool busy() const { return busy_; }

    // The operations of the processing buttons by control id; a button whose
    // operation is not installed stays disabled.
    using Operation = std::function<void(DlgImageAnalyzer&)>;
    static std::map<int, Operation>& operations();
    // The filter chosen in the filter list (its index).
    int filterIndex() const;
    ImageAnalysisOptions options;

    // Controls, for the tests and the operations.
    CCheckListBox2* layerList() const { return list_; }
    QSlider* slider(int controlId) const;
    QLineEdit* edit(int controlId) const;
    QToolButton* button(int controlId) const;
    QCheckBox* backgroundBox() const { return background_; }
    QComboBox* resampleCombo() const { return resample_; }
    QComboBox* filterCombo() const { return filter_; }
    QProgressBar* progressBar() const { return progress_; }
    int32_t contrast() const { return contrast_; }
    int32_t brightness() const { return brightness_; }
    int32_t transparency() const { return transparency_; }
    double backgroundValue() const { return backgroundValue_; }
    uint32_t backgroundColor() const { return backgroundColor_; }
    // Applies a pending display change now (what the timers do when they fire).
    void applyPendingNow();
    // Whether a change the user made still waits out its pause before it is
    // written to the layers.
    bool changePending() const { return visibilityTimer_.isActive() || displayTimer_.isActive(); }

    // Transparency percent <-> display filter byte.
    static int32_t TransparencyPercent(int32_t byte);
    static uint8_t TransparencyByte(int32_t percent);

protected:
    bool event(QEvent* e) override;

private:
    void buildControls();
    void OnLayerCheckChanged();
    void OnSliderMoved(int controlId, int value);
    void OnEditChanged(int controlId);
    void OnDisplayOptionChanged();
    void OnVisibilityTimer();
    void OnDisplayTimer();
    void OnLayerRightClick(int row);
    void OnContextMenu(const QPoint& pos);
    void OnRemoveLayer();
    void OnLayerProperties(int row);
    void OnButton(int controlId);
    // Shows the three numbers in the edits without taking them as typed.
    void showNumbers();
    void refreshMap();
    // Whether the rule of the button holds for the selection.
    bool buttonRuleHolds(int controlId, const std::vector<kv::com::ComPtr<IRasterLayer>>& selected) const;

    QPointer<CKestrava3View> view_;
    CCheckListBox2* list_ = nullptr;
    QGroupBox* display_ = nullptr;
    std::map<int, QSlider*> sliders_;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QToolButton*> buttons_;
    QCheckBox* background_ = nullptr;
    QComboBox* resample_ = nullptr;
    QComboBox* filter_ = nullptr;
    QProgressBar* progress_ = nullptr;

    std::vector<kv::com::ComPtr<IRasterLayer>> rasterLayers_;
    int32_t contrast_ = 0;
    int32_t brightness_ = 0;
    int32_t transparency_ = 0;
    double backgroundValue_ = 0;
    uint32_t backgroundColor_ = 0xFFFFFF;  // COLORREF, kNoColor: undrawn
    bool busy_ = false;
    bool refreshPending_ = true;
    int contextIndex_ = -1;
    bool showing_ = false;  // the pane itself writes the edits
    int progressStep_ = 0;
    QTimer progressTimer_;    // the activity indicator's steps
    QTimer visibilityTimer_;  // writes the checks, after a pause
    QTimer displayTimer_;     // writes the display settings, after a pause
};

// The image analysis pane of the running program (none before the main frame
// was made or after it went).
DlgImageAnalyzer* ImageAnalysisPane();
