/*
 * Loads a geometry into an editable set of parts, changes the parts between line and polygon, and
 * builds a geometry from them through well-known binary. SetFeature comes first, as it fills the
 * sketch and the spatial reference that ToGeometry passes on.
 */
#include "editing/CEditVertex.h"

#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"

using kv::com::ComPtr;

CEditVertex::~CEditVertex() { Clear(); }

void CEditVertex::Clear()
{
    SketchActive = Modified = 0;
    Sketch.ClearParts();
    SpatialReference = nullptr;
}

int CEditVertex::SetFeature(IGeometry* geometry)
{
    // Clearing first means that no geometry, or one that cannot be read, leaves SketchActive at 0.
    Clear();
    if (geometry) {
        SpatialReference = geometry->spatialReference();
        SketchActive = Sketch.ReadGeometry(geometry) ? 1 : 0;
    }
    return SketchActive;
}

int CEditVertex::ChangeType(int type)
{
    const int t = type & 0xFF;
    // Types 5 and 6 count as 2 and 3 here, as they do in GetSketchType, so they need no change.
    if (Sketch.Type == t || Sketch.Type == t + 3) return 1;
    for (auto& part : Sketch.Parts) {
        if (t == 2 && part->Type == 3 && part->Vertices.size() > 2) {
            // The ring becomes a closed line: its first vertex again at the end.
            part->AddVertexOf(*part, 0);
        } else if (t == 3 && part->Type == 2) {
            // A closed line A, B, C, A has four vertices and becomes the ring A, B, C.
            if (part->Vertices.size() < 4) return 0;
            // A closed line drops the vertex that repeats its first; an open
            // line keeps every vertex and closes implicitly.
            const WKSPoint& first = part->Vertices.front();
            const WKSPoint& last = part->Vertices.back();
            if (first.x == last.x && first.y == last.y) part->RemoveLastVertex();
        }
        part->Type = t;
        Sketch.GetGeometryType();
    }
    return 1;
}

int CEditVertex::GetSketchType() const
{
    switch (Sketch.Type) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 257;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return 0;
    }
}

ComPtr<IGeometry> CEditVertex::GetGeometry()
{
    if (!SketchActive || !Modified) return nullptr;
    ComPtr<IGeometry> g = ToGeometry(Sketch);
    // The flag stays set when building fails, so a later call tries again.
    if (g) Modified = 0;
    return g;
}

ComPtr<IGeometry> CEditVertex::ToGeometry(const CVovPolyPolygon& polygon) const
{
    if (polygon.Type < 1 || polygon.Type > 7) return nullptr;
    std::vector<uint8_t> wkb;
    polygon.WriteWkb(wkb);
    return kv::engine::makeGeometryFactory()->createFromWkb(wkb.data(), wkb.size(), SpatialReference.get());
}
