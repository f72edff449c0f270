/*
 * Creates the sketch editor on the first call only, and clears its geometry on request, doing
 * nothing while no editor exists.
 */
#include "document/MapEditState.h"

#include "engine/editing/GeometryEditTool.h"

void MapEditState::makeGeometryEditTool(bool snapTips, int32_t sketchSnapMask)
{
    if (geometryEditTool_) return;
    geometryEditTool_ = kv::engine::makeGeometryEditTool();
    geometryEditTool_->setSnapTips(snapTips);
    geometryEditTool_->setSketchSnapMask(sketchSnapMask);
}

void MapEditState::emptySketch() const
{
    if (geometryEditTool_) geometryEditTool_->setGeometry(nullptr);
}
