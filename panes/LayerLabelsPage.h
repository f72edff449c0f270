#pragma once
// The Labels page of a feature layer's properties: whether the layer's
// features are labelled, by which field, with which text symbol, where the
// labels go for the layer's kind of geometry, and at which scales. The page
// edits its own copies; Apply gives the layer new label objects, Cancel
// leaves the layer's as they were.
#include <QPointer>
#include <functional>
#include <string>

#include "common/controls/CKvPropertySheet.h"
#include "engine/carto/IFeatureLayer.h"

class CSymbolButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QRadioButton;
namespace kv::framework {
class ColorButton;
}

inline constexpr const char* kLayerLabelsPageId = "{7D3B2F0A-91C4-4E6B-8A57-2E0C9F61B4D3}";

class LayerLabelsPage : public KvPropertyPageBase {
public:
    // How the page asks for a text symbol ("TextSymbol"): the new symbol,
    // current when unchanged, none when cancelled. Without it the page opens
    // the symbol selector itself.
    std::function<kv::com::ComPtr<ISymbol>(QWidget* parent, const std::string& kind, ISymbol* current)> selectSymbol;

    // Feature layers only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Labels"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    QWidget* buildPlacement(QWidget* parent);
    // The font, size and colour boxes show the working symbol.
    void showSymbol();
    // The working symbol takes what the font, size and colour boxes say.
    void takeSymbolBoxes();
    kv::com::ComPtr<ISymbol> chooseSymbol(ISymbol* current);

    kv::com::ComPtr<IFeatureLayer> layer_;
    kv::com::ComPtr<ILabelProperties> props_;  // the layer's, read only
    kv::com::ComPtr<ITextSymbol> symbol_;      // the page's own copy
    int32_t kind_ = 0;
    bool filling_ = false;
    QPointer<QWidget> parent_;
    QCheckBox* enabled_ = nullptr;
    QComboBox* field_ = nullptr;
    CSymbolButton* symbolButton_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    kv::framework::ColorButton* color_ = nullptr;
    // Placement: points.
    QComboBox* pointPosition_ = nullptr;
    QDoubleSpinBox* offset_ = nullptr;
    // Lines.
    QRadioButton* horizontal_ = nullptr;
    QRadioButton* parallel_ = nullptr;
    QRadioButton* onLine_ = nullptr;
    QRadioButton* aboveLine_ = nullptr;
    QRadioButton* belowLine_ = nullptr;
    // Areas.
    QRadioButton* interior_ = nullptr;
    QRadioButton* alwaysInside_ = nullptr;
    // Scale range.
    QRadioButton* layerScales_ = nullptr;
    QRadioButton* ownScales_ = nullptr;
    QLineEdit* outBeyond_ = nullptr;
    QLineEdit* inBeyond_ = nullptr;
};
