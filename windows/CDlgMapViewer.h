#pragma once
// The map viewer: a second map control showing the main map at an extent and
// scale of its own, with a scale box and five navigation buttons. While the
// viewer is the active window the current map tool works in it: the map view
// lends itself to the viewer's control, display and map. Any number may be
// open; the main frame keeps them in its list of viewer windows.
#include <QPointer>

#include "app/CKvDialog.h"
#include "engine/carto/IMap.h"
#include "engine/control/IMapCtrl.h"
#include "windows/ScaleHistory.h"

class CKestrava3View;
class CScaleCombo2;
class QToolButton;
namespace kv::engine {
class MapCtrlEventSink;
}

class CDlgMapViewer : public CKvDialog {
    Q_OBJECT
public:
    CDlgMapViewer(CKestrava3View* view, IMap* map);
    ~CDlgMapViewer() override;

    // Window > Viewer: a new viewer of the view's map, shown.
    static CDlgMapViewer* Open(CKestrava3View* view);

    // The buttons 8101 to 8105; the last three also answer the map's context
    // menu while the viewer is in use.
    void OnZoomIn();
    void OnZoomOut();
    Q_INVOKABLE void OnFullExtent();
    Q_INVOKABLE void OnBack();
    Q_INVOKABLE void OnForward();
    Q_INVOKABLE bool CanGoBack() const { return history_.index() > 0; }
    Q_INVOKABLE bool CanGoForward() const { return history_.index() + 1 < history_.size(); }
    // Window activation: 0 inactive, 1 active, 2 active by a click; a state
    // equal to the last one handled is ignored.
    void OnActivate(int state);

    // The map control's events.
    void OnMapMouseDown(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY);
    void OnMapMouseUp(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY);
    void OnMapMouseMove(int32_t button, int32_t shift, int32_t x, int32_t y, double mapX, double mapY);
    void OnMapDoubleClick();
    void OnDrawFinished();
    // The main map drew: the viewer draws again without taking the keyboard.
    void RefreshFromMainView();

    kv::com::ComPtr<IMapCtrl> mapControl() const { return ctrl_; }
    kv::com::ComPtr<IMap> map() const { return map_; }
    // The viewer's scale value (a ratio; the denominator shown is its inverse).
    double scaleValue() const;
    void setScaleValue(double value);
    const ScaleHistory& history() const { return history_; }
    CScaleCombo2* scaleBox() const { return scaleBox_; }
    QToolButton* button(int id) const;
    int activationState() const { return activation_; }

protected:
    void showEvent(QShowEvent* e) override;
    void OnCancel() override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void recordScale();
    // Zoom In and Out: the scale times the factor, on a fixed scale of the
    // active frame when it has them.
    void zoomBy(double factor, int direction);
    void showDenominator();
    void lendToolToViewer();
    // The map view's handling of mouse events, while the view is lent here.
    kv::engine::MapCtrlEventSink* lentSink() const;
    void takeToolBack();

    QPointer<CKestrava3View> view_;
    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IMapCtrl> ctrl_;
    // The viewer's sink on its own control and the one on the main control.
    kv::com::ComPtr<IUnknown> events_, mainEvents_;
    uint32_t eventsCookie_ = 0, mainEventsCookie_ = 0;
    kv::com::ComPtr<IMapCtrl> mainCtrl_;
    int activation_ = 9999;
    ScaleHistory history_;
    CScaleCombo2* scaleBox_ = nullptr;
    double lastFixedScale_ = -1.0;
    bool refreshMain_ = false;
    bool takeFocus_ = true;
    bool started_ = false;
};
