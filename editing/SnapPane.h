#pragma once
// The program's one snapping pane, once the main frame made it.
class CDlgSnap;

CDlgSnap* SnapPane();
