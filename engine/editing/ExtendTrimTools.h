#pragma once
// Tools that reshape a line of an edited line layer against the selected
// features (their edges, lines and polygon outlines; the clicked line itself
// does not count): a click within the snapping reach of the line picks it and
// the place on it. The change is one edit operation of the line's layer.
//
// Extend: the end of the clicked line nearer the click runs on along its last
// segment to the nearest selected feature ahead of it; nothing changes when
// none lies ahead.
// Trim: the piece of the clicked line between the selected features' crossings
// on either side of the click (or the line's end where there is none on that
// side) is cut away; a line cut in its middle becomes two parts. A line no
// selected feature crosses is left alone.
#include "engine/editing/EditToolBase.h"
#include "engine/editing/FeatureEdits.h"

namespace kv::engine {

using EdgeList = std::vector<std::pair<WKSPoint, WKSPoint>>;

class LineReshapeTool : public EditToolBase {
public:
    using EditToolBase::EditToolBase;

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;

protected:
    // The new shape of line for a click at p on the segment of hit; false: no change.
    virtual bool reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges,
                         GeometryBuffer& out) = 0;
};

class ExtendTool : public LineReshapeTool {
public:
    ExtendTool() : LineReshapeTool("Extend Tool", "Extends the clicked line to the selected features") {}

protected:
    bool reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges, GeometryBuffer& out) override;
};

class TrimTool : public LineReshapeTool {
public:
    TrimTool() : LineReshapeTool("Trim Tool", "Cuts away the clicked piece of a line at the selected features") {}

protected:
    bool reshape(const GeometryBuffer& line, const PathHit& hit, const EdgeList& edges, GeometryBuffer& out) override;
};

}  // namespace kv::engine
