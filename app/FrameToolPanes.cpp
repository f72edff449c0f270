#include "app/FrameToolPanes.h"

#include <QDockWidget>

#include "platform/framework/FrameWnd.h"
#include "platform/framework/WindowMessages.h"
#include "resources/ids/Ids.h"

void RefreshVisibleToolPanes(const kv::framework::FrameWnd& frame)
{
    // The image analysis pane hears of these changes from the view itself.
    QDockWidget* identify = frame.dockPane(kv::ids::ID_PANE_IDENTIFY);
    if (identify && identify->isVisible() && identify->widget())
        kv::framework::sendMessage(identify->widget(), kv::framework::WM_KV_LAYERS_CHANGED);
}
