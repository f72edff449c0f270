#pragma once
// The geometry of Copy Parallel Line: the selected lines joined end to end
// into one line, parallel copies of a line on either side (left first), and
// the copy of a joined line cut back into one piece per source line.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/WksTypes.h"

namespace kv::engine {

// Joins at least two single-part lines into one chain where their ends have
// exactly equal coordinates, in the direction of travel of the chain.
// points: every point once; junctions: for each joint, in chain order, the
// index in points of the joint. False (outputs empty) for fewer than two
// lines, a branch (three ends at one point), a closed loop or separate chains.
bool JoinLinesToChain(std::span<const GeometryBuffer> lines, std::vector<WKSPoint>& points,
                      std::vector<uint32_t>& junctions);

enum class ParallelCorner { Mitered = 0, Beveled = 1, Rounded = 2 };
enum class ParallelSide { Left = 1, Right = 2, Both = 3 };

// The line offset to one side at a distance above 0, running the same way as
// the line. False when there is no result.
bool OffsetLineToSide(const GeometryBuffer& line, double distance, bool left, ParallelCorner corner,
                      GeometryBuffer& out);

// The copies to write, left side first. A distance that is not above 0
// writes nothing.
void ParallelCopies(const GeometryBuffer& line, double distance, ParallelSide sides, ParallelCorner corner,
                    std::vector<GeometryBuffer>& out);

// A parallel copy of a joined line cut where the copy passes each junction
// of the joined line (at the copy's point nearest to the joint), one piece
// per source line. A copy of several paths is given back whole.
void CutCopyAtJunctions(const GeometryBuffer& copy, std::span<const WKSPoint> joined,
                        std::span<const uint32_t> junctions, std::vector<GeometryBuffer>& pieces);

// A line shape through the points (no Z or M).
GeometryBuffer LineThrough(std::span<const WKSPoint> points);

}  // namespace kv::engine
