#pragma once
// What the map view hands the edit tools of its edit session: the map
// control's events before the view's own handling, another active frame,
// refreshes of the map, Delete, Copy, Cut and Paste on features, the current
// edit task, and the snapping tolerance the Snap Tolerance tool set. Editing
// implements it and installs it when the program starts; a program (or a
// test program) without editing must install its own.
#include <cstdint>

#include "platform/framework/InstalledInterface.h"

class CKestrava3View;
class CMapFrameData;

class IMapViewEditTools {
public:
    virtual ~IMapViewEditTools() = default;

    // The edit tools' share of the map control's events, asked by the map
    // view's event sink before its own handling: true when the current tool
    // is an editing tool and the event went to it (the sink then does
    // nothing more with it than tell automation clients).
    enum class ToolEvent { MouseDown,
                           MouseMove,
                           MouseUp };
    virtual bool toolMouse(ToolEvent event, int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual bool toolDoubleClick() = 0;
    virtual bool toolKeyDown(int32_t keyCode, int32_t shift) = 0;

    // The view made another frame the active one: the old frame's session
    // goes on without tools, the new frame's tools come back when it edits.
    virtual void activeFrameChanged(CMapFrameData* old, CMapFrameData* active) = 0;
    // The map view was refreshed with flags; bit 0 (what was drawn may have
    // moved) refills the vertex pane from the sketch when it is shown.
    virtual void mapViewRefreshed(CKestrava3View& view, int flags) = 0;
    // The current edit task of the map view's session (0: none).
    virtual int currentEditTask() = 0;

    // The Delete key and Edit > Delete on the map: whether the selected
    // features of the active frame can be deleted now (a session runs, an
    // editing or selecting tool is current, features are selected), and
    // deleting them as one undo step (true when any were deleted).
    virtual bool canDeleteSelectedFeatures() = 0;
    virtual bool deleteSelectedFeatures() = 0;
    // Edit > Copy, Cut and Paste of the map view on features (the frame edits
    // under the session's Select Features tool). Asked (run false): -1 the
    // command is not the features' now, 0 it is theirs and disabled, 1
    // enabled. Run: 1 the features took it, -1 not theirs (a Copy has
    // emptied the copy buffer of features all the same).
    virtual int featureClipboardCommand(CKestrava3View* view, int commandId, bool run) = 0;

    // The Snap Tolerance tool set the program-wide snapping tolerance: the
    // snapping pane, when the program has one, shows it.
    virtual void showSnapTolerance(double tolerance) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IMapViewEditTools>& mapViewEditToolsSlot();
IMapViewEditTools& mapViewEditTools();
