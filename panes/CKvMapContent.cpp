/*
 * Keeps tree rows in step with the map of the command target and answers questions about rows with
 * the objects behind them. SetCommandTarget picks the map and builds its row, OnLayerAdded and
 * OnLayerDeleted then change single rows, and RebuildLayerNode replaces a whole subtree.
 * FindItemNode leads from an object to its row and GetItemObject back. Several members hold bare
 * row pointers, so a map or layer row must pass through forgetItems before it is deleted on its
 * own.
 */
#include "panes/CKvMapContent.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "engine/display/IDisplayTransformation.h"
#include "panes/ContentDelegate.h"

using kv::com::ComPtr;
using namespace kv::panes;

namespace {

// The pane of a tree that has none (a benchmark's): nothing is passed on, and
// the active frame has no fixed scale.
class NoPane final : public IMapContentPane {
public:
    void legendItemClick(IUnknown*) override {}
    void itemDoubleClick(IUnknown*, IUnknown*) override {}
    void contextMenu(QPoint) override {}
    void zoomToActiveLayers() override {}
    bool activeFrameHasFixedScale() override { return false; }
    void setDocumentModified() override {}
    void openDroppedFiles(const QStringList&) override {}
    bool moveMapFrame(IMap*, IMap*) override { return false; }
    void setMovingLayers(bool) override {}
    void layersMoved() override {}
    void layerChanged(IMapLayer*) override {}
    void dropFailed(const QString&) override {}
};

IMapContentPane& noPane()
{
    // One stateless instance serves all trees without a pane and lasts until the program ends, so
    // pane_ may point to it for any length of time.
    static NoPane none;
    return none;
}

}  // namespace

CKvMapContent::CKvMapContent(QWidget* parent) : QTreeWidget(parent), pane_(&noPane())
{
    setObjectName(QStringLiteral("mapContents"));
    // Each start of a timer leads to one OnTimer call at most; the three share that handler and
    // are told apart by the id passed.
    for (QTimer* t : {&delayedEditTimer_, &dragStartTimer_, &dragGuardTimer_}) t->setSingleShot(true);
    connect(&delayedEditTimer_, &QTimer::timeout, this, [this] { OnTimer(kDelayedEditTimer); });
    connect(&dragStartTimer_, &QTimer::timeout, this, [this] { OnTimer(kDragStartTimer); });
    connect(&dragGuardTimer_, &QTimer::timeout, this, [this] { OnTimer(kDragGuardTimer); });
}

CKvMapContent::~CKvMapContent()
{
    dragList_.clear();
}

// Null brings back the pane that does nothing, so pane_ can be used without a test.
void CKvMapContent::setPane(IMapContentPane* pane) { pane_ = pane ? pane : &noPane(); }

void CKvMapContent::InitializeTree()
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    // The program keeps its own marks; the control moves no selection itself.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAutoScroll(false);
    setIndentation(16);
    // A repeated call keeps the delegate it has. The view does not own its delegate, so the tree
    // is made its parent to have it deleted.
    if (!delegate_) {
        delegate_ = new ContentDelegate(this);
        setItemDelegate(delegate_);
    }
    clear();
    // The placeholder stands until the first map is shown.
    auto* placeholder = new QTreeWidgetItem(this);
    // Enabled only, so it can be neither selected nor dragged nor dropped on. It carries no
    // content record, which is how SetCommandTarget recognises it.
    placeholder->setFlags(Qt::ItemIsEnabled);
}

QFontMetrics CKvMapContent::rowMetrics() const { return QFontMetrics(font()); }

// Calls nest: only the first switches updates off. A rebuild within SetCommandTarget takes the
// count from 1 to 2 and back, and painting stays off until the outer release.
void CKvMapContent::SuspendRedraw()
{
    if (suspension_ < 1) {
        suspension_ = 0;
        setUpdatesEnabled(false);
    }
    ++suspension_;
}

void CKvMapContent::ReleaseRedraw()
{
    --suspension_;
    if (suspension_ == 0) setUpdatesEnabled(true);
    // A release too many would leave -1; putting it back to 0 keeps the next suspend and release
    // in balance.
    if (suspension_ < 0) suspension_ = 0;
}

namespace {
// Brackets a bulk change with the nesting redraw suspension.
struct Suspended {
    explicit Suspended(CKvMapContent* t) : tree(t) { tree->SuspendRedraw(); }
    // Releasing in the destructor covers the early returns too, such as those in OnLayerAdded
    // after the suspension has begun.
    ~Suspended() { tree->ReleaseRedraw(); }
    CKvMapContent* tree;
};
}  // namespace

