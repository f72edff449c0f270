// The map-frame commands of the map contents: Remove and Activate on a map
// row, and the Map Properties sheet (also reached from the map's own context
// menu and the status bar through the main frame, see InstallPanes).
#include "panes/MapFrameCommands.h"

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "panes/CKvMapContent.h"
#include "panes/CMapPropSheet.h"
#include "panes/MapContentsSite.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {
void removeMapFrame(kv::panes::MapContentsSite& site)
{
    auto map = site.markedObject().query<IMap>();
    CKestrava3View* v = site.mapView();
    if (!map || !v) return;
    auto layers = map.query<ILayerGroup>();
    if (layers && layers->count() > 0 &&
        kv::framework::UiSeam::messageBox(LoadLocalizedString(IDS_CONFIRM_DELETE_MAP_FRAME), QString(),
                                          kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION,
                                          site.pane) != kv::framework::IDYES)
        return;
    v->RemoveMapFrame(map.get());
}

void activateMapFrame(kv::panes::MapContentsSite& site)
{
    auto map = site.markedObject().query<IMap>();
    CKestrava3View* v = site.mapView();
    if (!map || !v) return;
    // The view decides what activating the active frame again does.
    v->ActivateMapFrame(map.get(), true);
}
}  // namespace

namespace kv::panes {

bool MapFrameCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    known = true;
    CKestrava3View* v = site.mapView();
    switch (id) {
    case ID_MAP_PROPERTIES:
        return v && v->frameCount() > 0 && site.markedObject().query<IMap>() != nullptr;
    case ID_MAPFRAME_REMOVE:
        return v && v->frameCount() > 1 && site.markedObject().query<IMap>() != nullptr;
    case ID_MAPFRAME_ACTIVATE:
        return v && site.markedObject().query<IMap>() != nullptr;
    default:
        known = false;
        return false;
    }
}

void RunMapFrameCommand(MapContentsSite& site, int id)
{
    switch (id) {
    case ID_MAP_PROPERTIES:
        ShowMapProperties(site, -1, site.markedObject().query<IMap>().get());
        break;
    case ID_MAPFRAME_REMOVE:
        removeMapFrame(site);
        break;
    case ID_MAPFRAME_ACTIVATE:
        activateMapFrame(site);
        break;
    default:
        break;
    }
}

bool ShowMapProperties(MapContentsSite& site, int page, IMap* map)
{
    CMapPropSheet sheet(LoadLocalizedString(IDS_MAP_PROPERTIES), site.pane);
    sheet.SetMap(map);
    if (sheet.GetPageCount() == 0) return false;
    sheet.startPage = page;
    // Names and scales show in the rows at once.
    sheet.afterApply = [tree = site.tree] {
        if (tree) tree->RebuildLayerNode(nullptr);
    };
    return sheet.DoModal() == kv::framework::IDOK;
}

}  // namespace kv::panes
