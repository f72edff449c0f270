#pragma once
// Overview Properties: the reference layer an overview window shows, the
// background of every overview window of the document and the symbol of the
// window's box.
#include "app/CKvDialog.h"
#include "engine/carto/IMap.h"
#include "engine/carto/ISymbol.h"

class CLayerComboBox;
class CSymbolButton;
namespace kv::framework {
class ColorButton;
}

class CDlgOverviewProp : public CKvDialog {
    Q_OBJECT
public:
    CDlgOverviewProp(IMap* map, IMapLayer* referenceLayer, QWidget* parent);

    // Filled in by the caller before the dialog shows, read back after OK.
    uint32_t color = 0xFFFFFF;
    kv::com::ComPtr<ISymbol> extentSymbol;
    kv::com::ComPtr<IMapLayer> referenceLayer;

    CLayerComboBox* layerCombo() const { return layers_; }
    kv::framework::ColorButton* colorButton() const { return colorButton_; }
    CSymbolButton* symbolButton() const { return symbolButton_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    kv::com::ComPtr<IMap> map_;
    CLayerComboBox* layers_;
    kv::framework::ColorButton* colorButton_;
    CSymbolButton* symbolButton_;
};
