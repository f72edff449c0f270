/*
 * Turns split and divide requests into distances along a line, then cuts the line or places points
 * at those distances. SplitPosition and the DivisionBy functions only do arithmetic on a length,
 * which SingleLineLength supplies. CutLine and DivisionPoints take the resulting distances and
 * both run walkCuts, a single forward pass over the segments, differing only in what they do at a
 * cut and at an ordinary vertex. No state is kept between calls.
 */
#include "engine/editing/LineDivision.h"

#include <cmath>

namespace kv::engine {

namespace {

// The minimum of two vertices guarantees walkCuts at least one segment, so its callers test this
// first.
bool isSingleLine(const GeometryBuffer& g)
{
    return g.partCount() == 1 && g.pathCount() == 1 && g.partType[0] == GeometryType::LineString &&
           g.pathEnd(0) - g.pathBegin(0) >= 2;
}

struct DivisionVertex {
    double x = 0, y = 0, z = 0, m = 0;
};

DivisionVertex divisionVertexAt(const GeometryBuffer& g, uint32_t i)
{
    return {g.xy[2 * i], g.xy[2 * i + 1], g.hasZ ? g.z[i] : 0.0, g.hasM ? g.m[i] : 0.0};
}

DivisionVertex divisionLerp(const DivisionVertex& a, const DivisionVertex& b, double f)
{
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z), a.m + f * (b.m - a.m)};
}

// Leaves the part open for vertices; closeShape must follow before the shape is handed out.
GeometryBuffer startShape(const GeometryBuffer& like, GeometryType type)
{
    GeometryBuffer g;
    g.type = type;
    g.hasZ = like.hasZ;
    g.hasM = like.hasM;
    g.startPart(type);
    return g;
}

void closeShape(GeometryBuffer& g)
{
    g.endPath();
    g.finish();
}

// Walks the line and calls onCut(vertex) at each cut and onVertex(vertex) at
// each vertex that is not a cut; a cut that falls on a vertex stands for it.
template <typename Cut, typename Vertex>
void walkCuts(const GeometryBuffer& line, std::span<const double> positions, Cut onCut, Vertex onVertex)
{
    const uint32_t b = line.pathBegin(0), e = line.pathEnd(0);
    size_t next = 0;
    double last = 0;  // positions must rise and lie inside the line
    double start = 0;
    onVertex(divisionVertexAt(line, b));
    for (uint32_t i = b; i + 1 < e; ++i) {
        const DivisionVertex p = divisionVertexAt(line, i), q = divisionVertexAt(line, i + 1);
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        const double end = start + len;
        bool endCut = false;
        while (next < positions.size()) {
            const double c = positions[next];
            if (!(c > last) || !(c > 0)) {  // out of order, at the start or NaN
                ++next;
                continue;
            }
            // A cut beyond this segment stays pending for the next one. The zero length test also
            // keeps the division below from dividing by 0.
            if (c > end || len == 0) break;
            if (i + 2 == e && c >= end) break;  // a cut at the very end cuts nothing
            const double f = (c - start) / len;
            // With vertices at x = 0, 4 and 10 and cuts 4 and 7, the first cut equals the
            // segment's end, so the vertex itself is passed on, free of rounding, and not reported
            // again by onVertex. The second gives f = (7 - 4) / 6 = 0.5, so x = 7.
            endCut = c == end;
            onCut(endCut ? q : divisionLerp(p, q, f));
            last = c;
            ++next;
        }
        if (!endCut) onVertex(q);
        start = end;
    }
}

}  // namespace

double SingleLineLength(const GeometryBuffer& line)
{
    if (!isSingleLine(line)) return 0;
    double total = 0;
    for (uint32_t i = line.pathBegin(0); i + 1 < line.pathEnd(0); ++i)
        total += std::hypot(line.xy[2 * i + 2] - line.xy[2 * i], line.xy[2 * i + 3] - line.xy[2 * i + 1]);
    return total;
}

double SplitPosition(double lineLength, double value, bool percentage, bool fromEnd)
{
    const double d = percentage ? lineLength * value / 100 : value;
    return fromEnd ? lineLength - d : d;
}

std::vector<double> DivisionByCount(double lineLength, int parts)
{
    std::vector<double> cuts;
    if (parts < 2 || parts > kMaxDivisionParts || !(lineLength > 0)) return cuts;
    // Each cut is computed from k, not added to the previous one, so rounding does not build up.
    // Length 10 in 4 parts gives 2.5, 5 and 7.5.
    for (int k = 1; k < parts; ++k) cuts.push_back(lineLength * k / parts);
    return cuts;
}

double DivisionPartCount(double lineLength, double pieceLength)
{
    if (!(pieceLength > 0) || !(lineLength > 0)) return 0;
    // Stays a double because a tiny piece length can give a quotient too large for an integer.
    return std::ceil(lineLength / pieceLength);
}

std::vector<double> DivisionByLength(double lineLength, double pieceLength)
{
    std::vector<double> cuts;
    if (!(pieceLength > 0) || !(pieceLength < lineLength)) return cuts;
    if (!(DivisionPartCount(lineLength, pieceLength) <= kMaxDivisionParts)) return cuts;
    // The strict comparison leaves out a cut at the line's end: 9 by 3 gives 3 and 6.
    for (double k = 1; pieceLength * k < lineLength; ++k) cuts.push_back(pieceLength * k);
    return cuts;
}

bool CutLine(const GeometryBuffer& line, std::span<const double> positions, std::vector<GeometryBuffer>& pieces)
{
    pieces.clear();
    if (!isSingleLine(line)) return false;
    GeometryBuffer current = startShape(line, GeometryType::LineString);
    walkCuts(
        line, positions,
        [&](const DivisionVertex& v) {
            current.addVertex(v.x, v.y, v.z, v.m);
            closeShape(current);
            pieces.push_back(std::move(current));
            // The moved-from shape is replaced before its next use, and the cut vertex opens the
            // new piece so that neighbours share it. Without a usable cut, the whole line comes
            // out as one piece.
            current = startShape(line, GeometryType::LineString);
            current.addVertex(v.x, v.y, v.z, v.m);
        },
        [&](const DivisionVertex& v) { current.addVertex(v.x, v.y, v.z, v.m); });
    closeShape(current);
    pieces.push_back(std::move(current));
    return true;
}

bool DivisionPoints(const GeometryBuffer& line, std::span<const double> positions, std::vector<GeometryBuffer>& points)
{
    points.clear();
    if (!isSingleLine(line)) return false;
    const auto addPoint = [&](const DivisionVertex& v) {
        GeometryBuffer p = startShape(line, GeometryType::Point);
        p.addVertex(v.x, v.y, v.z, v.m);
        closeShape(p);
        points.push_back(std::move(p));
    };
    addPoint(divisionVertexAt(line, line.pathBegin(0)));
    // Ordinary vertices are ignored here, so both line ends are added outside the walk. Length 10
    // cut at 3, 6 and 9 gives five points.
    walkCuts(line, positions, addPoint, [](const DivisionVertex&) {});
    addPoint(divisionVertexAt(line, line.pathEnd(0) - 1));
    return true;
}

}  // namespace kv::engine
