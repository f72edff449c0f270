#pragma once
// The layer list of the snapping pane: one row per feature layer, the
// layer's name and a check box per snap type, read from the snapping
// environment of the map view's active frame whenever a row is drawn anew.
#include <QPointer>
#include <QTreeWidget>
#include <vector>

#include "engine/carto/IFeatureLayer.h"

class CKestrava3View;


class CCheckListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // The snap-type bit shown in each column (column 0 holds the name).
    static constexpr int kColumnBits[5] = {0, 2, 4, 8, 1};

    explicit CCheckListCtrl(QWidget* parent = nullptr);

    void setMapView(CKestrava3View* view);
    CKestrava3View* mapView() const;
    // Rows hold their layers with a counted reference until they go.
    void clearLayers();
    void addLayer(IFeatureLayer* layer);
    int layerCount() const { return static_cast<int>(layers_.size()); }
    IFeatureLayer* layerAt(int row) const;
    // Shows the row's flags as the view's snapping environment holds them.
    void refreshRow(int row);
    void refreshRows();

private:
    QPointer<CKestrava3View> view_;
    std::vector<kv::com::ComPtr<IFeatureLayer>> layers_;
};
