#pragma once
// The docked tool panes that list the active map's layers list them afresh
// while shown (the view asks when layers came or went or another map frame
// became active).
class CMainFrame;

void RefreshVisibleToolPanes(CMainFrame& frame);
