#pragma once
// The map control: a widget that shows one map, drives the current tool, tracks
// rubber bands and fires its events to sinks synchronously.
#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

#include "engine/control/ICommands.h"
#include "engine/display/IDisplay.h"
#include "platform/com/Dispatch.h"

// Something the program draws over the map (an edit sketch, a flashed shape),
// in map units so that it follows pans and zooms. Drawn on every repaint,
// above the map picture.
struct MapOverlayItem {
    std::vector<WKSPoint> points;
    bool closed = false;               // a ring (filled when fillColor is set)
    bool markers = false;              // draws a square at each point instead of lines
    uint32_t color = 0x0000FF;         // COLORREF
    uint32_t fillColor = 0xFFFFFFFFu;  // COLORREF or none
    double width = 1;                  // pixels
};

enum TrackShape : int32_t {
    kTrackRectangle = 0,
    kTrackLine = 1,
    kTrackPolygon = 2,
    kTrackCircle = 3,
    kTrackPan = 4,
};

struct IMapCtrl : IUnknown {
    static constexpr IID iid = kv::com::guid("{D80FFF3B-AFDD-4679-9476-01A4BDFD65B9}");
    using Base = IUnknown;

    virtual QWidget* widget() = 0;
    // The map shown; it also answers ILayerGroup. Putting one draws it at its
    // full extent when the display has no extent yet.
    virtual kv::com::ComPtr<IMap> currentMap() = 0;
    virtual void setCurrentMap(IMap* map) = 0;
    // Answers IScreenDisplay.
    virtual kv::com::ComPtr<IScreenDisplay> display() = 0;
    virtual kv::com::ComPtr<ITool> currentTool() = 0;
    // False when the current tool refuses to be deactivated.
    virtual bool setCurrentTool(ITool* tool) = 0;
    // The tracker of the running drawing; cancel() on it stops the drawing.
    virtual kv::com::ComPtr<ICancelTracker> drawCancelTracker() = 0;

    // COLORREF of the background (0xFFFFFF).
    virtual uint32_t backColor() = 0;
    virtual void setBackColor(uint32_t colorref) = 0;
    virtual bool enabled() = 0;
    virtual void setEnabled(bool on) = 0;
    virtual std::string caption() = 0;
    virtual void setCaption(const std::string& text) = 0;
    virtual QCursor mouseIcon() = 0;
    virtual void setMouseIcon(const QCursor& cursor) = 0;
    // Antialiased drawing of the map (on by default); a change redraws.
    virtual bool antialiasing() = 0;
    virtual void setAntialiasing(bool on) = 0;

    // Navigation. Each change of the visible extent fires "extent changed"
    // and asks for a redraw.
    virtual WKSEnvelope extent() = 0;
    virtual void setExtent(const WKSEnvelope& extent) = 0;
    // The map's full extent (empty when the map has no layers).
    virtual WKSEnvelope fullExtent() = 0;
    virtual void zoomToFullExtent() = 0;
    // Scale denominator of the display.
    virtual double mapScale() = 0;
    virtual void setMapScale(double denominator) = 0;
    // Moves the view by map units / centres it at a map point.
    virtual void panBy(double dx, double dy) = 0;
    virtual void centreAt(double x, double y) = 0;
    // factor > 1 zooms in; the map point under the device point stays there.
    virtual void zoomAt(double factor, double deviceX, double deviceY) = 0;
    // Mouse wheel: each step zooms by the factor around the cursor (0 turns
    // wheel zoom off); reverse swaps the direction.
    virtual void setWheelZoom(double factor, bool reverse) = 0;

    // Redraw requests are coalesced and drawn in the background; a request
    // during a drawing stops it (without waiting for it) and starts again.
    // drawNow draws at once and returns when the drawing is done (tests,
    // printing of the screen). isDrawing: a background drawing runs.
    virtual void refresh() = 0;
    virtual void drawNow() = 0;
    virtual bool isDrawing() = 0;
    // The picture shown (ARGB32 premultiplied, the frame's size): the last
    // drawing, or the running one as far as it got; shares the control's back
    // buffer, so keeping it across a drawing costs that drawing a copy.
    virtual QImage picture() = 0;

    virtual void setOverlay(std::vector<MapOverlayItem> items) = 0;
    virtual void clearOverlay() = 0;

    // Tracks a shape with the built-in trackers (modal until done).
    virtual kv::com::ComPtr<IGeometry> trackShape(int32_t shape) = 0;
};

// Events of the map control. Mouse events: button mask, shift mask, device
// x, y, then map x, y. Keys: virtual-key code, shift mask.
struct _IMapCtrlEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{83B801F0-7569-4CDA-98BA-DA7B6CE5544E}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdMouseDown = 1;
inline constexpr DISPID kDispIdMouseUp = 2;
inline constexpr DISPID kDispIdMouseMove = 3;
inline constexpr DISPID kDispIdDblClick = 4;
inline constexpr DISPID kDispIdKeyDown = 5;
inline constexpr DISPID kDispIdKeyUp = 6;
inline constexpr DISPID kDispIdBeforeDraw = 7;
inline constexpr DISPID kDispIdDrawCancelled = 8;
inline constexpr DISPID kDispIdDrawFinished = 9;
inline constexpr DISPID kDispIdExtentUpdated = 10;
