/*
 * Fills the shared class registry with the editing tools: registerEditTools hands it, for each
 * tool, the C++ class as template argument, the identifier from the clsid namespace and a textual
 * name. The call has to come before the first attempt to create one of these tools by identifier,
 * since nothing here registers them on its own.
 */
#include "engine/editing/EditToolRegistry.h"

#include "engine/editing/ArcTool.h"
#include "engine/editing/EditToolClassIds.h"
#include "engine/editing/ExtendTrimTools.h"
#include "engine/editing/PointConstructionTools.h"
#include "engine/editing/SelectFeaturesTool.h"
#include "engine/editing/ShapeTools.h"
#include "engine/editing/SketchTool.h"
#include "engine/editing/SplitTool.h"
#include "engine/editing/TraceTool.h"
#include "engine/editing/TransformFeatureTools.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

void registerEditTools()
{
    auto& registry = kv::com::ClassRegistry::instance();
    // The template argument is the class in kv::engine, while clsid::SketchTool is the constant of
    // the same name; the qualifier keeps the two apart.
    registry.registerClass<SketchTool>(clsid::SketchTool, "KvGeometryEdit.SketchTool");
    registry.registerClass<RectangleTool>(clsid::RectangleTool, "KvGeometryEdit.RectangleTool");
    registry.registerClass<CircleTool>(clsid::CircleTool, "KvGeometryEdit.CircleTool");
    registry.registerClass<ArcTool>(clsid::ArcTool, "KvGeometryEdit.ArcTool");
    registry.registerClass<MidpointTool>(clsid::MidpointTool, "KvGeometryEdit.MidpointTool");
    registry.registerClass<NearestDistanceTool>(clsid::NearestDistanceTool, "KvGeometryEdit.NearestDistanceTool");
    registry.registerClass<IntersectionTool>(clsid::IntersectionTool, "KvGeometryEdit.IntersectionTool");
    registry.registerClass<DistanceDistanceTool>(clsid::DistanceDistanceTool, "KvGeometryEdit.DistanceDistanceTool");
    registry.registerClass<DirectionDistanceTool>(clsid::DirectionDistanceTool,
                                                  "KvGeometryEdit.DirectionDistanceTool");
    registry.registerClass<SplitTool>(clsid::SplitTool, "KvGeometryEdit.SplitTool");
    registry.registerClass<RotateFeaturesTool>(clsid::RotateFeaturesTool, "KvGeometryEdit.RotateFeaturesTool");
    registry.registerClass<ScaleTool>(clsid::ScaleTool, "KvGeometryEdit.ScaleTool");
    registry.registerClass<ExtendTool>(clsid::ExtendTool, "KvGeometryEdit.ExtendTool");
    registry.registerClass<TrimTool>(clsid::TrimTool, "KvGeometryEdit.TrimTool");
    registry.registerClass<TraceTool>(clsid::TraceTool, "KvGeometryEdit.TraceTool");
    // The one entry whose class and constant differ in name; the textual name follows the class.
    registry.registerClass<SelectFeaturesTool>(clsid::SelectFeaturesForEditTool, "KvGeometryEdit.SelectFeaturesTool");
}

}  // namespace kv::engine