void CKvMapContent::SetCommandTarget(IUnknown* object)
{
    bool saved = false;
    // The state has to be saved while shownMap_ and its rows are still the old ones. With a null
    // object nothing is saved, because the tree is about to be emptied.
    if (object && shownMap_) {
        SaveRestoreCollapseState(true);
        saved = true;
    }
    commandTarget_ = kv::com::query<ICommandTarget>(object);
    // Reset first, so that an object that is no command target leaves no map and leads to the
    // branch that clears the tree.
    shownMap_ = nullptr;
    if (commandTarget_) shownMap_ = commandTarget_->targetMap();
    Suspended s(this);
    if (shownMap_) {
        // The placeholder goes once there is a map to show.
        for (int i = topLevelItemCount() - 1; i >= 0; --i)
            if (!record(topLevelItem(i))) delete takeTopLevelItem(i);
        // A map that already has a row is rebuilt where it stands; a new one goes to the end. The
        // rows of maps shown earlier stay.
        if (FindItemNode(this, shownMap_.get(), nullptr, false)) {
            RebuildLayerNode(shownMap_.get());
        } else {
            const QFontMetrics m = rowMetrics();
            InsertLayerNode(this, shownMap_.get(), &m, nullptr, kInsertLast);
        }
    } else {
        clear();
        // Clearing has deleted every row, so all stored row pointers are dropped at once instead
        // of through forgetItems.
        clicked_ = anchor_ = editItem_ = nullptr;
        dragList_.clear();
        drop_ = {};
    }
    if (saved) SaveRestoreCollapseState(false);
    viewport()->update();
}

// Replaces the object's row and everything below it with new rows at the same place. Null only
// repaints, and an object without a row changes nothing.
void CKvMapContent::RebuildLayerNode(IUnknown* object)
{
    if (!object) {
        viewport()->update();
        return;
    }
    QTreeWidgetItem* node = FindItemNode(this, object, nullptr, true);
    if (!node) return;
    const bool expanded = node->isExpanded();
    const int scroll = verticalScrollBar()->value();
    Suspended s(this);
    QTreeWidgetItem* parent = node->parent();
    const int index = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
    // The row before marks the place for the new one: the row at index 2 goes back after the one
    // at index 1. At index 0 there is none and null is passed.
    QTreeWidgetItem* previous = index > 0 ? (parent ? parent->child(index - 1) : topLevelItem(index - 1)) : nullptr;
    // Holds the object across the deletion, since the row may have the last reference to it and
    // the new row is built from it.
    ComPtr<IUnknown> keep = GetItemObject(node);
    forgetItems(node);
    delete node;
    const QFontMetrics m = rowMetrics();
    QTreeWidgetItem* fresh = InsertLayerNode(this, keep.get(), &m, parent, previous);
    if (fresh && !expanded) fresh->setExpanded(false);
    SelectObject(keep.get());
    // Comes last, because inserting and selecting rows can move the scroll position.
    verticalScrollBar()->setValue(scroll);
}

QTreeWidgetItem* CKvMapContent::mapNodeOf(IMap* map)
{
    return map ? FindItemNode(this, map, nullptr, false) : nullptr;
}

void CKvMapContent::OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer)
{
    if (!following_ || !shownMap_ || !layer) return;
    Suspended s(this);
    QTreeWidgetItem* mapNode = mapNodeOf(map);
    QTreeWidgetItem* parent = mapNode;
    // A layer placed directly in the map arrives with the map as its group. The two pointers have
    // different interface types, so identity is compared, not the addresses.
    if (!kv::com::sameObject(ComPtr<ILayerGroup>(group), ComPtr<IMap>(map)))
        parent = group ? FindItemNode(this, group, mapNode, true) : nullptr;
    if (!group) return;
    // The row goes after the row of the layer above it in the group's list.
    ComPtr<IMapLayer> before;
    bool found = false;
    const int n = group->count();
    // Leaves in before the layer just ahead of the new one: with A, B, C in the list and B added,
    // the row goes after A's. For the first layer before stays null.
    for (int i = 0; i < n; ++i) {
        ComPtr<IMapLayer> at = group->layer(i);
        if (at.get() == layer || kv::com::sameObject(at, ComPtr<IMapLayer>(layer))) {
            found = true;
            break;
        }
        before = at;
    }
    if (!found) return;
    QTreeWidgetItem* after = before ? FindItemNode(this, before.get(), parent, true) : nullptr;
    // The search covers all levels below parent, but a row can only be placed after one of its own
    // siblings.
    if (after && after->parent() != parent) after = nullptr;
    const QFontMetrics m = rowMetrics();
    QTreeWidgetItem* node = InsertLayerNode(this, layer, &m, parent, after);
    if (node) {
        ClearMarks(this);
        // NoUpdate moves the current row without touching Qt's selection; the program's own marks
        // are set separately on either side.
        setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
        MarkItem(node);
        node->setExpanded(true);
    }
}

