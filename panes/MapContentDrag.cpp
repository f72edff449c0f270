// Drag and drop in the map contents tree: layers move within their map (into
// and out of group layers) or are copied into another map, map rows reorder
// the map frames; the drag offers the layers' files to other programs.
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

#include "common/persist/ObjectXml.h"
#include "engine/data/IFeature.h"
#include "panes/CKvMapContent.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;
using namespace kv::panes;

namespace {
// Marks drag data made by a contents tree (the files ride along as URLs).
const QString kContentsFormat = QStringLiteral("application/x-kestrava-map-contents");

// Takes null for a place with no row before it: null is never among the dragged rows.
bool isAmong(QTreeWidgetItem* item, const std::vector<QTreeWidgetItem*>& list)
{
    return item && std::find(list.begin(), list.end(), item) != list.end();
}

// Follows last children down through expanded rows and stops at a collapsed or childless one.
// Gives null for an empty tree.
QTreeWidgetItem* lastVisibleItem(QTreeWidget* tree)
{
    QTreeWidgetItem* item = tree->topLevelItemCount() ? tree->topLevelItem(tree->topLevelItemCount() - 1) : nullptr;
    while (item && item->isExpanded() && item->childCount() > 0) item = item->child(item->childCount() - 1);
    return item;
}

// The data source's own path wins; the status entry is asked only when the object offers no data
// source. An empty result means no file to offer.
std::string dataPathOf(IUnknown* entry)
{
    if (auto src = kv::com::query<ILayerDataSource>(entry)) return src->path();
    if (auto status = kv::com::query<ILayerStatus>(entry)) return status->dataSource();
    return {};
}
}  // namespace

// Fills dragList_ from the selection, all or nothing: a single row without an object, or one its
// group won't let go, empties the list, so that a drag never carries part of a selection.
bool CKvMapContent::CollectDragList()
{
    dragList_.clear();
    for (QTreeWidgetItem* item = NextSelectedItem(nullptr, this, true, nullptr); item;
         item = NextSelectedItem(item, this, false, nullptr)) {
        DragElement e;
        e.item = item;
        e.entry = GetItemObject(item);
        if (item->parent()) {
            e.group = GetItemObject(item->parent()).query<ILegendGroup>();
            auto legend = e.entry.query<ILegendItem>();
            if (!e.entry || !e.group || !legend || !e.group->mayLeave(legend.get())) {
                dragList_.clear();
                return false;
            }
        } else {
            if (!e.entry) {
                dragList_.clear();
                return false;
            }
            // A map row has no parent row, so its own object serves as the group.
            e.group = e.entry.query<ILegendGroup>();
        }
        dragList_.push_back(std::move(e));
    }
    return !dragList_.empty();
}

