#pragma once
// The map contents pane of the running program (none before the main frame
// was made or after it went).
class CWorkSpaceBar;

namespace kv::panes {
inline constexpr int kMapPaneId = 32603;
CWorkSpaceBar* MapContentsPane();
}  // namespace kv::panes
