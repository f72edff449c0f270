/*
 * Keeps a tool window's layer lists in step with the map view. Messages from the view arrive in
 * event(), which updates the map and calls the subclass's hooks. Layer changes are passed over
 * while the window is hidden, because showEvent lists the layers again.
 */
#include "tables/MapToolDialog.h"

#include <QListWidget>
#include <QShowEvent>

#include "document/CKestrava3View.h"
#include "platform/framework/WindowMessages.h"

namespace kv::tables {

MapToolDialog::MapToolDialog(int dialogId, IMap* map, CKestrava3View* view, QWidget* parent)
    : CKvDialog(dialogId, parent), m_map(map), view_(view)
{
}

void MapToolDialog::SetCheckListItemHeight(QListWidget* list)
{
    // 16 pixels at 96 dpi, scaled to the screen: 144 dpi gives 24.
    const int height = list->logicalDpiY() * 16 / 96;
    list->setStyleSheet(QStringLiteral("QListWidget::item { height: %1px; }").arg(height));
}

QListWidgetItem* MapToolDialog::AddCheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void MapToolDialog::showEvent(QShowEvent* e)
{
    CKvDialog::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and cause no new listing.
    if (!e->spontaneous()) RefreshLists();
}

bool MapToolDialog::event(QEvent* e)
{
    switch (kv::framework::windowMessageOf(e)) {
    case kv::framework::WM_KV_LAYERS_CHANGED:
        if (isVisible()) RefreshLists();
        return true;
    case kv::framework::WM_KV_SELECTION_CHANGED:
        OnSelectionChanged();
        return true;
    case kv::framework::WM_KV_ACTIVE_MAP_CHANGED:
        // m_map is replaced before the hooks run, so they see the new map.
        if (view_) m_map = view_->GetActiveMap();
        OnMapReplaced();
        RefreshLists();
        return true;
    default: return CKvDialog::event(e);
    }
}

}  // namespace kv::tables
