// The map-frame commands of the map pane: Remove and Activate on a map row, and the Map Properties sheet
// (also reached from the map's own context menu through the main frame).
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "panes/CKvMapContent.h"
#include "panes/CMapPropSheet.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::ids;
using namespace kv::panes;

bool CWorkSpaceBar::mapFrameCommandEnabled(int id, bool& known)
{
    known = true;
    CKestrava3View* v = view();
    switch (id) {
    case ID_MAP_PROPERTIES:
        return v && v->frameCount() > 0 && GetSelectedLayer().query<IMap>() != nullptr;
    case ID_MAPFRAME_REMOVE:
        return v && v->frameCount() > 1 && GetSelectedLayer().query<IMap>() != nullptr;
    case ID_MAPFRAME_ACTIVATE:
        return v && GetSelectedLayer().query<IMap>() != nullptr;
    default:
        known = false;
        return false;
    }
}

void CWorkSpaceBar::runMapFrameCommand(int id)
{
    switch (id) {
    case ID_MAP_PROPERTIES:
        ShowMapProperties(-1, GetSelectedLayer().query<IMap>().get());
        break;
    case ID_MAPFRAME_REMOVE:
        OnRemoveMapFrame();
        break;
    case ID_MAPFRAME_ACTIVATE:
        OnActivateMapFrame();
        break;
    default:
        break;
    }
}

void CWorkSpaceBar::OnRemoveMapFrame()
{
    auto map = GetSelectedLayer().query<IMap>();
    CKestrava3View* v = view();
    if (!map || !v) return;
    auto layers = map.query<ILayerGroup>();
    if (layers && layers->count() > 0 &&
        kv::framework::UiSeam::messageBox(LoadLocalizedString(IDS_CONFIRM_DELETE_MAP_FRAME), QString(),
                                          kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION,
                                          this) != kv::framework::IDYES)
        return;
    v->RemoveMapFrame(map.get());
}

void CWorkSpaceBar::OnActivateMapFrame()
{
    auto map = GetSelectedLayer().query<IMap>();
    CKestrava3View* v = view();
    if (!map || !v) return;
    // The view decides what activating the active frame again does.
    v->ActivateMapFrame(map.get(), true);
}

bool CWorkSpaceBar::ShowMapProperties(int page, IMap* map)
{
    CMapPropSheet sheet(LoadLocalizedString(IDS_MAP_PROPERTIES), this);
    sheet.SetMap(map);
    if (sheet.GetPageCount() == 0) return false;
    sheet.startPage = page;
    // Names and scales show in the rows at once.
    sheet.afterApply = [this] {
        if (tree_) tree_->RebuildLayerNode(nullptr);
    };
    return sheet.DoModal() == kv::framework::IDOK;
}

namespace {
// The main frame's Properties of the map (the map's context menu): the
// active map's sheet.
const bool mapPropertiesCommandRegistered = [] {
    framePanes().created.push_back([](CMainFrame& frame) {
        frame.onCommand(ID_MAP_PROPERTIES, [] {
            if (CWorkSpaceBar* pane = MapContentsPane()) pane->ShowMapProperties(-1, nullptr);
        });
        frame.onUpdate(ID_MAP_PROPERTIES, [&frame](kv::framework::CmdUI& ui) {
            CKestrava3View* v = frame.mapViewWnd();
            ui.Enable(MapContentsPane() && v && v->frameCount() > 0);
        });
    });
    return true;
}();
}  // namespace
