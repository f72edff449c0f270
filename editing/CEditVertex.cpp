#include "editing/CEditVertex.h"

#include <cmath>

#include "common/values/Angles.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/SpatialReferences.h"

using kv::com::ComPtr;

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The angle of (x, y) seen from the centre, counter-clockwise from east, in
// whole degrees rounded up.
double arcAngle(double x, double y, double cx, double cy)
{
    const double azimuth = AzimuthDegrees(x, y, cx, cy);
    return std::ceil(azimuth == 0.0 ? 90.0 : MathAngleToAzimuth(azimuth));
}

// Inserts the vertices of the part's arcs, one per degree; returns nothing
// and leaves the part without arc records, so that it is not densified twice.
void densifyArcs(CVovPolyline& part)
{
    if (part.Arcs.empty()) return;
    part.AlignValues();
    int inserted = 0;
    for (size_t k = 0; k < part.Arcs.size() && k < part.ArcCircles.size(); ++k) {
        const int h = part.Arcs[k].VertexIndex + inserted;
        if (h < 0 || static_cast<size_t>(h) + 1 >= part.Vertices.size()) continue;
        const auto& c = part.ArcCircles[k];
        const WKSPoint from = part.Vertices[h], to = part.Vertices[h + 1];
        double a = arcAngle(from.x, from.y, c.CenterX, c.CenterY);
        const double b = arcAngle(to.x, to.y, c.CenterX, c.CenterY);
        const bool decreasing = part.Arcs[k].Direction == 0;
        if (decreasing && a < b) a += 359;
        if (!decreasing && a > b) a -= 359;
        std::vector<double> angles;
        do {
            angles.push_back(a);
            a += decreasing ? -1 : 1;
        } while (decreasing ? a > b : a < b);
        // Values along the arc go evenly from the start value to the end value.
        const double v0 = part.HasValues ? part.Values[h] : 0.0, v1 = part.HasValues ? part.Values[h + 1] : 0.0;
        const double f0 = part.HasFourth ? part.Fourth[h] : 0.0, f1 = part.HasFourth ? part.Fourth[h + 1] : 0.0;
        const double steps = static_cast<double>(angles.size() + 1);
        for (size_t i = 0; i < angles.size(); ++i) {
            double angle = angles[i];
            if (decreasing && angle > 360) angle -= 360;
            if (!decreasing && angle < 0) angle += 360;
            const double t = static_cast<double>(i + 1) / steps;
            part.InsertVertex(static_cast<size_t>(h) + 1 + i,
                              {c.CenterX + c.Radius * std::cos(angle * kRadiansPerDegree),
                               c.CenterY + c.Radius * std::sin(angle * kRadiansPerDegree)},
                              v0 + (v1 - v0) * t, f0 + (f1 - f0) * t);
        }
        inserted += static_cast<int>(angles.size());
    }
    part.Arcs.clear();
    part.ArcCircles.clear();
}

}  // namespace

CEditVertex::CEditVertex() : PointTransformer(kv::engine::makeCoordinateTransformer()) {}

CEditVertex::~CEditVertex() { Clear(); }

void CEditVertex::Clear()
{
    NewSketch = SketchActive = Modified = 0;
    CurrentPart = 0;
    NewPartPending = 0;
    SelectedPart = SelectedVertex = -1;
    Sketch.ClearParts();
    SpatialReference = nullptr;
    if (PointTransformer) PointTransformer->setTarget(nullptr);
    ScratchSketch.ClearParts();
    SelectedVertices.clear();
}

int CEditVertex::SetFeature(IGeometry* geometry)
{
    Clear();
    if (geometry) {
        SpatialReference = geometry->spatialReference();
        PointTransformer->setTarget(SpatialReference.get());
        SketchActive = Sketch.ReadGeometry(geometry) ? 1 : 0;
        if (SketchActive) CurrentPart = static_cast<int>(Sketch.Parts.size()) - 1;
    }
    return SketchActive;
}

void CEditVertex::StartSketch(int type, ISpatialReference* sr, bool hasValues, bool measured)
{
    Clear();
    SpatialReference = sr;
    PointTransformer->setTarget(sr);
    const int base = type & 0xFF;
    Sketch.Type = (type & 0x100) ? base + 3 : base;
    Sketch.AddPart(base, hasValues, measured);
    Sketch.HasValues = hasValues;
    Sketch.Measured = measured;
    Sketch.HasFourth = false;
    SketchActive = 1;
    NewSketch = 1;
}

