#pragma once
// Commands, tools, trackers and the objects they act on (command targets and
// track targets). The map control and the page layout are both command and
// track targets.
#include <cstdint>
#include <string>

#include <QCursor>
#include <QPainter>

#include "engine/carto/IMap.h"
#include "engine/display/ICancelTracker.h"
#include "engine/display/IDisplay.h"
#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

// Mouse buttons and shift keys as the events pass them.
enum MouseButtonMask : int32_t {
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 4,
};
enum ShiftMask : int32_t {
    kShiftKey = 1,
    kCtrlKey = 2,
    kAltKey = 4,
};

struct ICommandTarget : IUnknown {
    static constexpr IID iid = kv::com::guid("{5F2C8E31-7A4B-4D96-B0E2-9C1D3F6A8B47}");
    using Base = IUnknown;

    // The map shown (none when there is none).
    virtual kv::com::ComPtr<IMap> targetMap() = 0;
    virtual kv::com::ComPtr<IDisplayTransformation> displayTransformation() = 0;
    // Redraws the target.
    virtual void refresh() = 0;
};

// Rubber bands and drags: begun at a press, fed mouse events, then asked for
// the geometry they tracked (in map units).
struct IMouseHandler : IUnknown {
    static constexpr IID iid = kv::com::guid("{142B401F-450B-4026-B2FF-756294CD6621}");
    using Base = IUnknown;

    virtual void begin(IDisplay* display, int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual bool tracking() = 0;
    // None until the tracking ended with a result.
    virtual kv::com::ComPtr<IGeometry> result() = 0;
    virtual void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual void doubleClick() = 0;
    // Ends the tracking without a result.
    virtual void cancel() = 0;
    // Feedback over the map picture while tracking (device pixels).
    virtual void drawFeedback(QPainter* painter) = 0;
    // Where the map picture is shown while tracking (a pan drags it).
    virtual QPoint pictureOffset() = 0;
};

// The envelope tracker's own interface (the rubber rectangle).
struct IEnvelopeTracker : IMouseHandler {
    static constexpr IID iid = kv::com::guid("{8ABB83F9-916A-484B-838F-AC3AD449F98A}");
    using Base = IMouseHandler;
};

struct ITrackTarget : IUnknown {
    static constexpr IID iid = kv::com::guid("{6B3D9F42-8C5A-4E07-A1F3-0D2E4A7B9C58}");
    using Base = IUnknown;

    // Feeds the target's mouse events to the tracker until it stops; returns
    // its result (none when cancelled). One tracking at a time: a second
    // call while one runs raises E_UNEXPECTED.
    virtual kv::com::ComPtr<IGeometry> track(IMouseHandler* tracker) = 0;
    virtual kv::com::ComPtr<ICancelTracker> cancelTracker() = 0;
    virtual void setCancelTracker(ICancelTracker* tracker) = 0;
};

struct IKvCommand : IDispatch {
    static constexpr IID iid = kv::com::guid("{3E7A1C95-2B64-4F8D-9A0E-5C1B7D3F2E69}");
    using Base = IDispatch;

    virtual std::string caption() = 0;
    virtual std::string tooltip() = 0;
    virtual std::string message() = 0;
    virtual bool enabled() = 0;
    virtual bool checked() = 0;
    // A resource id or 0.
    virtual int32_t bitmap() = 0;
    virtual std::string name() = 0;
    virtual std::string category() = 0;
    virtual void click(IUnknown* target) = 0;
    // The command learns the object it works on (a command target).
    virtual void onCreate(IUnknown* hook) = 0;
};

struct ITool : IUnknown {
    static constexpr IID iid = kv::com::guid("{7C4E2A16-9D3B-4F58-B6E1-2A0F8C5D3E74}");
    using Base = IUnknown;

    virtual QCursor cursor() = 0;
    // False keeps the tool current.
    virtual bool deactivate() = 0;
    // The command or track target the tool works on (none: let go of it).
    virtual void setHook(IUnknown* hook) = 0;
    virtual void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) = 0;
    virtual void doubleClick() = 0;
    virtual void keyDown(int32_t keyCode, int32_t shift) = 0;
    virtual void keyUp(int32_t keyCode, int32_t shift) = 0;
    // True when the tool showed its own menu.
    virtual bool contextMenu(int32_t x, int32_t y) = 0;
};

struct IToolbarItem : IUnknown {
    static constexpr IID iid = kv::com::guid("{9A1F5D28-4E6C-4B73-8F0A-3D2C1B6E7A95}");
    using Base = IUnknown;

    // Attaches to the object the item works for (command target, application
    // object or control); detach lets go of it.
    virtual void attach(IUnknown* hook) = 0;
    virtual void detach() = 0;
};

// A bar or menu of commands; an item that is itself a collection is a sub-menu.
struct ICommandCollection : IUnknown {
    static constexpr IID iid = kv::com::guid("{FF5A8B99-E9E0-45B1-AD8E-A2483F2F1510}");
    using Base = IUnknown;

    virtual int32_t commandCount() = 0;
    virtual kv::com::ComPtr<IKvCommand> command(int32_t index) = 0;
};
using ICommandBar = ICommandCollection;

// A command that wants the map control itself.
struct IMapControlHook : IUnknown {
    static constexpr IID iid = kv::com::guid("{2D8B6E43-1F7A-4C95-A3E0-6B4D9C2F1A87}");
    using Base = IUnknown;

    virtual void setMapControl(IUnknown* control) = 0;
};