// Turns a point into a parent row and the sibling to insert after; a null sibling means the first
// place, a null parent means no drop here. The first dragged row decides whether maps or layers
// are being moved.
CKvMapContent::DropTarget CKvMapContent::ComputeDropTarget(const std::vector<QTreeWidgetItem*>& dragged,
                                                           QPoint point) const
{
    if (dragged.empty()) return {};
    const bool mapDrag = !dragged.front()->parent();
    QTreeWidgetItem* target = itemAt(point);
    auto* self = const_cast<CKvMapContent*>(this);
    if (!target) {
        // Empty space counts as the last row shown, except in the top 20 pixels.
        QTreeWidgetItem* last = lastVisibleItem(self);
        if (point.y() < 20 || !last) return {};
        target = last;
    }
    if (mapDrag) target = GetTopLevelItem(target);
    if (isAmong(target, dragged)) return {};
    const QRect row = visualItemRect(target);
    const int mid = row.top() + row.height() / 2;
    DropTarget t;
    if (mapDrag) {
        // A map always lands after another map, so the upper half of a row means after the map
        // before it. The upper half of the first map therefore gives no target.
        if (point.y() < mid) {
            const int i = indexOfTopLevelItem(target);
            target = i > 0 ? topLevelItem(i - 1) : nullptr;
            if (!target || isAmong(target, dragged)) return {};
        }
        t.parent = target;
        return t;
    }
    // The upper half of a row inserts before it, among its siblings; the lower half first tries to
    // insert into it, as its first child.
    if (point.y() < mid) {
        t.parent = target->parent();
        const int i = t.parent ? t.parent->indexOfChild(target) : indexOfTopLevelItem(target);
        t.after = i > 0 ? (t.parent ? t.parent->child(i - 1) : topLevelItem(i - 1)) : nullptr;
    } else if (point.y() <= row.bottom()) {
        t.parent = target;
    } else {
        // Below the last row the insertion climbs one level from 3 pixels on
        // and one more at every further 6 pixels, never past the first map.
        const int n = (point.y() - row.bottom() + 3) / 6;
        // With the last row's bottom at 200, y = 202 gives n = 0 and stays on that row, 203 gives
        // 1 and 209 gives 2. Each step makes the row just left the one to insert after.
        t.parent = target;
        for (int i = 0; i < n && t.parent && t.parent != topLevelItem(0); ++i) {
            t.after = t.parent;
            t.parent = t.parent->parent();
        }
    }
    if (isAmong(t.after, dragged)) return {};
    // A group can't be dropped into itself or anything below it. The climb that follows relies on
    // this check: it makes former parents the row to insert after.
    for (QTreeWidgetItem* a = t.parent; a; a = a->parent())
        if (isAmong(a, dragged)) return {};
    // The groups decide: the first one up that takes every dragged entry.
    while (true) {
        // Example: a drop on the lower half of layer L in map M starts with L as parent. If L is
        // no group, L becomes the row to insert after and M the parent, so the entry lands right
        // behind L.
        if (!t.parent) return {};
        auto group = GetItemObject(t.parent).query<ILegendGroup>();
        auto afterEntry = GetItemObject(t.after).query<ILegendItem>();
        bool all = group != nullptr;
        for (QTreeWidgetItem* d : dragged) {
            if (!all) break;
            all = group->accepts(GetItemObject(d).get(), afterEntry.get());
        }
        if (all) return t;
        t.after = t.parent;
        t.parent = t.parent->parent();
    }
}

// The place found here is kept in drop_ by the feedback, and the later drop uses it. Without a
// collected list there is nothing to place.
void CKvMapContent::OnTreeDragOver(QPoint point)
{
    if (dragList_.empty()) return;
    std::vector<QTreeWidgetItem*> handles;
    for (auto it = dragList_.rbegin(); it != dragList_.rend(); ++it) handles.push_back(it->item);
    DrawDropFeedback(point.y(), ComputeDropTarget(handles, point));
}

