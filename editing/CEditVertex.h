#pragma once
// A geometry loaded into the program's own sketch form so that the editing
// commands can turn lines into polygons and back (ConvertGeometryType): the
// parts of a geometry with its spatial reference, changed in kind and built
// into a geometry again.
//
// The edit sketch that the user draws and reshapes on the map is not kept
// here: it lives in the view's geometry editor (IGeometryEditTool), which
// starts it, adds, moves and removes its vertices and parts, tells whether
// it is complete and builds its geometry; the tools, the tasks, the vertex
// pane and the sketch commands all work on that one sketch.
#include "editing/CVovPolyPolygon.h"
#include "engine/geometry/IGeometry.h"

class CEditVertex {
public:
    CEditVertex() = default;
    virtual ~CEditVertex();
    CEditVertex(const CEditVertex&) = delete;
    CEditVertex& operator=(const CEditVertex&) = delete;

    kv::com::ComPtr<ISpatialReference> SpatialReference;
    CVovPolyPolygon Sketch;
    // Set while a geometry is loaded.
    int SketchActive = 0;
    // Set when the loaded parts changed since the last geometry was built.
    int Modified = 0;

    void Clear();
    // Loads a geometry (none empties); 1 when parts were read.
    int SetFeature(IGeometry* geometry);
    // 1 when the sketch is (now) of the kind of the low byte of type (2 line,
    // 3 polygon); 0 when a line of fewer than four vertices cannot close.
    int ChangeType(int type);
    // 1, 2, 3, 257 for a multipoint, 4 for a collection; 0 with no type.
    int GetSketchType() const;
    // The sketch as a geometry when it changed since the last one built.
    kv::com::ComPtr<IGeometry> GetGeometry();
    // A geometry of the polygon in the sketch's spatial reference; none for
    // an empty polygon of no type.
    kv::com::ComPtr<IGeometry> ToGeometry(const CVovPolyPolygon& polygon) const;
};