void CKvMapContent::OnLayerDeleted(IMap* map, ILayerGroup*, IMapLayer* layer)
{
    if (!following_ || !layer) return;
    QTreeWidgetItem* mapNode = mapNodeOf(map);
    // Searches below the map's row first of all, so that a layer shown under another map keeps its
    // row. If the map has no row, the whole tree is searched.
    QTreeWidgetItem* node = mapNode ? FindItemNode(this, layer, mapNode, true) : FindItemNode(this, layer, nullptr, true);
    if (!node) return;
    forgetItems(node);
    delete node;
}

void CKvMapContent::DeleteNode(QTreeWidgetItem* node)
{
    if (!node) return;
    forgetItems(node);
    delete node;
}

// Has to run while the rows still exist, because it follows their child and parent links.
void CKvMapContent::forgetItems(QTreeWidgetItem* node)
{
    // Rows about to go: the pointer and drag state must not keep them.
    ForEachTreeItem(this, node, [this](QTreeWidgetItem* i) {
        if (i == clicked_) clicked_ = nullptr;
        if (i == anchor_) anchor_ = nullptr;
        if (i == editItem_) editItem_ = nullptr;
        // Both halves describe one drop position, so losing either of them voids the whole.
        if (i == drop_.parent || i == drop_.after) drop_ = {};
    });
    // Climbs from each dragged row to the top and drops it if node is met on the way, so deleting
    // a group also removes a dragged layer two levels below.
    std::erase_if(dragList_, [node](const DragElement& e) {
        for (QTreeWidgetItem* i = e.item; i; i = i->parent())
            if (i == node) return true;
        return false;
    });
}

// The reciprocal of the ratio: 0.0001 gives 10000. Zero means that no scale is known, for want of
// a target or transformation or because the ratio is not positive.
double CKvMapContent::currentScaleDenominator() const
{
    if (!commandTarget_) return 0;
    ComPtr<IDisplayTransformation> t = commandTarget_->displayTransformation();
    const double ratio = t ? t->scaleRatio() : 0;
    return ratio > 0 ? 1.0 / ratio : 0;
}

void CKvMapContent::UpdateMapScale(bool force)
{
    if (!commandTarget_ || !commandTarget_->displayTransformation()) return;
    // Without force an unchanged scale causes no repaint. A forced call repaints without updating
    // storedScale_, so the next unforced one still compares with the older value.
    if (!force) {
        const double scale = currentScaleDenominator();
        if (scale == storedScale_) return;
        storedScale_ = scale;
    }
    viewport()->update();
}

void CKvMapContent::SelectObject(IUnknown* object)
{
    if (QTreeWidgetItem* node = FindItemNode(this, object, nullptr, true)) SelectSingleItem(node, this, false);
}

void CKvMapContent::SelectMapNode()
{
    ClearMarks(this);
    if (QTreeWidgetItem* node = mapNodeOf(shownMap_.get())) SelectSingleItem(node, this, false);
}

// Marks the children that stand for a map or layer, passing over other rows. The object's own mark
// is flipped, not set, so a row that was marked loses its mark.
void CKvMapContent::SelectChildren(IUnknown* object)
{
    QTreeWidgetItem* node = FindItemNode(this, object, nullptr, true);
    if (!node) return;
    for (int i = 0; i < node->childCount(); ++i)
        if (GetItemMapOrLayer(node->child(i))) MarkItem(node->child(i));
    ToggleMark(node);
}

void CKvMapContent::ExpandObject(IUnknown* object)
{
    QTreeWidgetItem* node = FindItemNode(this, object, nullptr, true);
    if (!node) return;
    Suspended s(this);
    ForEachTreeItem(this, node, [](QTreeWidgetItem* i) { i->setExpanded(true); });
}

// Starts at the children, so the object's own row keeps its state, whereas ExpandObject opens that
// row too.
void CKvMapContent::CollapseObject(IUnknown* object)
{
    QTreeWidgetItem* node = FindItemNode(this, object, nullptr, true);
    if (!node) return;
    Suspended s(this);
    for (int c = 0; c < node->childCount(); ++c)
        ForEachTreeItem(this, node->child(c), [](QTreeWidgetItem* i) { i->setExpanded(false); });
}