void CKvMapContent::DrawDropFeedback(int y, const DropTarget& target)
{
    EraseDropFeedback();
    // Scrolls near the edges.
    const int middle = viewport()->height() / 2;
    // In a viewport 300 pixels high, y from 291 scrolls down and y below 10 scrolls up. This comes
    // before the row rectangles are read, so the bar is placed by the scrolled positions.
    if (y > middle && viewport()->height() < y + 10) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (y < middle && y - 10 < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    drop_ = target;
    if (!drop_.parent) {
        viewport()->setCursor(Qt::ForbiddenCursor);
        return;
    }
    int barY = 0;
    QTreeWidgetItem* edge = drop_.after ? drop_.after : drop_.parent;
    if (drop_.after) {
        QTreeWidgetItem* next = nullptr;
        // The bar belongs below the whole subtree of the row inserted after, so this looks for the
        // next sibling of that row or of its nearest ancestor that has one. For an open group with
        // children A and B followed by C, the bar sits at the top of C, not under the group's row.
        for (QTreeWidgetItem* a = drop_.after; a && !next; a = a->parent()) {
            QTreeWidgetItem* p = a->parent();
            const int i = p ? p->indexOfChild(a) : indexOfTopLevelItem(a);
            const int n = p ? p->childCount() : topLevelItemCount();
            if (i + 1 < n) next = p ? p->child(i + 1) : topLevelItem(i + 1);
        }
        barY = next ? visualItemRect(next).top() : visualItemRect(lastVisibleItem(this)).bottom() + 1;
    } else {
        barY = visualItemRect(drop_.parent).bottom() + 1;
    }
    const QRect parentRow = visualItemRect(drop_.parent);
    // The left edge follows the parent row's indentation, which shows the level the entry will
    // land on. Both corners are inclusive, so the bar is 4 pixels high.
    feedback_ = QRect(QPoint(parentRow.left() + kPatchWidth + 1 - 20, barY - 1),
                      QPoint(std::max(visualItemRect(edge).right(), viewport()->width() - 1), barY + 2));
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->update();
}

void CKvMapContent::EraseDropFeedback()
{
    // The bar and the highlighted row both go.
    if (!feedback_.isNull()) viewport()->update();
    // drop_ stays untouched, because the drop erases the bar before it reads the target.
    feedback_ = QRect();
}

void CKvMapContent::paintEvent(QPaintEvent* e)
{
    QTreeWidget::paintEvent(e);
    // The rows are painted first so that the bar lies on top of them.
    if (feedback_.isNull()) return;
    QPainter p(viewport());
    p.fillRect(feedback_, palette().text());
}

// Ignores the point and uses the target of the last drag move, so the rows land where the bar was
// shown.
void CKvMapContent::OnTreeDrop(QPoint)
{
    EraseDropFeedback();
    anchor_ = nullptr;
    const DropTarget target = drop_;
    std::vector<DragElement> elements = dragList_;
    // Every way out must pass here, or the drag list, the target and the cursor would outlive the
    // drop.
    auto finish = [this] {
        dragList_.clear();
        mouseDown_ = false;
        drop_ = {};
        viewport()->unsetCursor();
    };
    if (elements.empty() || !target.parent) {
        finish();
        return;
    }
    auto group = GetItemObject(target.parent).query<ILegendGroup>();
    if (!group) {
        finish();
        return;
    }
    SuspendRedraw();
    if (!elements.back().item->parent()) {
        // Map rows: re-inserted after the target map, frames moved alike.
        QTreeWidgetItem* targetNode = GetTopLevelItem(target.parent);
        ComPtr<IMap> targetMap = GetItemObject(targetNode).query<IMap>();
        QTreeWidgetItem* last = nullptr;
        // Each map goes right after the same target, so walking backwards keeps the collected
        // order: A, B, C dropped on X give X C, then X B C, then X A B C.
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            auto map = it->entry.query<IMap>();
            if (it->item->parent() || !map) continue;
            const bool expanded = it->item->isExpanded();
            forgetItems(it->item);
            delete it->item;
            const QFontMetrics m = rowMetrics();
            QTreeWidgetItem* node = InsertLayerNode(this, map.get(), &m, nullptr, FindItemNode(this, targetMap.get(), nullptr, false));
            if (node && !expanded) node->setExpanded(false);
            MarkItem(node);
            last = node;
            pane_->moveMapFrame(map.get(), targetMap.get());
        }
        // Changes the current row but leaves the selection alone.
        if (last) setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
        ReleaseRedraw();
        finish();
        return;
    }
    // Layers: what each needs is read before the first one moves (moving
    // rebuilds rows).
    struct Move {
        ComPtr<IUnknown> entry;
        ComPtr<ILegendGroup> source;
        bool expanded = true;
        bool sameMap = false;
    };
    // Must be read before any row is rebuilt: moves within this map relocate the layer, moves from
    // another map insert a copy.
    QTreeWidgetItem* targetMapNode = GetTopLevelItem(target.parent);
    std::vector<Move> moves;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        moves.push_back({it->entry, it->group, it->item->isExpanded(), GetTopLevelItem(it->item) == targetMapNode});
    ComPtr<ILegendItem> afterEntry = GetItemObject(target.after).query<ILegendItem>();
    bool lastMoved = false;
    QString failure;
    for (const Move& m : moves) {
        auto legend = m.entry.query<ILegendItem>();
        if (!legend) continue;
        lastMoved = false;
        try {
            if (m.sameMap && m.source) {
                pane_->setMovingLayers(true);
                // The layer leaves its group only to enter the other; when the
                // insertion fails it goes back where it was.
                ComPtr<ILegendItem> before;
                // Finds the neighbour before the layer while it is still in the group: for A, B, C
                // and layer C this is B. It stays null when the layer comes first.
                for (int i = 0, n = m.source->itemCount(); i < n; ++i) {
                    auto at = m.source->item(i);
                    if (kv::com::sameObject(at, legend)) break;
                    before = at;
                }
                m.source->remove(legend.get());
                try {
                    group->insert(legend.get(), afterEntry.get());
                } catch (...) {
                    // Puts the layer back behind its old neighbour, then passes the error on to be
                    // reported.
                    m.source->insert(legend.get(), before.get());
                    throw;
                }
                lastMoved = true;
            } else {
                pane_->setMovingLayers(false);
                auto copy = CloneObject(m.entry).query<ILegendItem>();
                if (!copy) throw kv::com::ComError(E_FAIL, ILegendGroup::iid, "The layer could not be copied.");
                group->insert(copy.get(), afterEntry.get());
                // From here on the copy is meant, so the collapsed state below is applied to its
                // row and not to the original's.
                legend = copy;
            }
        } catch (const std::exception& e) {
            // A failed entry doesn't stop the others; the text of the latest failure is told at
            // the end.
            failure = QString::fromStdString(kv::com::errorText(e));
        }
        if (!m.expanded)
            if (QTreeWidgetItem* node = FindItemNode(this, legend.get(), nullptr, true)) node->setExpanded(false);
        pane_->setMovingLayers(false);
    }
    ReleaseRedraw();
    if (lastMoved) pane_->layersMoved();
    refreshTarget();
    // The drag state is cleared before the failure is reported.
    finish();
    if (!failure.isEmpty()) pane_->dropFailed(failure);
}

