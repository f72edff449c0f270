#pragma once
// The identify pane: for a clicked point or a dragged box on the map, the
// features of the chosen layers that meet it (and the results of raster and
// surface layers) as a tree of layer -> result -> relate -> related record,
// and the fields of the selected result in a list beside it.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplay.h"
#include "windows/CIdentityItem.h"

class CKestrava3View;

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Field names hidden in the field list for one layer (or relate).
struct CLayerField {
    kv::com::ComPtr<IUnknown> identity;
    std::vector<QString> names;
};

class CDlgIdentify : public QWidget {
    Q_OBJECT
public:
    explicit CDlgIdentify(QWidget* parent = nullptr);
    ~CDlgIdentify() override;

    void SetMapAndDisplay(IMap* map, IDisplay* display);
    // The map searched: the active frame's, or a map viewer's while lent.
    IMap* identifyMap() const { return map_.get(); }
    void setView(CKestrava3View* view);
    CKestrava3View* view() const;

    // A device rectangle (inclusive corners) to the search envelope widened
    // by 4 pixels; a point flashes its location. deferred: keep the request
    // for the timer instead of searching now.
    void IdentifyInRect(int flags, bool deferred, int left, int top, int right, int bottom);
    // flags bit 0: append to the present results.
    void IdentifyInGeometry(int flags, IEnvelope* search, const std::optional<WKSPoint>& point, bool isPoint);
    // Whether a deferred request waits for its timer.
    bool requestPending() const { return pending_.has_value(); }
    void RunPendingRequest();

    // One feature of a feature layer as the only result, the pane then
    // working on the map and display given (the map holding the layer, for
    // the result's fields); false, the pane left as it was, when the layer
    // holds no feature of that id.
    bool ShowFeature(IMapLayer* layer, int32_t id, IMap* map, IDisplay* display);
    // The feature of that id in the layer's feature class; none for an id it
    // does not hold (or a layer of no features).
    static kv::com::ComPtr<IFeature> FeatureOf(IMapLayer* layer, int32_t id);
    void ClearResults();
    void RefreshLayerList(IMap* map);
    void RemoveLayer(IMapLayer* layer);
    // Another map frame became active.
    void OnMapChanged();

    // The selected result's rows; flash: its location and shape on the map.
    void ShowResultFields(bool flash);
    int resultCount() const;
    // The result of a tree node (none for layer and relate nodes).
    CIdentityItem* resultOf(QTreeWidgetItem* node) const;

    // Result commands (on the tree's selected node).
    void ZoomToResult();
    void PanToResult();
    void SelectResult(bool select);
    void RemoveResult();
    // A bookmark of the result's extent (a point: the view's size around it)
    // in the active frame, named as its node.
    void AddToBookmark();
    // The links kept for the selected feature result by its layer: one more
    // (the Add Hyperlink dialog), or the Hyperlinks dialog over all of them.
    void AddToHyperlink();
    void ManageHyperlinks();
    // The feature layer that keeps links for the selected result, and the
    // result's id; none for anything but a feature with an id whose layer is
    // a feature layer of the map.
    kv::com::ComPtr<IMapLayer> hyperlinkLayer(int32_t& fid) const;
    // Field list commands (on the selected rows, all rows when none is selected).
    QString CopyText(bool withNames) const;
    void CopyFields(bool withNames);
    void HideFields();
    void UnhideFields();
    void ToggleSortFields();
    void SortByColumn(int column);

    QComboBox* layerCombo() const { return combo_; }
    QTreeWidget* resultTree() const { return tree_; }
    QTableWidget* fieldList() const { return list_; }
    QLineEdit* xyReadout() const { return xy_; }
    QLabel* countLine() const { return count_; }
    const std::vector<kv::com::ComPtr<IMapLayer>>& layerChoices() const { return layerChoices_; }
    // The layer of a result: the map layer showing its feature class.
    kv::com::ComPtr<IMapLayer> FindLayerOfDataset(IUnknown* dataset) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Request {
        int flags = 0;
        kv::com::ComPtr<IEnvelope> search;
        WKSPoint point;
    };
    void identifyFeatureLayer(IMapLayer* layer, IFeatureLayer* featureLayer, IEnvelope* search,
                              const std::optional<WKSPoint>& point, QTreeWidgetItem*& last);
    void listRelatedRecords(QTreeWidgetItem* featureNode, IMapLayer* layer, IFeature* feature);
    QTreeWidgetItem* findOrAddLayerNode(IMapLayer* layer);
    // The field a feature result is named by (-1: none), and the name.
    static int32_t displayFieldIndex(IMapLayer* layer, IFeatureClass* featureClass);
    static QString featureResultText(IFeature* feature, int32_t displayIndex);
    QTreeWidgetItem* addResult(QTreeWidgetItem* parent, const QString& text, std::unique_ptr<CIdentityItem> item);
    IUnknown* identityOf(QTreeWidgetItem* node) const;
    bool isFieldHidden(IUnknown* identity, const QString& name) const;
    void addFieldRow(const QString& caption, const QString& value);
    void flashLocation(const WKSPoint& p);
    void flashShape(IGeometry* geometry);
    std::optional<WKSEnvelope> itemEnvelope(QTreeWidgetItem* node) const;
    std::vector<QTreeWidgetItem*> resultNodes(QTreeWidgetItem* node) const;
    void updateResultCount();
    void writeXY(const std::optional<WKSPoint>& p);
    void showTreeMenu(const QPoint& pos);
    void showListMenu(const QPoint& pos);
    void sortRows(int column, bool ascending);

    QComboBox* combo_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* xy_ = nullptr;
    QTableWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<IDisplay> display_;
    QPointer<CKestrava3View> view_;
    std::optional<Request> pending_;
    QTimer pendingTimer_;
    // Result nodes keep the index of their item, layer and relate nodes the
    // index of their identity: entries are only ever reset, never moved, so
    // the indexes stay valid when nodes are removed.
    std::vector<std::unique_ptr<CIdentityItem>> results_;
    std::vector<kv::com::ComPtr<IUnknown>> nodeIdentities_;
    std::vector<CLayerField> hiddenFields_;
    std::vector<kv::com::ComPtr<IMapLayer>> layerChoices_;
    bool flashed_ = false;
    bool flashOnSelect_ = true;
    int lastHeaderColumn_ = -1;
    bool sortAscending_ = true;
    int sortFieldsColumn_ = -1;
};
