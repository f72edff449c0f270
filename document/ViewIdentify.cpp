// The map view's side of identify: the Identify tool's click or dragged box
// and the context menu's Identify at the right click. The identify pane
// itself lives above the document, with the map windows.
#include <QGuiApplication>

#include "document/CKestrava3View.h"
#include "document/IMapWindows.h"
#include "resources/ids/Ids.h"

void CKestrava3View::IdentifyWithTool(int flags, const QRect& pixels)
{
    mapWindows().identifyInRect(this, flags, pixels.normalized(), true);
}

void CKestrava3View::IdentifyAtPoint(int flags, int x, int y)
{
    mapWindows().identifyInRect(this, flags, QRect(x, y, 1, 1), false);
}

void CKestrava3View::registerIdentifyCommands()
{
    onCommand(kv::ids::ID_MAP_IDENTIFY, [this] {
        const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        IdentifyAtPoint(shift ? 1 : 0, rightPress_.x(), rightPress_.y());
    });
    onUpdate(kv::ids::ID_MAP_IDENTIFY, [this](kv::framework::CmdUI& ui) {
        ui.Enable(mapWindows().hasIdentifyPane() && GetActiveMap() != nullptr);
    });
}
