#pragma once
// The Source page of a layer's properties: where its data lies and what it
// holds (format, geometry type, feature count or raster size, extent,
// coordinate system), and Set Data Source, which points a layer whose data
// moved at the data's new place (applied with the sheet). A layer whose data
// lies on the network and was kept offline gets Allow Network Access, which
// asks about the places again and, allowed, reads that data at once.
#include <QPointer>

#include "engine/carto/IMapLayer.h"
#include "common/controls/CKvPropertySheet.h"

class QFormLayout;

inline constexpr const char* kLayerSourcePageId = "{8B3E1B1C-52A4-4C67-9D1E-6C2F4A0B7D31}";

class LayerSourcePage : public KvPropertyPageBase {
public:
    // Layers with data only (not group layers).
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;
    QString Title() const override { return QStringLiteral("Source"); }
    void Activate(QWidget* parent, const QRect& rect, bool modal) override;
    bool Apply() override;

    // The rows the page shows, label and text, in order.
    static std::vector<std::pair<QString, QString>> Describe(IMapLayer* layer);

private:
    // (Re)writes the rows; the data source row shows the chosen file while it waits.
    void fill();
    void chooseDataSource();
    void allowNetworkAccess();

    kv::com::ComPtr<IMapLayer> layer_;
    QPointer<QWidget> parent_;
    QPointer<QWidget> rows_;
    QPointer<QWidget> allowNetwork_;
    QString pending_;
};
