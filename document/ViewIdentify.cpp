// The map view's side of identify: the Identify tool's click or dragged box
// and the context menu's Identify at the right click. The identify pane
// itself lives above the document and is reached through a service.
#include <QGuiApplication>

#include "document/CKestrava3View.h"
#include "document/DocumentServices.h"
#include "resources/ids/Ids.h"

void CKestrava3View::IdentifyWithTool(int flags, const QRect& pixels)
{
    if (documentServices().identifyInRect) documentServices().identifyInRect(this, flags, pixels.normalized(), true);
}

void CKestrava3View::IdentifyAtPoint(int flags, int x, int y)
{
    if (documentServices().identifyInRect) documentServices().identifyInRect(this, flags, QRect(x, y, 1, 1), false);
}

void CKestrava3View::registerIdentifyCommands()
{
    onCommand(kv::ids::ID_MAP_IDENTIFY, [this] {
        const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
        IdentifyAtPoint(shift ? 1 : 0, rightPress_.x(), rightPress_.y());
    });
    onUpdate(kv::ids::ID_MAP_IDENTIFY, [this](kv::framework::CmdUI& ui) {
        ui.Enable(documentServices().identifyInRect && GetActiveMap() != nullptr);
    });
}
