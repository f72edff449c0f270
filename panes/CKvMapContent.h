#pragma once
// The map contents tree: one row per map frame, under it the map's layers
// and group layers in drawing order with their check boxes, and under each
// layer the rows of its legend. Every row stands for an outside object and is
// built from its legend interfaces; the tree owns no data of its own.
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/IMap.h"
#include "engine/control/ICommands.h"
#include "panes/IMapContentPane.h"
#include "panes/IMapContentRows.h"
#include "panes/IMapContentTree.h"
#include "panes/TreeFunctions.h"
#include "platform/com/ComPtr.h"

class QMimeData;

namespace kv::panes {
class ContentDelegate;
}

// What a press on a row was, handed to the entry that may take the click.
struct ClickRecord {
    QRect rect;    // the entry's patch column left of its label
    QPoint point;  // in the tree's client coordinates
    int32_t button = 1;
};

class CKvMapContent : public QTreeWidget, public kv::panes::IMapContentTree, public kv::panes::IMapContentRows {
    Q_OBJECT
public:
    enum : int {
        kDelayedEditTimer = 112,
        kDragStartTimer = 111,
        kDragGuardTimer = 110,
    };
    explicit CKvMapContent(QWidget* parent = nullptr);
    ~CKvMapContent() override;

    void InitializeTree();

    // The pane the tree passes its clicks, menus and document work to (none:
    // nothing is passed on). The pane stays while the tree lives or hands in none.
    void setPane(kv::panes::IMapContentPane* pane);

