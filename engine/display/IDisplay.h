#pragma once
// Displays: a device (a QPainter between startDrawing and finishDrawing), its
// transformation, background and label placer. The screen display keeps the
// last full drawing as a picture and redraws it only when marked dirty.
#include <cstdint>
#include <functional>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>

#include "engine/display/ICancelTracker.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/com/ComPtr.h"

class QWidget;
struct IDisplay;

// Phases of a map drawing; layers draw their part of each in turn.
enum DrawPhase : int32_t {
    kDrawPhaseGeography = 1,
    kDrawPhaseAnnotation = 2,
    kDrawPhaseSelection = 4,
    kDrawPhaseAll = 7,
};

// Places labels without overlaps on one display drawing.
struct ILabelPlacer : IUnknown {
    static constexpr IID iid = kv::com::guid("{354086C8-4DBF-4634-B290-61E58CB8F5D0}");
    using Base = IUnknown;

    // Starts a drawing on the display (forgets every placed label).
    virtual void bind(IDisplay* display) = 0;
    // Takes the device rectangle when it is free and returns true; else false.
    virtual bool tryPlace(const QRectF& deviceRect) = 0;
    // Marks a rectangle as taken whether or not it is free.
    virtual void occupy(const QRectF& deviceRect) = 0;
};

struct IDisplay : IUnknown {
    static constexpr IID iid = kv::com::guid("{41FEE522-3040-49E3-8BF7-DE58C9191E60}");
    using Base = IUnknown;

    // The painter of the drawing in progress; null outside start/finish.
    virtual QPainter* painter() = 0;
    virtual kv::com::ComPtr<IDisplayTransformation> transformation() = 0;
    virtual void setTransformation(IDisplayTransformation* t) = 0;
    // Begins drawing with the caller's painter; deviceRect becomes the frame
    // when it is not empty. The painter's state is restored at finish.
    virtual void startDrawing(QPainter* painter, const QRect& deviceRect) = 0;
    virtual void finishDrawing() = 0;
    // COLORREF (0x00BBGGRR).
    virtual uint32_t backgroundColor() = 0;
    virtual void setBackgroundColor(uint32_t colorref) = 0;
    // Raster operation of line drawing (13 = copy pen, 7 = xor).
    virtual int32_t rop2() = 0;
    virtual void setRop2(int32_t rop) = 0;
    virtual kv::com::ComPtr<ILabelPlacer> labelPlacer() = 0;
    virtual void setLabelPlacer(ILabelPlacer* placer) = 0;
    // Device pixels per typographic point at this resolution, times the
    // reference-scale factor (1 without a reference scale).
    virtual double pointsToPixels() = 0;
};

struct IScreenDisplay : IDisplay {
    static constexpr IID iid = kv::com::guid("{271EC38E-BFF6-44A5-87FD-ECE342CA3D23}");
    using Base = IDisplay;

    // What a full redraw draws (the map's layers, then its elements).
    using DrawHandler = std::function<void(IDisplay*, ICancelTracker*)>;

    virtual QWidget* window() = 0;
    // Binds the window the picture is shown in (may be none off screen).
    virtual void bindWindow(QWidget* window) = 0;
    virtual void setDrawHandler(DrawHandler handler) = 0;
    // Marks the picture dirty and asks the window to repaint.
    virtual void invalidate() = 0;
    virtual bool needsRedraw() = 0;
    // Redraws the picture when dirty (the tracker may stop it, leaving it dirty);
    // returns whether a drawing ran.
    virtual bool redraw(ICancelTracker* tracker) = 0;
    // Paints the picture onto the painter (a window's paint event).
    virtual void drawCache(QPainter* painter, const QPoint& at) = 0;
    // The picture of the last drawing (frame size, ARGB32 premultiplied).
    virtual const QImage& picture() = 0;
    // Repaints the window from the picture without redrawing.
    virtual void repaintWindow() = 0;
    // Lets the owner finish the picture of the last drawing in place (a clip
    // to a mask, say), between drawings; the window then repaints.
    virtual void editPicture(const std::function<void(QImage&)>& edit) = 0;
    // Whether drawings are antialiased (on by default).
    virtual bool antialiasing() = 0;
    virtual void setAntialiasing(bool on) = 0;
};
