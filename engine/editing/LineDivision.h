#pragma once
// Split and Divide of one single-part line, by positions measured along it
// from its start. The source shape is only read; each piece and point is a
// new shape. Z and M at a cut are interpolated along the cut segment.
#include <span>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// The length of a single-part line (0 for anything else).
double SingleLineLength(const GeometryBuffer& line);

// Where Split cuts a line of the given length: value is a length, or with
// percentage a percentage of the length; fromEnd measures it from the end.
double SplitPosition(double lineLength, double value, bool percentage, bool fromEnd);

// The most parts Divide makes of a line: past it the work (and the
// features) would grow without bound for a tiny length.
constexpr double kMaxDivisionParts = 100000;

// How many parts of `pieceLength` a line of the given length gives, the
// remainder counted (0 when the piece is not above 0).
double DivisionPartCount(double lineLength, double pieceLength);

// Cut positions of Divide: into `parts` equal parts (parts >= 2), or into
// parts of `pieceLength` with the remainder last (10 by 3: 3, 6, 9). Empty
// when the values divide nothing (a piece not shorter than the line, or not
// above 0) or would give more than kMaxDivisionParts parts.
std::vector<double> DivisionByCount(double lineLength, int parts);
std::vector<double> DivisionByLength(double lineLength, double pieceLength);

// The line cut at the positions (ascending, strictly inside the line; others
// are ignored) into consecutive LineString shapes; a cut on a vertex ends one
// piece and starts the next there. False when line is not a single-part line.
bool CutLine(const GeometryBuffer& line, std::span<const double> positions, std::vector<GeometryBuffer>& pieces);

// The points Divide writes to a point layer: the line's first point, each
// cut point and its last point, as Point shapes with the line's Z and M.
bool DivisionPoints(const GeometryBuffer& line, std::span<const double> positions, std::vector<GeometryBuffer>& points);

}  // namespace kv::engine
