#pragma once
// The program's own sketch state: a sketch with its spatial reference, built
// point by point and part by part, and turned into a geometry. The map view
// keeps one for the feature being modified; commands use others to gather
// points into lines, polygons and multipoints.
#include <cstdint>
#include <vector>

#include "editing/CVovPolyPolygon.h"
#include "engine/geometry/ICoordinateTransformer.h"
#include "engine/geometry/IGeometry.h"

class CEditVertex {
public:
    // A point value that stands for "take the point's own Z".
    static constexpr double kValueFromZ = 2.2250738585072014e-308;

    CEditVertex();
    virtual ~CEditVertex();
    CEditVertex(const CEditVertex&) = delete;
    CEditVertex& operator=(const CEditVertex&) = delete;

    int SelectedVertex = -1;
    int SelectedPart = -1;
    kv::com::ComPtr<ISpatialReference> SpatialReference;
    kv::com::ComPtr<ICoordinateTransformer> PointTransformer;
    CVovPolyPolygon Sketch;
    int SketchActive = 0;
    int Modified = 0;
    int NewSketch = 0;
    int CurrentPart = 0;
    int NewPartPending = 0;
    // The editing commands' scratch sketch.
    CVovPolyPolygon ScratchSketch;
    std::vector<uint32_t> SelectedVertices;

    void Clear();
    // Loads a geometry (none empties); 1 when parts were read.
    int SetFeature(IGeometry* geometry);
    // An empty sketch of one empty part: the low byte of type is 1 point,
    // 2 line or 3 polygon; 256 asks for the multi kind.
    void StartSketch(int type, ISpatialReference* sr, bool hasValues, bool measured);
    // 1 when the point was added (value kValueFromZ: the point's Z).
    int AddPoint(IPoint* point, double value);
    // Starts a new part with the next point.
    void StartNewPart() { NewPartPending = 1; }
    int ClearPoints();
    int ChangeType(int type);
    // 1, 2, 3, 257 for a multipoint, 4 for a collection; 0 with no type.
    int GetSketchType() const;
    bool IsSketchComplete() const;
    double GetLastPartLength() const;
    // The sketch as a geometry when it changed since the last one built.
    kv::com::ComPtr<IGeometry> GetGeometry();
    // A geometry of the polygon in the sketch's spatial reference; its arcs
    // are turned into vertices first (and then dropped). None for an empty
    // polygon of no type.
    kv::com::ComPtr<IGeometry> ToGeometry(CVovPolyPolygon& polygon);
    // The point's x and y in the sketch's spatial reference.
    WKSPoint ProjectPoint(IPoint* point);
};
