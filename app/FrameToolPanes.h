#pragma once
// The docked tool panes that list the active map's layers list them afresh
// while shown (the view asks when layers came or went or another map frame
// became active).
namespace kv::framework {
class FrameWnd;
}

void RefreshVisibleToolPanes(const kv::framework::FrameWnd& frame);