// The caller owns the result. Besides the file URLs it carries this tree's address, by which
// ownDrag recognises it.
QMimeData* CKvMapContent::MakeDragData() const
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (auto it = dragList_.rbegin(); it != dragList_.rend(); ++it) {
        const std::string path = dataPathOf(it->entry.get());
        if (path.size() > 1) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    }
    if (!urls.isEmpty()) data->setUrls(urls);
    data->setData(kContentsFormat, QByteArray::number(quintptr(this)));
    return data;
}

// Needs the list filled by CollectDragList. When runDrag is set it takes the place of the system
// drag, and the mouse button isn't checked.
bool CKvMapContent::StartDrag()
{
    if (dragList_.empty()) return false;
    // The button went up before the drag could start: no drag.
    if (!runDrag && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return false;
    QMimeData* data = MakeDragData();
    // Set before the drag runs, since exec returns only when it is over and the tree's own drag
    // events arrive meanwhile.
    dragInProgress_ = true;
    dragStarted_ = true;
    dragTimer_ = true;
    deferredSingle_ = false;
    if (runDrag) {
        runDrag(data);
        delete data;
    } else {
        // The QDrag takes over the data, so only the runDrag branch deletes it.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }
    // Also needed when the drag was cancelled or ended elsewhere, as OnTreeDrop then never cleaned
    // up. dragInProgress_ is still set at this point, and dropEvent refuses files while it is.
    EraseDropFeedback();
    dragTimer_ = false;
    deferredSingle_ = false;
    dragStarted_ = false;
    mouseDown_ = false;
    dragList_.clear();
    drop_ = {};
    viewport()->unsetCursor();
    // The drop that ended the drag may still be on its way to the frame.
    dragGuardTimer_.start(100);
    return true;
}

namespace {
// The format alone isn't enough: another contents tree uses it too, but with a different address.
bool ownDrag(const QMimeData* data, const QObject* tree)
{
    return data && data->hasFormat(kContentsFormat) && data->data(kContentsFormat) == QByteArray::number(quintptr(tree));
}
}  // namespace

// A drag of the tree's own rows moves them; files from outside are taken
// unless the tree's own drag is running; anything else is refused.
template <typename Event>
static void acceptDrag(Event* e, bool ownRows, bool dragging)
{
    // Tested first because the tree's own drag may carry file URLs as well.
    if (ownRows) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else if (e->mimeData()->hasUrls() && !dragging) {
        e->acceptProposedAction();
    } else {
        e->ignore();
    }
}

void CKvMapContent::dragEnterEvent(QDragEnterEvent* e) { acceptDrag(e, ownDrag(e->mimeData(), this), dragInProgress_); }

void CKvMapContent::dragMoveEvent(QDragMoveEvent* e)
{
    const bool own = ownDrag(e->mimeData(), this);
    // Own rows are accepted even where no target was found; the drop then sees a null parent and
    // changes nothing.
    if (own) OnTreeDragOver(e->position().toPoint());
    acceptDrag(e, own, dragInProgress_);
}

void CKvMapContent::dragLeaveEvent(QDragLeaveEvent*)
{
    EraseDropFeedback();
    // Forgets the target but keeps dragList_, so a drag that comes back finds its place anew on
    // the next move.
    drop_ = {};
}

void CKvMapContent::dropEvent(QDropEvent* e)
{
    if (ownDrag(e->mimeData(), this)) {
        OnTreeDrop(e->position().toPoint());
        // The layers were moved or copied here; the source keeps nothing to delete.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    if (dragInProgress_ || !e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    QStringList files;
    // URLs that don't name local files are left out, and the pane isn't called when none remain.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    if (!files.isEmpty()) pane_->openDroppedFiles(files);
    e->acceptProposedAction();
}
