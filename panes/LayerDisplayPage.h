#pragma once
// The Display page of a feature layer's properties: the colour its selected
// features are drawn with.
#include "engine/carto/IFeatureLayer.h"
#include "common/controls/CKvPropertySheet.h"

namespace kv::framework {
class ColorButton;
}

inline constexpr const char* kLayerDisplayPageId = "{F79F5363-3C1D-4D70-BF1F-B96AA26E2799}";

class LayerDisplayPage : public KvPropertyPageBase {
public:
    // Feature layers only.
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Display"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

private:
    kv::com::ComPtr<IFeatureSelection> selection_;
    kv::framework::ColorButton* color_ = nullptr;
    bool changed_ = false;
};
