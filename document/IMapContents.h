#pragma once
// The map contents pane (the "Map" pane's tree of maps, layers and legends)
// as the document and the map view reach it: it follows the layers and map
// frames added and removed, stores which rows are collapsed with the
// document, shows the map view's command target, rebuilds once after bulk
// changes, follows the map scale, and keeps the layers' attribute table
// windows; automation reaches its control through it. The panes implement it
// and install it when the program starts; a program (or a test program)
// without the panes installs WithoutMapContents in their place.
#include "common/xml/XmlTypes.h"
#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/InstalledInterface.h"

class IMapContents {
public:
    virtual ~IMapContents() = default;

    // A layer was added to or removed from a map (in group, none: the map's
    // top level); a removed layer's attribute table windows close.
    virtual void contentsLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer) = 0;
    virtual void contentsLayerDeleted(IMap* map, ILayerGroup* group, IMapLayer* layer) = 0;
    // A map frame was added to or removed from the view: its map's row.
    virtual void insertMapFrameNode(IMap* map) = 0;
    virtual void deleteMapFrameNode(IMap* map) = 0;
    // Writes which rows are collapsed into the document's element, or reads it back.
    virtual void serializeCollapseState(XmlNode element, bool loading) = 0;
    // Collapses again what the document recorded as collapsed.
    virtual void restoreContentsCollapseState() = 0;
    // A new document: no layer's attribute table stays open.
    virtual void resetContents() = 0;
    // The map view's command target (none: no map) is shown by the contents.
    virtual void setContentsMap(IUnknown* target) = 0;
    // The pane's contents control, as automation clients reach it (none without the pane).
    virtual kv::com::ComPtr<IUnknown> contentsControl() = 0;
    // Off around bulk changes (loading, reset): the contents rebuild once.
    virtual void contentsFollowLayers(bool on) = 0;
    // True while a drag of the contents runs (its files are not added).
    virtual bool contentsDragInProgress() = 0;
    // After a drawing: the contents follow the map scale.
    virtual void contentsMapScale() = 0;
    // Every open attribute table window of a layer stores its column layout
    // with the layer (before the document is saved).
    virtual void saveTableColumnLayouts() = 0;
    // The Options sheet stored new settings: the contents take up their font
    // and legend-patch shapes, and the open attribute tables reload their grids.
    virtual void applyContentsSettings() = 0;
    virtual void refreshTableWindows() = 0;
    // The status bar's coordinate-system pane was clicked: the active map's
    // properties open at the coordinate-system page.
    virtual void showCoordinateSystemProperties() = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IMapContents>& mapContentsSlot();
IMapContents& mapContents();
