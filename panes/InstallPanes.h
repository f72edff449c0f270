#pragma once
// The contents panes of the running program (none before the main frame
// was made or after it went).
#include <QDockWidget>

#include "app/CMainFrame.h"
#include "resources/ids/Ids.h"

class CWorkSpaceBar;
class CWorkSpaceTableBar;

namespace kv::panes {
inline constexpr int kMapPaneId = kv::ids::ID_PANE_MAP_CONTENTS;
CWorkSpaceBar* MapContentsPane();
// The table contents pane, the same way.
CWorkSpaceTableBar* TableContentsPane();

// Makes a pane in the frame's dock of that id, in place of the dock's
// placeholder; none when the dock is missing or the pane cannot be made.
template <class Pane>
Pane* CreateDockedPane(CMainFrame& frame, int dockId)
{
    QDockWidget* dock = frame.dockPane(dockId);
    if (!dock) return nullptr;
    auto* pane = new Pane(&frame, dock);
    if (pane->OnCreate() != 0) {
        delete pane;
        return nullptr;
    }
    QWidget* placeholder = dock->widget();
    dock->setWidget(pane);
    delete placeholder;
    return pane;
}
}  // namespace kv::panes
