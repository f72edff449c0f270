#pragma once
// The main frame as the map view, the document and the subsystems reach it
// while they work: the status bar (text, cursor position, coordinate system,
// progress), the frame's navigation commands (full, previous and next extent,
// fixed zoom and its scales), the page layout being shown, the drawing
// tools, the map's context menus, dropped files and the default styles of
// new graphics. The application implements it and installs it when the
// program starts; frames come and go, and while there is none every call
// does nothing and every question gets its neutral answer. A program (or a
// test program) without the application frame installs WithoutDocumentFrame.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/framework/InstalledInterface.h"

class CGraphicTool;
class CZoomExtents;

class IDocumentFrame {
public:
    virtual ~IDocumentFrame() = default;

    // True while the page layout is the shown view (the map tools then work
    // on the page's focus map).
    virtual bool layoutViewActive() = 0;
    // The page layout draws again (after its focus map changed).
    virtual void refreshLayout() = 0;
    // Makes a drawing tool of the Draw toolbar (by command id) the current
    // tool again, as the toolbar would.
    virtual void selectDrawingTool(int id) = 0;

    // Full, previous and next extent (ID_FULL_EXTENT to ID_NEXT_EXTENT): the
    // frame runs them so that its extent history and the page layout follow.
    // False when there is no frame to run them (the view then moves itself).
    virtual bool zoomExtentCommand(int id) = 0;
    // Fixed Zoom In and Out (ID_FIXED_ZOOM_IN, ID_FIXED_ZOOM_OUT): the frame
    // steps through the active map frame's fixed scales when it has them.
    // False when there is no frame to run them (the view then zooms itself).
    virtual bool fixedZoomCommand(int id) = 0;
    // Previous and Next Extent step this history (the active map frame's;
    // none while the map frames are being replaced).
    virtual void pointExtentHistory(CZoomExtents* history) = 0;
    // The active map frame's fixed scale nearest to a scale value; the
    // frame's stepping remembers it, so the next fixed zoom goes on from it.
    // None without a frame (the view then picks the nearest itself).
    virtual std::optional<double> nearestFixedScale(double scale) = 0;
    // Ctrl+Tab: the next map frame, or the other view with one frame.
    virtual void activateNextMapFrame() = 0;

    // The status bar: the cursor's map position (the page layout hands its
    // page position in millimetres while it is shown), at device point x, y.
    virtual void showCursorCoordinates(int x, int y, double mapX, double mapY) = 0;
    // The status bar names the active map's coordinate system again.
    virtual void showCoordinateSystemName() = 0;
    // The status bar's first pane shows this text (empty: none).
    virtual void setStatusText(const QString& text) = 0;
    // The first pane goes empty when it still shows this text (one the
    // caller put there and that nothing has replaced since).
    virtual void clearStatusText(const QString& shown) = 0;
    // Progress of long work in the status bar's first pane: 0..100 shows the
    // bar at that percentage, -1 takes it away.
    virtual void statusProgress(int percent) = 0;

    // After each finished drawing of the map: the scale box follows, and the
    // splash goes once there is a map to work with.
    virtual void mapDrawn() = 0;
    // The tool panes that are shown (identify, attributes...) refill after
    // the active map frame changed.
    virtual void refreshVisibleToolPanes() = 0;

    // Whether a frame is there: only then are dropped files taken and the
    // map's context menus (a tool's own included) shown.
    virtual bool frameShown() = 0;
    // Files dropped on the map view: a document opens, other files are added
    // to the active map (0 nothing added, 1 added, 2 a document opened).
    virtual int openDroppedFiles(const QStringList& paths) = 0;
    // A context menu of the map (its menu resource) at a screen point, its
    // commands enabled as the frame's and the view's handlers say.
    virtual void showMapContextMenu(const QPoint& globalPos, int menuId) = 0;

    // The frame's default styles of new graphics: labels and markers the map
    // view and the page make take their text and marker symbols from them
    // (none: the elements keep their own default look).
    virtual const CGraphicTool* graphicStyles() = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IDocumentFrame>& documentFrameSlot();
IDocumentFrame& documentFrame();
