#pragma once
// What the commands of the map contents pane work on, without the pane
// itself: the pane's widget (the parent of their dialogs), the main frame and
// its map view, the contents tree and its control, and the layer Copy keeps;
// with the steps every command takes (the marked object, the marked layers,
// a refresh of the map, a free group layer name). The pane owns one and
// hands it to each command, so the command files never reach back into the
// pane that calls them.
#include <QPointer>
#include <string>
#include <vector>

#include "engine/carto/IMap.h"
#include "engine/control/IMapContentCtrl.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class CKvMapContent;
class CMainFrame;
class QWidget;

namespace kv::panes {

struct MapContentsSite {
    // The pane: parent of the commands' dialogs and message boxes.
    QWidget* pane = nullptr;
    CMainFrame* frame = nullptr;
    QPointer<CKvMapContent> tree;
    kv::com::ComPtr<IMapContentCtrl2> control;
    // Copy's layer, never itself in a map: each Paste adds it and keeps a fresh copy.
    kv::com::ComPtr<IMapLayer> copiedLayer;

    // The frame's map view (none before the frame has one).
    CKestrava3View* mapView() const;
    // The object of the first marked row (map, layer or legend entry); a
    // pane that has no contents control is a fault.
    kv::com::ComPtr<IUnknown> markedObject() const;
    // The marked rows that are layers, in selection order; the number of marked rows.
    int markedLayers(std::vector<kv::com::ComPtr<IMapLayer>>* layers) const;
    // The marked layers of each map in tree order, the number per map (maps
    // with none left out) and in all; the number of marked rows met.
    int markedLayersByMap(int* total, std::vector<int>* counts, std::vector<kv::com::ComPtr<IMapLayer>>* layers) const;
    // Whether the collection holding the layer lets it go (false without a tree).
    bool layerMayLeave(IMapLayer* layer) const;
    // The active view draws again.
    void refreshMap() const;
    // A name no group layer of the collection (the active map when none) has yet.
    std::string uniqueGroupLayerName(ILayerGroup* collection) const;
};

}  // namespace kv::panes
