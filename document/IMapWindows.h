#pragma once
// The map windows beside the map view (the identify pane, the Measure window
// and the tools whose windows they are: Identify, Hyperlink, Pixel Viewer) as
// the map view, the page layout, the attribute tables and automation reach
// them from below. The windows implement it and install it when the program
// starts; a program (or a test program) without the windows installs
// WithoutMapWindows in their place.
#include <QRect>

#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/InstalledInterface.h"

class CKestrava3View;

class IMapWindows {
public:
    virtual ~IMapWindows() = default;

    // Whether the identify pane is there to show results (from the making of
    // the main frame until it goes): the Identify commands are enabled by it,
    // and automation tells a client that asks without one why nothing shows.
    virtual bool hasIdentifyPane() = 0;
    // The identify pane searches at a device rectangle of the view (a point
    // when it has one pixel; flags bit 0: add to the results). fromTool: a
    // hidden pane keeps the request and runs it once it is shown; otherwise
    // the pane is shown first.
    virtual void identifyInRect(CKestrava3View* view, int flags, const QRect& pixels, bool fromTool) = 0;
    // Shows the identify pane with one feature of a layer as its only result;
    // false when the layer has no such feature (or there is no pane).
    virtual bool identifyFeature(IMapLayer* layer, int32_t id) = 0;
    // The identify pane works on this map and display (a map viewer's while
    // it is in use, else the active frame's).
    virtual void setIdentifyMapAndDisplay(IMap* map, IDisplay* display) = 0;

    // The view's Measure window, made on first use, is shown.
    virtual void showMeasureWindow(CKestrava3View* view) = 0;
    // The view's Measure window (when it was made) shows a result of the line
    // and area tools: segment, length or perimeter, area (metres when the
    // display has a coordinate system, else map units), while drawn and then
    // finished.
    virtual void showMeasureResult(CKestrava3View* view, double segment, double total, double area, bool finished) = 0;
    // The view's Measure window (when it was made) shows a measured feature's shape.
    virtual void showFeatureMeasure(CKestrava3View* view, IGeometry* shape) = 0;

    // A new tool of the view for a command that the map windows own
    // (ID_IDENTIFY, ID_HYPERLINK, ID_PIXEL_VIEWER); none for any other id.
    // The view makes each once and keeps it; its command is disabled while
    // it has none.
    virtual kv::com::ComPtr<IUnknown> makeWindowTool(int id, CKestrava3View* view) = 0;
};

// Where the implementation is installed, and the installed one (a fault
// that stops the program while none is).
kv::framework::InstalledInterface<IMapWindows>& mapWindowsSlot();
IMapWindows& mapWindows();
