#pragma once
// The program's own form of a geometry's parts as the editing commands
// change them: parts (points, lines, polygon rings without their closing
// vertex), each vertex with an optional value; converted to and from
// well-known binary.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/IGeometry.h"

// One part of a sketch.
class CVovPolyline {
public:
    virtual ~CVovPolyline() = default;

    int Type = 1;  // 1 point(s), 2 line, 3 polygon ring
    // One value per vertex: Z, or M when Measured is set alone.
    bool HasValues = false;
    bool Measured = false;
    // Vertices that carry both Z and M: Values hold Z, Fourth holds M.
    bool HasFourth = false;
    std::vector<WKSPoint> Vertices;
    std::vector<double> Values;
    std::vector<double> Fourth;

    // Appends a vertex with its value and fourth ordinate where the part keeps them.
    void AddVertex(const WKSPoint& p, double value = 0.0, double fourth = 0.0);
    void InsertVertex(size_t at, const WKSPoint& p, double value = 0.0, double fourth = 0.0);
    void RemoveLastVertex();
    // Appends vertex i of another part (with what it keeps).
    void AddVertexOf(const CVovPolyline& other, size_t i);
    // Values and fourth ordinates one per vertex again after the vertices
    // were changed directly (missing ones read 0).
    void AlignValues();
};

class CVovPolyPolygon {
public:
    CVovPolyPolygon() = default;
    CVovPolyPolygon(const CVovPolyPolygon& other);
    CVovPolyPolygon& operator=(const CVovPolyPolygon& other);
    virtual ~CVovPolyPolygon();

    std::vector<std::unique_ptr<CVovPolyline>> Parts;
    int Type = 0;  // OGC code: 1 Point ... 7 GeometryCollection
    bool HasValues = false;
    bool Measured = false;
    bool HasFourth = false;

    // A new empty part with the given type and flags, appended.
    CVovPolyline* AddPart(int type, bool hasValues, bool measured, bool hasFourth = false);
    void ClearParts();
    int GetGeometryType();
    bool MergePointParts();
    bool SplitPointParts();
    // Appends the parts of a geometry read through its well-known binary;
    // false when it offers none or holds no part.
    bool ReadGeometry(IGeometry* geometry);
    // Appends the parts of one geometry. Malformed input appends nothing and
    // returns false with the reason in *error.
    bool ParseWkb(const uint8_t* data, size_t size, std::string* error = nullptr);
    int GetWkbSize() const;
    // Appends the sketch's well-known binary (ISO codes, little-endian).
    void WriteWkb(std::vector<uint8_t>& buffer) const;
};
