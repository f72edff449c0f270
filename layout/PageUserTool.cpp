// The page layout hands its mouse and keys to the current user tool written
// in Python, as the map view does, with page positions instead of map ones.
#include <QKeyEvent>
#include <QMouseEvent>

#include "common/values/CoordinateText.h"
#include "document/MapViewSettings.h"
#include "document/IUserToolEvents.h"
#include "engine/control/ICommands.h"
#include "engine/control/VirtualKeys.h"
#include "layout/CLayoutView.h"
#include "resources/ids/Ids.h"

namespace {

bool userToolCurrent()
{
    const int id = mapViewSettings().currentToolId;
    return id >= kv::ids::ID_USER_COMMAND_FIRST && id < kv::ids::ID_USER_COMMAND_LAST;
}

int32_t shiftOf(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? kShiftKey : 0) | ((m & Qt::ControlModifier) ? kCtrlKey : 0);
}

}  // namespace

bool CLayoutView::toUserTool(const char* event, const QMouseEvent* e)
{
    if (!userToolCurrent()) return false;
    // A release names the button let go; a press or move the buttons held.
    const Qt::MouseButtons held = e->type() == QEvent::MouseButtonRelease ? Qt::MouseButtons(e->button())
                                                                          : (e->buttons() | e->button());
    const int32_t button = ((held & Qt::LeftButton) ? kButtonLeft : 0) | ((held & Qt::RightButton) ? kButtonRight : 0) |
                           ((held & Qt::MiddleButton) ? kButtonMiddle : 0);
    const QPoint at = e->position().toPoint();
    double x = 0, y = 0;
    if (!pagePointAt(at, x, y)) return false;
    const double perUnit = MillimetresPerPageUnit(pageUnit());
    return userToolEvents().userToolEvent(event, button, shiftOf(e->modifiers()), at.x(), at.y(), x / perUnit,
                                          y / perUnit);
}

bool CLayoutView::toUserToolKey(const char* event, const QKeyEvent* e)
{
    if (!userToolCurrent()) return false;
    return userToolEvents().userToolEvent(event, 0, shiftOf(e->modifiers()), kv::engine::virtualKeyOf(e), 0, 0, 0);
}