int CEditVertex::AddPoint(IPoint* point, double value)
{
    if (!SketchActive || CurrentPart < 0 || static_cast<size_t>(CurrentPart) >= Sketch.Parts.size()) return 0;
    CVovPolyline* part = nullptr;
    if (NewPartPending) {
        const CVovPolyline* first = Sketch.Parts.empty() ? nullptr : Sketch.Parts[0].get();
        part = Sketch.AddPart(Sketch.Type < 4 ? Sketch.Type : Sketch.Type - 3, first && first->HasValues,
                              first && first->Measured, first && first->HasFourth);
        CurrentPart = static_cast<int>(Sketch.Parts.size()) - 1;
        NewPartPending = 0;
    } else {
        part = Sketch.Parts[static_cast<size_t>(CurrentPart)].get();
    }
    const WKSPoint p = ProjectPoint(point);
    auto withZ = kv::com::query<IPointZ>(point);
    if (value == kValueFromZ) value = withZ && withZ->hasZ() ? withZ->z() : 0.0;
    // A part that keeps Z and M beside each other takes the point's own M.
    part->AddVertex(p, value, withZ && withZ->hasM() ? withZ->m() : 0.0);
    Modified = 1;
    return 1;
}

WKSPoint CEditVertex::ProjectPoint(IPoint* point)
{
    if (!point) return {0, 0};
    WKSPoint p{point->x(), point->y()};
    if (!SpatialReference) return p;
    ComPtr<ISpatialReference> own = point->spatialReference();
    if (kv::com::sameObject(own.get(), SpatialReference.get())) return p;
    PointTransformer->setSource(own.get());
    double xy[2] = {p.x, p.y};
    // A point that cannot be carried over keeps its coordinates.
    if (PointTransformer->transform(1, xy) == 0) p = {xy[0], xy[1]};
    return p;
}

int CEditVertex::ClearPoints()
{
    if (Sketch.Parts.size() > 1) Sketch.Parts.resize(1);
    if (!Sketch.Parts.empty()) {
        CVovPolyline& first = *Sketch.Parts[0];
        first.Vertices.clear();
        first.Values.clear();
        first.Fourth.clear();
        first.Arcs.clear();
        first.ArcCircles.clear();
    }
    Modified = 0;
    CurrentPart = 0;
    NewPartPending = 0;
    SelectedPart = SelectedVertex = -1;
    return 1;
}

int CEditVertex::ChangeType(int type)
{
    const int t = type & 0xFF;
    if (Sketch.Type == t || Sketch.Type == t + 3) return 1;
    for (auto& part : Sketch.Parts) {
        if (t == 2 && part->Type == 3 && part->Vertices.size() > 2) {
            // The ring becomes a closed line: its first vertex again at the end.
            part->AddVertexOf(*part, 0);
        } else if (t == 3 && part->Type == 2) {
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

bool CEditVertex::IsSketchComplete() const
{
    const auto& parts = Sketch.Parts;
    if (parts.empty()) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const CVovPolyline& p = *parts[i];
        if (p.Vertices.empty() && i > 0 && i + 1 == parts.size()) continue;  // a part just started
        if (p.Type == 2 && p.Vertices.size() < 2) return false;
        if (p.Type == 3 && p.Vertices.size() < 3) return false;
    }
    return true;
}

double CEditVertex::GetLastPartLength() const
{
    if (NewPartPending || Sketch.Parts.empty()) return 0.0;
    const auto& v = Sketch.Parts.back()->Vertices;
    double length = 0;
    for (size_t i = 1; i < v.size(); ++i) length += std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
    return length;
}

ComPtr<IGeometry> CEditVertex::GetGeometry()
{
    if (!SketchActive || !Modified) return nullptr;
    ComPtr<IGeometry> g = ToGeometry(Sketch);
    if (g) Modified = 0;
    return g;
}

ComPtr<IGeometry> CEditVertex::ToGeometry(CVovPolyPolygon& polygon)
{
    for (auto& part : polygon.Parts) densifyArcs(*part);
    if (polygon.Type < 1 || polygon.Type > 7) return nullptr;
    std::vector<uint8_t> wkb;
    polygon.WriteWkb(wkb);
    return kv::engine::makeGeometryFactory()->createFromWkb(wkb.data(), wkb.size(), SpatialReference.get());
}
