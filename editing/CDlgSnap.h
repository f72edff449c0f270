#pragma once
// The snapping pane ("Snap Setting"): per feature layer of the active map,
// which places of its features editing snaps to; the snapping tolerance and
// its unit; the snap tips and the sketch's snapping to its own edges and
// vertices. The per-layer flags live in the active frame's snapping
// environment; tolerance, unit, tips and sketch mask are program-wide.
#include <QPointer>
#include <QWidget>

#include "engine/carto/IMap.h"
#include "engine/editing/ISnapEnvironment.h"

class CKestrava3View;

class CCheckListCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CDlgSnap : public QWidget {
    Q_OBJECT
public:
    // The template's identifiers of the pane and its controls.
    enum : int {
        kDialogId = 9100,
        kLayerList = 1011,
        kTolerance = 1013,
        kUnit = 1138,
        kSnapTips = 9102,
        kSketchGroup = 9103,
        kSnapToEdge = 9104,
        kSnapToVertices = 9105,
    };

    explicit CDlgSnap(QWidget* parent = nullptr);

    void setMapView(CKestrava3View* view);
    CKestrava3View* mapView() const;
    CCheckListCtrl* layerList() const { return list_; }

    // Lists the feature layers of the map (none: the view's active map).
    void FillLayerList(IMap* map = nullptr);
    // Puts the sketch settings of the program and the view's geometry editor
    // into the check boxes and gives the editor the program's snap tips.
    void SyncSketchSettings();
    // The pane shows a tolerance and unit (the map view's start values, the
    // Snap Tolerance tool's circle); its field then tells the layers.
    void ShowToleranceAndUnit(double tolerance, int unit);
    double tolerance() const { return tolerance_; }
    int unitIndex() const { return unitIndex_; }

    // The handlers of the controls.
    void OnListClick(int row, int column);
    void OnHeaderDoubleClick(int column);
    void OnToleranceChanged();
    void OnUnitChanged();
    void OnSnapTips();
    void OnSketchSnap();

protected:
    bool event(QEvent* e) override;

private:
    CKestrava3View* view();
    // The snapping environment of the view's active frame (none without one).
    kv::com::ComPtr<ISnapEnvironment> snapping();
    // Writes the row's layer with the bits of its flags inverted and the pane's tolerance.
    void flipLayer(ISnapEnvironment* snapping, int row, int32_t bits);

    QPointer<CKestrava3View> view_;
    CCheckListCtrl* list_ = nullptr;
    QLineEdit* toleranceEdit_ = nullptr;
    QComboBox* unitCombo_ = nullptr;
    QCheckBox* tips_ = nullptr;
    QCheckBox* snapEdge_ = nullptr;
    QCheckBox* snapVertices_ = nullptr;
    double tolerance_ = 7.0;
    int unitIndex_ = 0;
    // Set while the pane puts values into its own controls.
    bool filling_ = false;
};