    QFont contentsFont() const override { return font(); }
    void setContentsFont(const QFont& font) override { setFont(font); }
    QWidget* rowsWidget() override { return this; }
    void SetCommandTarget(IUnknown* object) override;
    kv::com::ComPtr<ICommandTarget> commandTarget() const { return commandTarget_; }
    kv::com::ComPtr<IMap> shownMap() const override { return shownMap_; }
    void RebuildLayerNode(IUnknown* object) override;
    void OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer);
    void OnLayerDeleted(IMap* map, ILayerGroup* group, IMapLayer* layer);
    // Deletes a row and what lies below it; no pointer or drag state keeps it.
    void DeleteNode(QTreeWidgetItem* node);
    void UpdateMapScale(bool force);
    void SelectObject(IUnknown* object) override;
    void SelectMapNode();
    void SelectChildren(IUnknown* object);
    void ExpandObject(IUnknown* object) override;
    void CollapseObject(IUnknown* object) override;
    kv::com::ComPtr<IUnknown> GetMapOfItem(IUnknown* object);
    kv::com::ComPtr<IUnknown> NextSelectedObject(IUnknown* object) override;
    kv::com::ComPtr<IUnknown> HitTestObject(int x, int y) override;
    void SetFillLegendPath(const int32_t* points, int32_t count) override;
    void SetLineLegendPath(const int32_t* points, int32_t count) override;
    const QPolygon& fillLegendPath() const override { return fillPath_; }
    const QPolygon& lineLegendPath() const override { return linePath_; }
    kv::com::ComPtr<IUnknown> currentTool() const override { return tool_; }
    void SetCurrentTool(IUnknown* object) override;

    // Nesting redraw suspension: only the outermost pair switches painting.
    void SuspendRedraw();
    void ReleaseRedraw();
    int redrawSuspension() const { return suspension_; }
    // While off, layer additions and removals are not followed (bulk work
    // rebuilds the map's row once afterwards).
    void SetFollowLayerChanges(bool on) { following_ = on; }
    bool followingLayerChanges() const { return following_; }
    // The number of map frames the view has (at least 1).
    int mapFrameCount() const override { return mapFrameCount_; }
    void setMapFrameCount(int count) { mapFrameCount_ = count; }
    // Appended to the shown map's label while there are several map frames.
    QString activeMapSuffix() const override { return activeMapSuffix_; }
    void setActiveMapSuffix(const QString& suffix) { activeMapSuffix_ = suffix; }

    // Expanded state kept in the document (collapsed rows by map number,
    // position and layer key).
    void SerializeCollapseState(pugi::xml_node element, bool loading);
    void SaveRestoreCollapseState(bool save, pugi::xml_node element = {});
    const QStringList& collapseNames() const { return collapseNames_; }

    QTreeWidgetItem* itemOf(const QModelIndex& index) const override { return itemFromIndex(index); }
    // Geometry of a row (client coordinates): its patch column and its label.
    QRect patchRect(QTreeWidgetItem* item) const;
    QRect labelRect(QTreeWidgetItem* item) const;
    // The current map scale denominator (0 when the target has none).
    double currentScaleDenominator() const override;

    // Label editing: begin decides whether and with which text; end stores.
    bool OnBeginLabelEdit(QTreeWidgetItem* item, QString* text);
    void OnEndLabelEdit(QTreeWidgetItem* item, const QString& text) override;
    QString labelBeforeEdit() const override { return labelBeforeEdit_; }
    void EditLabel(QTreeWidgetItem* item);

    // Drag and drop. A drop position: the row that takes the dragged entries
    // and the row after which they go (none: first); refused when no parent.
    struct DropTarget {
        QTreeWidgetItem* parent = nullptr;
        QTreeWidgetItem* after = nullptr;
    };
    struct DragElement {
        QTreeWidgetItem* item = nullptr;
        kv::com::ComPtr<IUnknown> entry;
        kv::com::ComPtr<ILegendGroup> group;
    };
    DropTarget ComputeDropTarget(const std::vector<QTreeWidgetItem*>& dragged, QPoint point) const;
    void OnTreeDragOver(QPoint point);
    void OnTreeDrop(QPoint point);
    // Collects the marked rows that may leave their groups (the drag list);
    // false when one may not.
    bool CollectDragList();
    const std::vector<DragElement>& dragList() const { return dragList_; }
    // The files of the dragged layers, for other programs.
    QMimeData* MakeDragData() const;
    bool StartDrag();
    // Runs the modal drag of the data (tests answer it); returns the drop action.
    std::function<Qt::DropAction(QMimeData*)> runDrag;
    QRect dropFeedback() const { return feedback_; }
    // The row that would take the dragged entries (shown highlighted while
    // the pointer is over the tree); none when the drop is refused.
    QTreeWidgetItem* dropHighlight() const override { return feedback_.isNull() ? nullptr : drop_.parent; }
    // From the start of this tree's drag until a moment after it ended:
    // files of the drag dropped here or on the frame are not added again.
    bool DragInProgress() const { return dragInProgress_; }

    // Pointer state, readable by tests.
    bool mouseDown() const { return mouseDown_; }
    QTreeWidgetItem* anchorItem() const { return anchor_; }
    void ClearSelectionAnchor() { anchor_ = nullptr; }
    bool delayedEditPending() const { return delayedEdit_; }
    const ClickRecord& clickRecord() const { return click_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void OnLButtonDown(QPoint p, Qt::KeyboardModifiers mods);
    void OnLButtonUp(QPoint p);
    void OnRButtonDown(QPoint p);
    void OnLButtonDblClk(QPoint p);
    void OnTimer(int id);
    void resetPointerState();
    void markRange(QTreeWidgetItem* from, QTreeWidgetItem* to, bool ctrl);
    void askEntry(QTreeWidgetItem* item);
    void DrawDropFeedback(int y, const DropTarget& target);
    void EraseDropFeedback();
    void refreshTarget();
    QTreeWidgetItem* mapNodeOf(IMap* map);
    void forgetItems(QTreeWidgetItem* node);
    QFontMetrics rowMetrics() const;

    kv::panes::IMapContentPane* pane_;
    kv::panes::ContentDelegate* delegate_ = nullptr;
    kv::com::ComPtr<ICommandTarget> commandTarget_;
    kv::com::ComPtr<IMap> shownMap_;
    kv::com::ComPtr<IUnknown> tool_;
    QPolygon fillPath_, linePath_;
    double storedScale_ = 0;
    QStringList collapseNames_;
    bool collapseLayers_ = false;
    bool oldFormat_ = false;
    int suspension_ = 0;
    bool following_ = true;
    int mapFrameCount_ = 1;
    QString activeMapSuffix_;

    // Pointer state.
    bool mouseDown_ = false;
    bool dragStarted_ = false;
    bool dragTimer_ = false;
    QTreeWidgetItem* clicked_ = nullptr;
    QTreeWidgetItem* anchor_ = nullptr;
    ClickRecord click_;
    QPoint pressPoint_;
    bool deferredSingle_ = false;
    // The last right press went down on a map or a layer: its menu may show.
    bool menuOnRow_ = false;
    bool delayedEdit_ = false;
    QTreeWidgetItem* editItem_ = nullptr;
    QString labelBeforeEdit_;
    QTimer delayedEditTimer_, dragStartTimer_, dragGuardTimer_;

    // Drag state. The guard ends with the tree: a tree closed within the
    // moment after its drag leaves no drag running for the next one.
    bool dragInProgress_ = false;
    std::vector<DragElement> dragList_;
    DropTarget drop_;
    QRect feedback_;
};
