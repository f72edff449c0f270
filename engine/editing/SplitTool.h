#pragma once
// The Split tool: a click on a selected line feature of an edited layer
// (within the snapping reach; the click snaps like a sketch vertex) splits
// it there in two. The feature keeps the part from its start to the click
// and its identifier; a new feature of the same layer, with the same
// attribute values, takes the rest. Z and M at the cut are interpolated. A
// click on an end of the line splits nothing. Both writes are one edit
// operation of the layer.
#include "engine/editing/EditToolBase.h"
#include "engine/editing/FeatureEdits.h"

namespace kv::engine {

class SplitTool : public EditToolBase {
public:
    SplitTool() : EditToolBase("Split Tool", "Splits the selected line where you click") {}

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;

    // The two halves of a line at a point of one of its segments; false when
    // the point is an end of the line (nothing to split).
    static bool splitLine(const GeometryBuffer& line, const PathHit& at, GeometryBuffer& first, GeometryBuffer& second);
};

}  // namespace kv::engine
