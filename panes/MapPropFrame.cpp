/*
 * Gathers what a map's property pages need around the map itself. The view is reached from the app
 * through its main frame, and the frame record and display transformation are then looked up
 * through that view. A page takes as its map the first of the sheet's objects that is one.
 */
#include "panes/MapPropFrame.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"

CKestrava3View* MainMapView()
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame ? frame->mapViewWnd() : nullptr;
}

MapPropFrame FindMapPropFrame(kv::com::ComPtr<IMap>& map, bool activeWhenMissing)
{
    MapPropFrame r;
    r.view = MainMapView();
    if (!r.view || r.view->frameCount() == 0) return r;
    if (!map) {
        r.isActiveMap = true;
        map = r.view->GetActiveMap();
        r.frame = r.view->GetMapFrame(-99);
        r.transformation = r.view->displayTransformation();
        return r;
    }
    r.isActiveMap = r.view->IsActiveMap(map.get());
    const int index = r.view->FindMapFrameIndex(map.get());
    if (index >= 0) r.frame = r.view->GetMapFrame(index);
    else if (activeWhenMissing)
        r.frame = r.view->GetMapFrame(-99);
    // For a map that was passed in, the transformation comes from its frame record, so it stays
    // null when no frame was found.
    if (r.frame) r.transformation = r.frame->DisplayTransformation;
    return r;
}

bool MapPropertyPage::SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (auto m = o.query<IMap>()) {
            map = m;
            return true;
        }
    return false;
}
