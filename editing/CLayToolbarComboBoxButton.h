#pragma once
// The Edit Target box of the Editor toolbar: the feature layers of its bound
// map that can be edited, one of them selected. Picking one runs the Edit
// Target command; the box itself only lists and remembers.
#include "common/controls/CLayerComboBox.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"

class CMainFrame;

class CLayToolbarComboBoxButton : public CLayerComboBox {
    Q_OBJECT
public:
    explicit CLayToolbarComboBoxButton(QWidget* parent = nullptr);

    kv::com::ComPtr<IMap> boundMap() const { return bound_; }
    void bindMap(IMap* map) { bound_ = kv::com::ComPtr<IMap>(map); }
    // Refills the box with the editable feature layers of the bound map
    // (empty when unbind is set or no map is bound) and selects the layer
    // when it is listed, else the first entry. Whether the layer was listed.
    bool RefreshLayerList(bool unbind, IUnknown* layer);
    // The selected layer, none when nothing is selected.
    kv::com::ComPtr<IFeatureLayer> GetSelectedLayer() const;

    // Whether a layer is offered as edit target: it can be edited and its
    // data can be written now (a session leaves read-only data out).
    static bool IsTargetCandidate(IMapLayer* layer);

private:
    kv::com::ComPtr<IMap> bound_;
};

// The box on the main frame's toolbars (it takes the place of the Edit
// Target button, also after a toolbar was reset); none when no toolbar
// shows the button.
CLayToolbarComboBoxButton* FindEditTargetCombo(CMainFrame* frame);
// Whether a toolbar shows the box (nothing is put in place).
bool EditTargetComboShown(CMainFrame* frame);
