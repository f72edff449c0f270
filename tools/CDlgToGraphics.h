#pragma once
// Convert To Graphics: the features of a point, line or polygon layer of a
// map (all of them, or the selected ones) become graphic elements of the
// active map, drawn with the layer's symbols, added to its element selection
// and taken back together by one Undo. The elements are made off the
// interface thread, the dialog's bar showing how far; Cancel stops the run
// and nothing is added.
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "tools/CToolRunDialog.h"
#include "tools/FeaturesToGraphics.h"

class CLayerComboBox;
class CKestrava3View;
class QProgressBar;
class QRadioButton;

class CDlgToGraphics : public CToolRunDialog {
public:
    // The map that holds the layer, and the layer chosen in the map contents;
    // mapSystem: the coordinate system of the map the elements go to.
    CDlgToGraphics(IMap* map, IUnknown* layer, ISpatialReference* mapSystem, QWidget* parent = nullptr);

    // After OK: the layer chosen, whether only its selected features went,
    // and the elements made of them (not yet added anywhere).
    kv::com::ComPtr<IFeatureLayer> chosenLayer() const;
    bool selectedOnly() const { return target_ == 1; }
    const kv::tools::GraphicsConversion& made() const { return made_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnLayerChanged();

    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IUnknown> layer_;
    kv::com::ComPtr<ISpatialReference> mapSystem_;
    CLayerComboBox* layers_;
    QRadioButton* all_;
    QRadioButton* selected_;
    QProgressBar* progress_;
    int target_ = 0;  // 0 all features, 1 the selected ones
    kv::tools::GraphicsConversion made_;
};

// The command: shows the dialog for the layer of that map and, after OK,
// converts into the active map of the view as one undo step of its frame
// (a graphics layer is made for a map that has none) and redraws. The
// number of elements made.
int RunConvertToGraphics(CKestrava3View* view, IUnknown* map, IUnknown* layer);
