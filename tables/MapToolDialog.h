#pragma once
// Base of the map view's selection tool windows: each works on a map (the
// view's active map), lists its layers again when it is shown and, while
// visible, when the view reports changed layers; it takes the view's new
// active map when another map frame becomes active, and may follow the
// selection.
#include "app/CKvDialog.h"
#include "engine/carto/IMap.h"
#include "platform/framework/ControlId.h"

class CKestrava3View;
class QListWidget;
class QListWidgetItem;

namespace kv::tables {

class MapToolDialog : public CKvDialog {
    Q_OBJECT
public:
    MapToolDialog(int dialogId, IMap* map, CKestrava3View* view, QWidget* parent);

    kv::com::ComPtr<IMap> m_map;

protected:
    // Lists the map's layers anew.
    virtual void RefreshLists() = 0;
    // The view's selection changed (whether visible or not).
    virtual void OnSelectionChanged() {}
    // The map was replaced; the lists are refreshed next.
    virtual void OnMapReplaced() {}

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    // Check lists of layers: items that are checked, never selected, as
    // high as the screen's resolution asks.
    static void SetCheckListItemHeight(QListWidget* list);
    static QListWidgetItem* AddCheckItem(QListWidget* list, const QString& text, bool checked);

    CKestrava3View* view_;
};

// A widget given its control identifier, for building dialogs in one expression.
template <class W>
W* withControlId(W* widget, int id)
{
    kv::framework::setControlId(widget, id);
    return widget;
}

}  // namespace kv::tables
