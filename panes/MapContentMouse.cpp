// Mouse, keys and label editing of the map contents tree: the program's own
// multiple selection of maps or of layers, clicks that entries take (the
// check boxes), renaming in place and the start of a drag.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>

#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "panes/CKvMapContent.h"
#include "panes/RendererLabels.h"

using kv::com::ComPtr;
using namespace kv::panes;

namespace {
constexpr int kDragDistance = 5;
bool isRoot(QTreeWidgetItem* item) { return item && !item->parent(); }
}  // namespace

void CKvMapContent::resetPointerState()
{
    mouseDown_ = false;
    dragStarted_ = false;
    clicked_ = nullptr;
    click_ = ClickRecord{};
    dragList_.clear();
    drop_ = {};
}

void CKvMapContent::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (state() == QAbstractItemView::EditingState) {
            QTreeWidget::mousePressEvent(e);
            return;
        }
        OnLButtonDown(e->position().toPoint(), e->modifiers());
    } else if (e->button() == Qt::RightButton) {
        OnRButtonDown(e->position().toPoint());
    }
}

void CKvMapContent::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) OnLButtonUp(e->position().toPoint());
}

void CKvMapContent::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) OnLButtonDblClk(e->position().toPoint());
}

void CKvMapContent::askEntry(QTreeWidgetItem* item)
{
    auto legend = GetItemObject(item).query<ILegendItem>();
    if (!legend) return;
    if (!legend->hitTest(kLegendClickDown, click_.rect, click_.point, click_.button)) return;
    if (auto layer = legend.query<IMapLayer>()) pane_->layerChanged(layer.get());
    // Only the row changed in the tree; the map draws again. What the
    // entry switched is kept in the document, so the document has changed.
    viewport()->update(visualItemRect(item));
    refreshTarget();
    pane_->setDocumentModified();
}

void CKvMapContent::OnLButtonDown(QPoint p, Qt::KeyboardModifiers mods)
{
    delayedEditTimer_.stop();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if (mouseDown_) return;
    resetPointerState();
    QTreeWidgetItem* item = itemAt(p);
    if (!item) return;
    // The expand button left of the row.
    const QRect row = visualItemRect(item);
    if (item->childCount() > 0 && p.x() < row.left() && p.x() >= row.left() - indentation()) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    if (!GetItemMapOrLayer(item)) {
        // Legend rows are never marked, but the caret goes there so that F2
        // renames the class the user clicked and not the row clicked before.
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        return;
    }
    const int mapsMarked = CountSelectedTopLevelItems(this);
    const QRect label = labelRect(item);
    // A slow second click on the label of the only marked row renames it.
    const bool onLabel = p.x() >= label.left() + 2 && label.left() + 2 < viewport()->width();
    const bool onlyMarked = IsMarked(item) && NextSelectedItem(nullptr, this, true, nullptr) == item &&
                            !NextSelectedItem(item, this, true, nullptr);
    if (!shift && !ctrl && !alt && onLabel && onlyMarked && !delayedEdit_ && (isRoot(item) ? mapsMarked == 1 : true)) {
        delayedEdit_ = true;
        editItem_ = item;
        delayedEditTimer_.start(QApplication::styleHints()->mouseDoubleClickInterval() + 50);
    }
    if (!shift) {
        if ((!ctrl && !alt) || (alt && !ctrl)) {
            if (!IsMarked(item)) {
                SelectSingleItem(item, this, false);
                anchor_ = item;
            }
        }
        if (alt && !ctrl) {
            if (pane_->activeFrameHasFixedScale()) {
                viewport()->update();
                return;
            }
            pane_->zoomToActiveLayers();
        }
    } else {
        QTreeWidgetItem* anchor = anchor_ ? anchor_ : currentItem() ? currentItem()
                                                                    : item;
        if (!anchor_ && !currentItem()) anchor_ = item;
        if (anchor == item) {
            SelectSingleItem(item, this, false);
        } else {
            markRange(anchor, item, ctrl);
        }
    }
    clicked_ = item;
    pressPoint_ = p;
    const QRect patch = patchRect(item);
    click_.rect = QRect(patch.left() + (patch.width() - kLegendToggleBox) / 2, patch.top(), kLegendToggleBox, kRowHeight);
    click_.point = p;
    click_.button = 1;
    mouseDown_ = true;
    if (!shift) {
        deferredSingle_ = IsMarked(item);
        const bool markedKind = isRoot(item) ? mapsMarked > 0 : mapsMarked == 0;
        if (ctrl && markedKind) {
            const bool wasMarked = IsMarked(item);
            ToggleMark(item);
            if (!wasMarked && !anchor_) anchor_ = item;
            if (wasMarked && anchor_ == item) anchor_ = nullptr;
            deferredSingle_ = false;
        } else if (!IsMarked(item)) {
            SelectSingleItem(item, this, false);
            anchor_ = item;
        }
        askEntry(item);
    }
    if (!dragStarted_) viewport()->update();
}

