#pragma once
// Calls the document and the map view make into subsystems that are built
// elsewhere (contents panes, page layout, frame, editing, user
// customisation). Each is empty until its subsystem registers it; an empty
// hook means the subsystem is not there and its step is skipped.
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "engine/carto/IMap.h"

namespace kv::storage {
class Archive;
}
class CKestrava3Doc;
class CKestrava3View;
class CGraphicTool;
class CZoomExtents;

struct DocumentServices {
    // Main frame.
    // True while the page layout is the shown view; refreshLayout redraws it.
    std::function<bool()> layoutViewActive;
    std::function<void()> refreshLayout;
    // Makes a drawing tool of the Draw toolbar (by command id) the current tool again.
    std::function<void(int id)> selectDrawingTool;
    // Full, previous and next extent (ID_FULL_EXTENT to ID_NEXT_EXTENT) through the frame.
    std::function<void(int id)> zoomExtentCommand;
    // Fixed Zoom In and Out (ID_FIXED_ZOOM_IN, ID_FIXED_ZOOM_OUT) through the frame, which steps
    // through the frame's fixed scales when it has them.
    std::function<void(int id)> fixedZoomCommand;
    // The cursor's map position for the status bar (the page layout hands its
    // page position in millimetres here while it is shown).
    std::function<void(int x, int y, double mapX, double mapY)> showCursorCoordinates;
    // After each finished drawing (scale box, contents).
    std::function<void()> mapDrawn;
    std::function<void(XmlNode, bool loading)> serializeWorkspaceState;
    // A new document: the frame takes the start-up template's look.
    std::function<void()> applyStartupTemplate;
    // True while the new document that precedes opening a document named on
    // the command line is made.
    std::function<bool()> openingCommandLineDocument;
    std::function<void()> showCoordinateSystemName;
    std::function<void()> zoomToFullExtent;
    std::function<void()> refreshVisibleToolPanes;
    std::function<void(const QString&)> setStatusText;
    // Previous and Next Extent step this history (the active frame's; none
    // while the frames are being replaced).
    std::function<void(CZoomExtents*)> pointExtentHistory;
    // The active frame's fixed scale nearest to a scale value (the frame's
    // fixed-scale stepping, which remembers it).
    std::function<double(double)> nearestFixedScale;
    // Ctrl+Tab on the map: the next map frame, or the other view with one frame.
    std::function<void()> activateNextMapFrame;
    // Files dropped on the map view: a document opens, other files are added
    // to the active map (0 nothing added, 1 added, 2 a document opened).
    std::function<int(const QStringList& paths)> openDroppedFiles;
    // A context menu of the map (its menu resource) at a screen point.
    std::function<void(const QPoint& globalPos, int menuId)> showMapContextMenu;
    // The Document Properties dialog over the four texts; false when cancelled.
    std::function<bool(QString& title, QString& author, QString& category, QString& comment)> editDocumentProperties;
    // One-line text input with a prompt; false when cancelled.
    std::function<bool(const QString& prompt, QString& text)> inputText;
    // User customisation in the embedded storage's "Contents" stream.
    std::function<void(kv::storage::Archive&)> serializeUserCustomization;
    // Progress of long work in the status bar's first pane: 0..100 shows
    // the bar at that percentage, -1 takes it away.
    std::function<void(int percent)> statusProgress;
    // Modal pyramid prompt for a large raster layer: true builds.
    std::function<bool(IMapLayer*)> promptPyramids;
    // Screen size in pixels, for the pyramid offer (0 = ask the screen).
    int screenWidth = 0;
    int screenHeight = 0;
    // The "pyramidask" setting: 1 build, 2 ask, other never.
    std::function<int()> pyramidAsk;
    // The frame's default styles of new graphics: the map view's labels and
    // markers take fresh text and marker symbols from them (none: the
    // elements keep their own default look).
    std::function<const CGraphicTool*()> graphicStyles;
};

DocumentServices& documentServices();
