#pragma once
// The sketch and construction tools of a map view and the edit environment
// whose current task turns a finished sketch into edits. The view makes one
// object of each tool class when it is set up and keeps it for its lifetime;
// only the current tool receives the map control's mouse and key events
// (ITool, in device pixels of the map window).
#include <cstdint>
#include <string>

#include <QPainter>

#include "engine/control/ICommands.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/editing/IGeometryEditTool.h"
#include "engine/editing/ISnapEnvironment.h"
#include "platform/com/ComPtr.h"

struct IEditEnvironment;

// Draws a sketch (the geometry editor's, or a tool's construction lines)
// onto the map window's picture; the view calls it after every repaint of
// the map and whenever the sketch changed, so drawing is never XOR-erased.
struct ISketchDraw : IUnknown {
    static constexpr IID iid = kv::com::guid("{4057EA60-F187-4F9E-87B4-3FBF68655F4A}");
    using Base = IUnknown;

    virtual void drawSketch(QPainter& painter, IDisplayTransformation* transformation) = 0;
    // One part highlighted (the vertex pane's current part).
    virtual void drawPart(QPainter& painter, IDisplayTransformation* transformation, int32_t part) = 0;
    // Some vertices of a part highlighted (the vertex pane's selected rows,
    // ascending).
    virtual void drawVertices(QPainter& painter, IDisplayTransformation* transformation, int32_t part,
                              const int32_t* indices, int32_t count) = 0;
    // The snap tip of the pointer's last position: which place of which
    // layer it snapped to ("Vertex: roads"); empty when it snapped to nothing.
    // The view shows it on the status bar while the editor's tips are on.
    virtual std::string snapTip() = 0;
};

// Constraints on the next vertex and stream digitising. Codes: 0 length,
// 1 direction, 2 deflection, 3 length and direction, 4 segment deflection,
// 5 perpendicular, 6 parallel. What each asks of the user (a dialog, a
// rubber band) belongs to the tool.
struct ISketchConstraint : IUnknown {
    static constexpr IID iid = kv::com::guid("{B3E1A6C2-5D47-4F19-8A2E-6C0D9F3B7E51}");
    using Base = IUnknown;

    virtual void constrain(int32_t code) = 0;
    virtual bool streamMode() = 0;
    virtual void setStreamMode(bool on) = 0;
};

// The Arc tool's own state: reset when the edit session stops, leave when
// another tool becomes current.
struct IArcTool : IUnknown {
    static constexpr IID iid = kv::com::guid("{E7C2D914-3A6B-4E85-B1F0-2D9A5C8E6B13}");
    using Base = IUnknown;

    virtual void reset() = 0;
    virtual void leave() = 0;
};

// A sketch or construction tool. ITool carries the mouse and key events and
// the tool-change notice; setHook (ITool) or onCreate (IKvCommand, where the
// tool answers it) hands it the map's command target (map, display
// transformation, refresh).
struct IEditTool : ITool {
    static constexpr IID iid = kv::com::guid("{2F8D4B61-C935-4A7E-9D02-7E1B3A5C9F84}");
    using Base = ITool;

    // What the tool works on: the view's geometry editor (the sketch) and
    // edit environment. Bound once when the view is set up.
    virtual void bind(IGeometryEditTool* editor, IEditEnvironment* environment) = 0;
    // The active frame's snapping (none: no snapping); handed over whenever
    // a frame starts editing or becomes active.
    virtual void setSnapEnvironment(ISnapEnvironment* snapping) = 0;
};

// A click at a map point given exactly (typed coordinates): the tool takes
// it as a left-button press there, at that very point, without snapping.
struct IMapPointClick : IUnknown {
    static constexpr IID iid = kv::com::guid("{7C31E0A4-5B9D-4F62-8E17-A2D4C6F90B35}");
    using Base = IUnknown;
    virtual void clickAtMapPoint(double x, double y) = 0;
};

// Answered by a tool that drags vertices of the sketch being modified (the
// Select Features tool): after a press, whether it holds a vertex (then the
// moves and the release are the drag's, not a selection box's), and whether
// the held vertex has been dragged.
struct ISketchVertexDrag : IUnknown {
    static constexpr IID iid = kv::com::guid("{1D6F3A85-92C4-4B7E-A0D3-58E2C71F9B46}");
    using Base = IUnknown;

    virtual bool holdsSketchVertex() = 0;
    virtual bool sketchVertexDragged() = 0;
};

// An edit task: what a finished sketch means (a new feature of the target
// layer, a new shape of the modified feature, a cut of the selected
// features, ...). A task writes each layer's changes inside that layer's
// edit operation (IEditOperation); the map frame records every edited layer
// in its undo step through the layer's _IFeatureEditTaskEvents.
struct IEditTask : IUnknown {
    static constexpr IID iid = kv::com::guid("{6A0C9E27-1B54-4D38-8F6A-3E2D7B9C1F05}");
    using Base = IUnknown;

    // The layer new features go into (the frame's edit target; none allowed).
    virtual void setTargetLayer(IFeatureLayer* layer) = 0;
    // The geometry editor and the map's command target; raises ComError when
    // the task cannot work with them.
    virtual void bind(IGeometryEditTool* editor, IUnknown* commandTarget) = 0;
    // The sketch is finished: turn it into edits. Returns true when data
    // changed; false (nothing written, no operation left open) otherwise.
    virtual bool finishSketch(IGeometry* sketch) = 0;
};

// Answered by tasks that take a sketch drawn by the user (Finish Square
// Sketch asks only whether the current task answers it).
struct ISketchTask : IUnknown {
    static constexpr IID iid = kv::com::guid("{337B6CC3-2532-449F-911F-5BFED3DF66B6}");
    using Base = IUnknown;
};

// One per map view, made with the geometry editor.
struct IEditEnvironment : IUnknown {
    static constexpr IID iid = kv::com::guid("{C9A41E37-6D2B-4F80-A5C3-8E17B2D4F692}");
    using Base = IUnknown;

    virtual void setGeometryEditor(IGeometryEditTool* editor) = 0;
    virtual kv::com::ComPtr<IEditTask> currentTask() = 0;
    // None allowed.
    virtual void setCurrentTask(IEditTask* task) = 0;
    // Hands the geometry editor's sketch to the current task and empties the
    // sketch when the task took it; false without a task, with an empty
    // sketch, or when the task wrote nothing.
    virtual bool finishSketch() = 0;
};

namespace kv::engine::clsid {
inline constexpr CLSID EditEnvironment = kv::com::guid("{C261ECD6-F7C4-4DB0-94D4-DBBB5A54D3E7}");
}  // namespace kv::engine::clsid
