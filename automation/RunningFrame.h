#pragma once
// The running program's main frame and map view as automation members reach
// them: none before the frame was made, after it went, or in a run without
// windows.
class CMainFrame;
class CKestrava3View;

namespace kv::automation {

CMainFrame* runningFrame();
CKestrava3View* runningMapView();

}  // namespace kv::automation
