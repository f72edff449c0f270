/*
 * Finds the running program's main frame and map view anew on each call, giving null where a step
 * is missing.
 */
#include "automation/RunningFrame.h"

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"

namespace kv::automation {

CMainFrame* runningFrame()
{
    CKestrava3App* app = CKestrava3App::theApp();
    return app ? app->mainFrame() : nullptr;
}

CKestrava3View* runningMapView()
{
    CMainFrame* frame = runningFrame();
    return frame ? frame->mapViewWnd() : nullptr;
}

}  // namespace kv::automation
