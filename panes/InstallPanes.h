#pragma once
// The map contents pane of the running program (none before the main frame
// was made or after it went).
#include "resources/ids/Ids.h"

class CWorkSpaceBar;

namespace kv::panes {
inline constexpr int kMapPaneId = kv::ids::ID_PANE_MAP_CONTENTS;
CWorkSpaceBar* MapContentsPane();
}  // namespace kv::panes
