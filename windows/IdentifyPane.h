#pragma once
// The identify pane of the running program (none before the main frame was
// made or after it went).
class CDlgIdentify;
CDlgIdentify* IdentifyPane();
