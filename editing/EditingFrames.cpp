/*
 * Finds the view and frame that editing works on, passing null along when a link is missing, so
 * callers test only the result.
 */
#include "editing/EditingFrames.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "editing/CEditUndoRedo.h"

namespace kv::editing {

CKestrava3View* EditingMapView()
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame ? frame->mapViewWnd() : nullptr;
}

CMapFrameData* ActiveFrame(CKestrava3View* view)
{
    if (!view || view->activeIndex() < 0 || view->activeIndex() >= view->frameCount()) return nullptr;
    return view->GetMapFrame(view->activeIndex());
}

CMapFrameData* FrameOfMap(CKestrava3View* view, IMap* map)
{
    if (!view) return nullptr;
    // -1 stands for both no map and a map not found; index 0 is a valid frame.
    const int i = map ? view->FindMapFrameIndex(map) : -1;
    return i >= 0 ? view->GetMapFrame(i) : ActiveFrame(view);
}

CEditUndoRedo& FrameRecord(CMapFrameData& frame)
{
    // Later calls return this same record, so steps gather in one place per frame.
    if (!frame.UndoRedo) frame.UndoRedo = std::make_shared<CEditUndoRedo>();
    return *frame.UndoRedo;
}

}  // namespace kv::editing
