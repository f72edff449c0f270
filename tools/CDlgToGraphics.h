#pragma once
// Convert To Graphics: the features of a point, line or polygon layer of a
// map (all of them, or the selected ones) become graphic elements of the
// active map, drawn with the layer's symbols, added to its element selection
// and taken back together by one Undo.
#include "app/CKvDialog.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"

class CLayerComboBox;
class CKestrava3View;
class QRadioButton;

class CDlgToGraphics : public CKvDialog {
public:
    // The map that holds the layer, and the layer chosen in the map contents.
    CDlgToGraphics(IMap* map, IUnknown* layer, QWidget* parent = nullptr);

    // After OK: the layer chosen and whether only its selected features go.
    kv::com::ComPtr<IFeatureLayer> chosenLayer() const;
    bool selectedOnly() const { return target_ == 1; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    void OnLayerChanged();

    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IUnknown> layer_;
    CLayerComboBox* layers_;
    QRadioButton* all_;
    QRadioButton* selected_;
    int target_ = 0;  // 0 all features, 1 the selected ones
};

// The command: shows the dialog for the layer of that map and, after OK,
// converts into the active map of the view as one undo step of its frame
// (a graphics layer is made for a map that has none) and redraws. The
// number of elements made.
int RunConvertToGraphics(CKestrava3View* view, IUnknown* map, IUnknown* layer);
