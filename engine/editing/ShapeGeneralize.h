#pragma once
// Generalize and Smooth of line and polygon shapes, in the shape's own
// coordinates. Generalize keeps a subset of the vertices (their Z and M stay
// theirs); Smooth replaces each corner of the generalized path by a quadratic
// curve sampled about `step` apart, with Z and M carried along the curve.
// A path that the operation cannot shorten (or would collapse) is kept as it
// was, so no part or ring of a feature is ever lost.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// Douglas-Peucker simplification with a radial pre-pass over n points given
// as x0, y0, x1, y1, ... . kept receives the indices of the kept points in
// order (always the first and the last); squared distances only. A point at
// exactly the tolerance from the last kept one survives the radial pass, and
// a section whose farthest point lies exactly at the tolerance is not split;
// of equally far points the first is kept.
void GeneralizePath(std::span<const double> xy, double tolerance, std::vector<uint32_t>& kept);

// Result of generalizing or smoothing a whole shape: out holds every part and
// ring of the source, rewritten where the operation changed it and as it was
// elsewhere. changedPaths counts the rewritten paths; 0 means the feature is
// to be left alone.
struct GeneralizeOutcome {
    size_t changedPaths = 0;
};

// Generalize: a line path is rewritten when the result keeps more than one
// point and fewer than the path has; a ring when it keeps a valid ring (four
// points with its closing one) and fewer points. Points and multipoints are
// copied unchanged.
GeneralizeOutcome GeneralizeShape(const GeometryBuffer& shape, double tolerance, GeometryBuffer& out);

// Smooth: generalize each path, then round its corners. step is the spacing
// of the curve samples in the shape's units (the entered minimum distance
// between vertices, converted into the layer's units by the caller); it must
// be above 0. A two-point line comes back as it was.
GeneralizeOutcome SmoothShape(const GeometryBuffer& shape, double tolerance, double step, GeometryBuffer& out);

}  // namespace kv::engine
