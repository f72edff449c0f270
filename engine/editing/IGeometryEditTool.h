#pragma once
// The geometry editor: the edit sketch of a map view, its parts and their
// vertices, read and changed by the editing commands, the vertex pane and the
// edit session. Parts and vertices are addressed by 0-based indices; -1 means
// none (or, where said, the end). A bad index raises ComError (E_INVALIDARG).
#include <cstdint>

#include "engine/geometry/IGeometry.h"
#include "platform/com/Dispatch.h"

// One vertex of the sketch as the editor exchanges it.
struct SketchVertex {
    double x = 0;
    double y = 0;
    double z = 0;
    double m = 0;
};

struct IGeometryEditTool : IUnknown {
    static constexpr IID iid = kv::com::guid("{5E1C2B7A-0D4F-4A3E-9C61-7B2D8E4F1A90}");
    using Base = IUnknown;

    virtual int32_t partCount() = 0;
    virtual int32_t vertexCount(int32_t part) = 0;
    virtual SketchVertex vertex(int32_t part, int32_t index) = 0;
    // The geometry to edit, in its own spatial reference; none empties the
    // sketch. Its kind becomes the sketch's kind.
    virtual void setGeometry(IGeometry* geometry) = 0;
    // The sketch as a new geometry in the sketch's spatial reference; none
    // when the sketch holds no vertex.
    virtual kv::com::ComPtr<IGeometry> geometry() = 0;
    // Empties the sketch and makes it of a kind: 1 point, 2 line, 3 polygon,
    // plus 256 for multipoints; with or without Z and M.
    virtual void startSketch(int32_t kind, bool hasZ, bool hasM, ISpatialReference* sr) = 0;
    // The sketch's kind code as above (0 while it has none).
    virtual int32_t geometryKind() = 0;
    // Ends the current part: the next vertex added to part -1 starts a new one.
    virtual void finishPart() = 0;
    // Inserts v before index (-1: after the last vertex) of a part; part -1
    // is the current part (a new one after finishPart or in an empty sketch).
    virtual void insertVertex(int32_t part, int32_t index, const SketchVertex& v) = 0;
    virtual void moveVertex(int32_t part, int32_t index, const SketchVertex& v) = 0;
    virtual void removeVertex(int32_t part, int32_t index) = 0;
    // Several vertices of one part at once (any order, repeats ignored).
    virtual void removeVertices(int32_t part, const int32_t* indices, int32_t count) = 0;
    virtual void removePart(int32_t part) = 0;
    // Replaces the part's vertices from index 0 with count records; the part
    // keeps any vertices beyond them.
    virtual void replaceVertices(int32_t part, const SketchVertex* vertices, int32_t count) = 0;
    // The vertex nearest (x, y) within tolerance (map units; below 0: at any
    // distance): its part and index, both -1 when none.
    virtual void hitTestVertex(double x, double y, double tolerance, int32_t& part, int32_t& vertex) = 0;
    // The segment nearest (x, y), as its part and the index of its first
    // vertex (a ring's closing segment starts at its last vertex).
    virtual void hitTestSegment(double x, double y, double tolerance, int32_t& part, int32_t& vertex) = 0;
    virtual bool hasZ() = 0;
    virtual bool hasM() = 0;
    // Set while the editor holds a sketch under construction or a geometry
    // being modified; cleared when the sketch is emptied.
    virtual bool sketchState() = 0;
    // The sketch's own snapping while it is drawn: bit 4 to its edges, bit 2
    // to its vertices.
    virtual int32_t sketchSnapMask() = 0;
    virtual void setSketchSnapMask(int32_t mask) = 0;
    // Whether the tools show what a point snapped to in the status bar.
    virtual bool snapTips() = 0;
    virtual void setSnapTips(bool on) = 0;
};

// The sketch's own steps, so that the user can take back a change of the
// sketch without touching what is stored: every change since the sketch was
// last given a geometry or started anew is a step that can be undone and
// redone. Changes made between openStep and closeStep (a drag, a command
// that changes several parts) are one step. Each undo or redo raises the
// modified event.
struct ISketchSteps : IUnknown {
    static constexpr IID iid = kv::com::guid("{3B0E6D2F-8A41-4C57-9E1A-6F2C4D8B7E35}");
    using Base = IUnknown;

    virtual int32_t undoCount() = 0;
    virtual int32_t redoCount() = 0;
    // False when there was no step to take.
    virtual bool undoStep() = 0;
    virtual bool redoStep() = 0;
    // Steps may nest; only the outermost close ends the step.
    virtual void openStep() = 0;
    virtual void closeStep() = 0;
};

// Raised on the sinks after every change of the sketch.
struct _IGeometryModifiedEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{A953AE17-D788-4186-8261-8B41258EEF49}");
    using Base = IDispatch;
};
inline constexpr DISPID kDispIdSketchModified = 1;

namespace kv::engine::clsid {
inline constexpr CLSID GeometryEditTool = kv::com::guid("{BAE8376A-92B9-4EB9-B507-A0531E5AB029}");
}  // namespace kv::engine::clsid
