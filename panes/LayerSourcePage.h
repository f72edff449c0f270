#pragma once
// The Source page of a layer's properties: where its data lies and what it
// holds (format, geometry type, feature count or raster size, extent,
// coordinate system). It only shows; nothing is applied.
#include <QPointer>

#include "engine/carto/IMapLayer.h"
#include "common/controls/CKvPropertySheet.h"

inline constexpr const char* kLayerSourcePageId = "{8B3E1B1C-52A4-4C67-9D1E-6C2F4A0B7D31}";

class LayerSourcePage : public KvPropertyPageBase {
public:
    // Layers with data only (not group layers).
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Source"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override { return true; }

    // The rows the page shows, label and text, in order.
    static std::vector<std::pair<QString, QString>> Describe(IMapLayer* layer);

private:
    kv::com::ComPtr<IMapLayer> layer_;
};