ComPtr<IUnknown> CKvMapContent::GetMapOfItem(IUnknown* object)
{
    QTreeWidgetItem* node = nullptr;
    if (object) {
        node = FindItemNode(this, object, nullptr, true);
    } else {
        // With no object given, the first selected row that has an object behind it decides;
        // selected rows without one are passed over.
        for (QTreeWidgetItem* i = NextSelectedItem(nullptr, this, true, nullptr); i && !node;
             i = NextSelectedItem(i, this, true, nullptr))
            if (GetItemObject(i)) node = i;
    }
    return node ? GetItemObject(GetTopLevelItem(node)) : ComPtr<IUnknown>();
}

ComPtr<IUnknown> CKvMapContent::NextSelectedObject(IUnknown* object)
{
    QTreeWidgetItem* start = nullptr;
    if (object) {
        start = FindItemNode(this, object, nullptr, true);
        // An object without a row ends the walk. Starting again from the top would make a caller
        // that steps through the selection go round forever.
        if (!start) return {};
    }
    for (QTreeWidgetItem* i = NextSelectedItem(start, this, true, nullptr); i; i = NextSelectedItem(i, this, true, nullptr))
        if (auto o = GetItemObject(i)) return o;
    return {};
}

// Takes viewport coordinates, as itemAt does; where no row lies, GetItemObject receives null.
ComPtr<IUnknown> CKvMapContent::HitTestObject(int x, int y) { return GetItemObject(itemAt(QPoint(x, y))); }

namespace {
QPolygon pathOf(const int32_t* points, int32_t count)
{
    QPolygon path;
    if (!points || count < 1) return path;
    path.reserve(count);
    // The numbers lie in pairs: 0, 0, 10, 0, 10, 5 with a count of 3 gives the points (0, 0), (10,
    // 0) and (10, 5).
    for (int32_t i = 0; i < count; ++i) path << QPoint(points[2 * i], points[2 * i + 1]);
    return path;
}
}  // namespace

void CKvMapContent::SetFillLegendPath(const int32_t* points, int32_t count)
{
    // The points are copied, so the caller's array need not outlast the call. Null or a count
    // below 1 removes the path.
    fillPath_ = pathOf(points, count);
    viewport()->update();
}

void CKvMapContent::SetLineLegendPath(const int32_t* points, int32_t count)
{
    linePath_ = pathOf(points, count);
    viewport()->update();
}

// The old tool must agree to stop before anything changes: if deactivate refuses, it stays current
// and the new one is not taken. Setting the same tool again does nothing. Null, or an object that
// is no tool, leaves none and brings back the arrow cursor.
void CKvMapContent::SetCurrentTool(IUnknown* object)
{
    if (auto current = tool_.query<ITool>()) {
        if (kv::com::sameObject(tool_.get(), object)) return;
        if (!current->deactivate()) return;
        if (auto item = tool_.query<IToolbarItem>()) item->detach();
    }
    tool_ = nullptr;
    auto tool = kv::com::query<ITool>(object);
    if (tool) {
        tool_ = tool.query<IUnknown>();
        ComPtr<IUnknown> hook = commandTarget_.query<IUnknown>();
        // A tool that is also a toolbar item is attached before it gets its hook; both calls
        // receive the command target, which may be null.
        if (auto item = tool.query<IToolbarItem>()) item->attach(hook.get());
        tool->setHook(hook.get());
    }
    viewport()->setCursor(tool ? tool->cursor() : QCursor(Qt::ArrowCursor));
}

QRect CKvMapContent::patchRect(QTreeWidgetItem* item) const
{
    const QRect r = visualItemRect(item);
    // A row inside a collapsed parent has no valid rectangle, which gives an empty patch.
    return r.isValid() ? QRect(r.left(), r.top(), kPatchWidth, r.height()) : QRect();
}

QRect CKvMapContent::labelRect(QTreeWidgetItem* item) const
{
    const QRect r = visualItemRect(item);
    if (!r.isValid()) return {};
    const ContentItem* rec = record(item);
    const int width = rec ? rec->labelWidth : 0;
    // Begins one pixel after the patch and adds 4 to the label's width: 50 gives 54. A row without
    // a record or with zero width still gets 5.
    return QRect(r.left() + kPatchWidth + 1, r.top(), std::max(width, 1) + 4, r.height());
}

void CKvMapContent::refreshTarget()
{
    if (commandTarget_) commandTarget_->refresh();
}
