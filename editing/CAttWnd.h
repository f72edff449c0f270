#pragma once
// The attributes pane of the edit session: a tree of the active map's
// feature layers that have selected features, one child per selected
// feature, and for the feature chosen there an in-place editable list of
// its fields. A typed value is written to the feature at once as one undo
// step; the context menu copies a feature's values, pastes them by field
// name onto a feature or (after asking) onto every feature of a layer,
// unselects or deletes a feature.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/data/FieldList.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/FieldValue.h"
#include "engine/data/IFeature.h"
#include "platform/com/ComPtr.h"

class CEditList;
class CKestrava3View;
class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class CAttWnd : public QWidget {
public:
    // Context menu commands.
    enum Command { kCopy = 1165, kPaste = 1166, kZoomTo = 1167, kPanTo = 1168, kUnselect = 1169, kDelete = 1170 };

    explicit CAttWnd(QWidget* parent = nullptr);

    // Refills the tree from the selection of the view's active map.
    void RefreshAttributeWindow(CKestrava3View& view);
    void ClearContents();
    // Fills the field list for the item chosen in the tree.
    void FillFieldList(bool flash);
    // A committed edit of the field list's row index + 1; false when it was
    // not written (the user was told: its message runs its own event loop).
    bool OnFieldValueEdited(int index, const QString& oldText, const QString& newText);

    bool IsCommandEnabled(int command) const;
    void RunCommand(int command);

    QTreeWidget* tree() const { return tree_; }
    CEditList* fieldList() const { return fields_; }
    QLabel* countLabel() const { return count_; }
    int listedCount() const { return listed_; }

    struct CopiedValue {
        QString name;
        kv::engine::FieldValue value;
    };
    // Survives refills and selection changes; emptied when the session ends.
    std::vector<CopiedValue> copyBuffer;

private:
    // The feature of the item chosen in the tree, with its layer.
    kv::com::ComPtr<IFeature> selectedFeature(kv::com::ComPtr<IFeatureLayer>* layer = nullptr);
    kv::com::ComPtr<IFeatureLayer> layerOf(QTreeWidgetItem* item) const;
    // The item of a listed feature; null when it is not listed.
    QTreeWidgetItem* findItem(IFeatureLayer* layer, int32_t id) const;
    // Whether the layer is in the view's edit session: only then is it written.
    bool beingEdited(IFeatureLayer* layer) const;
    // The selected features of one layer, read for the tree.
    struct Listing {
        kv::com::ComPtr<IFeatureLayer> layer;
        QString name;
        std::vector<std::pair<int32_t, QString>> features;  // id, label
    };
    void listLayer(IFeatureLayer* layer, std::vector<Listing>& listing) const;
    // Relabels the items when they list the same features; false otherwise.
    bool updateTree(const std::vector<Listing>& listing);
    void rebuildTree(const std::vector<Listing>& listing);
    void clearFieldList();
    QString labelOf(IFeatureLayer* layer, IFeature* feature) const;
    void showCount();
    void copyValues();
    void pasteValues();
    void unselectFeature();
    void deleteFeature();
    void zoomOrPan(bool zoom);
    void contextMenu(const QPoint& at);

    QLabel* count_;
    QTreeWidget* tree_;
    CEditList* fields_;
    QTimer* flashTimer_;
    int listed_ = 0;
    bool layerItemClicked_ = false;
    bool featureItemClicked_ = false;
    CKestrava3View* view_ = nullptr;
    std::vector<kv::com::ComPtr<IFeatureLayer>> layers_;
    // The fields as the list shows them for the feature filled last.
    FieldList shown_;
    kv::com::ComPtr<IFeatureLayer> shownLayer_;
    int32_t shownId_ = -1;
};