void CKvMapContent::markRange(QTreeWidgetItem* from, QTreeWidgetItem* to, bool ctrl)
{
    QTreeWidgetItem* upper = from;
    QTreeWidgetItem* lower = to;
    if (visualItemRect(lower).top() < visualItemRect(upper).top()) std::swap(upper, lower);
    const bool mapRange = isRoot(upper) && isRoot(lower);
    const int mapsMarked = CountSelectedTopLevelItems(this);
    const bool anyMarked = NextSelectedItem(nullptr, this, true, nullptr) != nullptr;
    const bool kindMatches = mapRange ? mapsMarked > 0 : (anyMarked && mapsMarked == 0);
    if (!(ctrl && kindMatches)) ClearMarks(this);
    for (QTreeWidgetItem* at = upper; at; at = NextTreeItem(at, this, nullptr, !mapRange)) {
        if (auto o = GetItemMapOrLayer(at)) {
            const bool map = kv::com::query<IMap>(o.get()) != nullptr;
            if (map == mapRange) MarkItem(at);
        }
        if (at == lower) break;
    }
}

void CKvMapContent::OnLButtonUp(QPoint p)
{
    mouseDown_ = false;
    if (dragStarted_) return;
    // A drag that never started ends with the button.
    if (dragTimer_ && dragStartTimer_.isActive()) {
        dragStartTimer_.stop();
        dragTimer_ = false;
        dragList_.clear();
    }
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (deferredSingle_) {
        deferredSingle_ = false;
        if (clicked_) {
            SelectSingleItem(clicked_, this, false);
            anchor_ = clicked_;
        }
        viewport()->update();
        return;
    }
    QTreeWidgetItem* item = itemAt(p);
    if (!item) return;
    if (auto o = GetItemObject(item)) pane_->legendItemClick(o.get());
}

void CKvMapContent::OnLButtonDblClk(QPoint p)
{
    delayedEditTimer_.stop();
    delayedEdit_ = false;
    if (clicked_)
        if (auto legend = GetItemObject(clicked_).query<ILegendItem>()) legend->doubleClick();
    QTreeWidgetItem* item = itemAt(p);
    ComPtr<IUnknown> entry = GetItemObject(item);
    if (!entry) return;
    // A row with a label and no symbol of its own is renamed by a double click.
    const bool labelOnly = entry.query<ILegendLabel>() && !entry.query<ILegendSymbol>();
    if (labelOnly && p.x() >= labelRect(item).left() + 2) {
        EditLabel(item);
        return;
    }
    ComPtr<IUnknown> layer;
    if (item->parent()) layer = GetItemObject(item->parent()).query<IMapLayer>().query<IUnknown>();
    pane_->itemDoubleClick(entry.get(), layer.get());
}

void CKvMapContent::OnRButtonDown(QPoint p)
{
    delayedEditTimer_.stop();
    delayedEdit_ = false;
    if (mouseDown_) return;
    resetPointerState();
    menuOnRow_ = false;
    QTreeWidgetItem* item = itemAt(p);
    if (!item || !GetItemMapOrLayer(item)) return;
    // A marked row keeps the whole selection for the menu.
    if (IsMarked(item)) {
        mouseDown_ = true;
        menuOnRow_ = true;
        return;
    }
    SelectSingleItem(item, this, false);
    anchor_ = item;
    clicked_ = item;
    click_.rect = patchRect(item);
    click_.point = p;
    click_.button = 1;
    menuOnRow_ = true;
    viewport()->update();
}

void CKvMapContent::contextMenuEvent(QContextMenuEvent* e)
{
    // A right click brings the menu only when it went down on a map or a
    // layer; legend rows and blank space have none. The menu key always asks.
    const bool pressedOnRow = menuOnRow_;
    menuOnRow_ = false;
    mouseDown_ = false;
    if (e->reason() == QContextMenuEvent::Mouse && !pressedOnRow) return;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    pane_->contextMenu(e->globalPos());
}

