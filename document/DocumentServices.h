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

struct IFeatureFilter;

namespace kv::storage {
class Archive;
}
class CKestrava3Doc;
class CKestrava3View;
class CGraphicTool;
class CZoomExtents;

struct DocumentServices {
    // Page layout.
    std::function<void(XmlNode, bool loading)> serializeLayout;
    std::function<void(IMap*)> addMapFrameElement;
    // Add to Layout of the attribute tables (the page layout provides it):
    // the source's records that the filter passes as a table on the page.
    std::function<bool(IUnknown* source, IFeatureFilter* filter, int32_t columns, const std::vector<int32_t>& widths)>
        addTableToLayout;
    std::function<void(IMap*)> removeMapFrameElement;
    std::function<void(IMap*)> setLayoutActiveMap;
    std::function<void()> resetLayout;
    // While the page layout is shown: after Pan To or Zoom To moved the map,
    // the map becomes the layout's focus map, its frame on the page takes the
    // new extent and the page redraws.
    std::function<void(IMap*)> updateLayoutMapFrame;
    // The device pixels of the page layout that a rectangle of the page
    // (page units) covers; empty without a page layout.
    std::function<QRectF(double minx, double miny, double maxx, double maxy)> pageToLayoutDevice;
    // The identify pane searches at a device rectangle of the view (a point
    // when it has one pixel). fromTool: a hidden pane keeps the request and
    // runs it once it is shown; otherwise the pane is shown first.
    std::function<void(CKestrava3View* view, int flags, const QRect& pixels, bool fromTool)> identifyInRect;
    // Shows the identify pane with one feature of a layer as its only result;
    // false when the layer has no such feature (or there is no pane).
    std::function<bool(IMapLayer* layer, int32_t id)> identifyFeature;
    // Editing: false when the user cancels.
    std::function<bool(bool askToSave)> stopEditing;
    // Editing: asks whether to save the pending edits of every map frame
    // before the document is replaced or closed; false when the user cancels.
    std::function<bool(bool allowCancel)> saveEditsPrompt;
    // Editing: asks whether to save the pending edits of one layer's data
    // before it leaves the map (the three flags of the view's prompt); false
    // when the user cancels.
    std::function<bool(IMap*, IMapLayer*, int, int, int)> saveLayerEditsPrompt;
    // The identify pane works on this map and display (a map viewer's while
    // it is in use, else the active frame's).
    std::function<void(IMap*, IDisplay*)> setIdentifyMapAndDisplay;
    // The view's Measure window (made on first use): shown, and given the
    // results of the line and area tools (segment, length or perimeter, area;
    // metres when the display has a coordinate system, else map units; while
    // drawn, then finished) and the shape of a measured feature.
    std::function<void(CKestrava3View*)> showMeasureWindow;
    std::function<void(CKestrava3View*, double segment, double total, double area, bool finished)> showMeasureResult;
    std::function<void(CKestrava3View*, IGeometry*)> showFeatureMeasure;
    // The map view's tools that the map windows build (Identify, Hyperlink,
    // Pixel Viewer), by command id: each view makes its tool once; a command
    // without a maker here stays disabled.
    std::map<int, std::function<kv::com::ComPtr<IUnknown>(CKestrava3View*)>> windowTools;
};

DocumentServices& documentServices();
