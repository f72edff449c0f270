#pragma once
// Statistics of Selected Features (dialog 9300) over a numeric field of a
// feature layer. The map view keeps one as a tool window: it lists the
// layers with selected features and follows selection changes, the layers
// and the active map. A layer's table window runs one modally for the field
// of a clicked heading.
#include <functional>

#include "app/CKvDialog.h"
#include "common/controls/CLayerComboBox.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "tables/StatisticsTemplate.h"

class CDlgSelStats : public CKvDialog {
    Q_OBJECT
public:
    // The view's window over the layers of a map.
    CDlgSelStats(IMap* map, QWidget* parent);
    // A table window's: one layer, the field index to choose first.
    CDlgSelStats(IFeatureLayer* layer, int32_t wantedField, QWidget* parent);

    // Set by a table window that shows only the selected records: the
    // selection is evaluated even when it is empty.
    bool selectedOnly = false;
    // The view's active map, asked when another map frame became active.
    std::function<kv::com::ComPtr<IMap>()> activeMap;

    void Refresh();
    void FillSelectedLayers();
    void OnLayerChanged();
    void OnFieldChanged();
    // A layer's selection changed (none: some layer's).
    void OnSelectionChanged(IMapLayer* layer);
    void OnLayerDeleted(IMapLayer* layer);
    void OnActiveMapChanged();

    // The figures as shown (for the view and tests): count, minimum, ...
    QString resultText(int i) const;
    CLayerComboBox* layerCombo() const { return layerCombo_; }
    QComboBox* fieldCombo() const { return controls_.fields; }
    QString statusText() const;

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void construct();
    int32_t totalSelected() const;

    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IFeatureLayer> shownLayer_;
    int32_t wantedField_ = -1;
    bool fromTable_ = false;
    CLayerComboBox* layerCombo_;
    StatisticsControls controls_;
};