void CKvMapContent::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && mouseDown_) {
        if (dragStarted_) {
            EraseDropFeedback();
            viewport()->update();
        }
        mouseDown_ = false;
    }
    if (e->key() == Qt::Key_F2 && state() != QAbstractItemView::EditingState) {
        EditLabel(currentItem());
        return;
    }
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(e);
    // Moving the caret with the keys moves the mark with it.
    if (currentItem() != before && currentItem()) {
        SelectSingleItem(currentItem(), this, false);
        anchor_ = currentItem();
    }
}

void CKvMapContent::OnTimer(int id)
{
    switch (id) {
    case kDelayedEditTimer:
        delayedEdit_ = false;
        if (editItem_) EditLabel(editItem_);
        break;
    case kDragStartTimer:
        if (!StartDrag()) {
            mouseDown_ = false;
            dragTimer_ = false;
        }
        break;
    case kDragGuardTimer:
        dragInProgress_ = false;
        break;
    default:
        break;
    }
}

void CKvMapContent::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    // Only the left button drags rows.
    if (!(e->buttons() & Qt::LeftButton)) return;
    if (!mouseDown_ || dragStarted_ || click_.button != 1 || dragTimer_) return;
    if (std::abs(p.x() - pressPoint_.x()) <= kDragDistance && std::abs(p.y() - pressPoint_.y()) <= kDragDistance) return;
    delayedEditTimer_.stop();
    delayedEdit_ = false;
    if (!CollectDragList()) return;
    dragTimer_ = true;
    dragStartTimer_.start(50);
}

// Label editing.

bool CKvMapContent::OnBeginLabelEdit(QTreeWidgetItem* item, QString* text)
{
    ComPtr<IUnknown> entry = GetItemObject(item);
    if (!entry) return false;
    QString label;
    if (auto map = entry.query<IMapProperties>()) {
        label = QString::fromStdString(map->name());
    } else if (auto layer = entry.query<IMapLayer>()) {
        label = QString::fromStdString(layer->title());
    } else if (entry.query<ILegendLabel>() || RendererOfRow(item)) {
        label = QString::fromStdString(EntryLabel(entry.get()));
    } else {
        return false;
    }
    if (text) *text = label;
    return true;
}

void CKvMapContent::EditLabel(QTreeWidgetItem* item)
{
    QString text;
    if (!item || !OnBeginLabelEdit(item, &text)) return;
    labelBeforeEdit_ = text;
    scrollToItem(item);
    editItem(item, 0);
}

void CKvMapContent::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    ComPtr<IUnknown> entry = GetItemObject(item);
    // Unchanged text changes nothing, and leaves the document as it was.
    if (!entry || text == labelBeforeEdit_) return;
    const std::string value = text.toStdString();
    bool changed = false;
    if (auto map = entry.query<IMapProperties>()) {
        map->setName(value);
        if (ContentItem* r = record(item)) r->labelWidth = rowMetrics().horizontalAdvance(text);
        viewport()->update();
        changed = true;
    } else if (auto layer = entry.query<IMapLayer>()) {
        layer->setTitle(value);
        if (ContentItem* r = record(item)) r->labelWidth = rowMetrics().horizontalAdvance(text);
        viewport()->update(visualItemRect(item));
        // Lists of layers elsewhere show the new name.
        pane_->layerChanged(layer.get());
        changed = true;
    } else if (auto row = entry.query<ILegendLabel>()) {
        // The row writes into its own class; its layer's rows are rebuilt
        // once the editor closed.
        row->setLabel(value);
        ComPtr<IUnknown> owner = item->parent() ? GetItemObject(item->parent()) : entry;
        QMetaObject::invokeMethod(
            this, [this, owner] { RebuildLayerNode(owner.get()); }, Qt::QueuedConnection);
        changed = true;
    } else if (QTreeWidgetItem* parent = item->parent()) {
        if (auto renderer = RendererOfRow(item)) {
            const int row = parent->indexOfChild(item);
            if (SetRendererClassLabel(renderer.get(), row, parent->childCount(), value)) {
                // The edited row goes with its layer's rows: rebuilt once the editor closed.
                ComPtr<IUnknown> owner = GetItemObject(parent);
                QMetaObject::invokeMethod(
                    this, [this, owner] { RebuildLayerNode(owner.get()); }, Qt::QueuedConnection);
                changed = true;
            }
        }
    }
    if (changed) pane_->setDocumentModified();
}
