#pragma once
// The Display page of a layer's properties: how see-through the layer is
// drawn; for feature layers also the colour their selected features are drawn
// with, the field whose values are hyperlinks, and whether the map shows tips
// with the display field's value where the pointer rests.
#include "common/controls/CKvPropertySheet.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/data/ITableSource.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
namespace kv::framework {
class ColorButton;
}

inline constexpr const char* kLayerDisplayPageId = "{F79F5363-3C1D-4D70-BF1F-B96AA26E2799}";

class LayerDisplayPage : public KvPropertyPageBase {
public:
    // Feature and raster layers.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Display"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    kv::com::ComPtr<IFeatureSelection> selection_;
    kv::com::ComPtr<ILayerTransparency> transparency_;
    kv::com::ComPtr<IHyperlinkField> hyperlink_;
    kv::com::ComPtr<IFeatureLayer> features_;
    kv::com::ComPtr<IFieldInfos> infos_;
    kv::framework::ColorButton* color_ = nullptr;
    QSpinBox* percent_ = nullptr;
    QComboBox* linkField_ = nullptr;
    QCheckBox* mapTips_ = nullptr;
    bool changed_ = false;
};
