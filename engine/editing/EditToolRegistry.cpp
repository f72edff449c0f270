#include "engine/editing/EditToolRegistry.h"

#include "engine/editing/EditToolClassIds.h"
#include "engine/editing/ShapeTools.h"
#include "engine/editing/SketchTool.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

void registerEditTools()
{
    auto& registry = kv::com::ClassRegistry::instance();
    registry.registerClass<SketchTool>(clsid::SketchTool, "KvGeometryEdit.SketchTool");
    registry.registerClass<RectangleTool>(clsid::RectangleTool, "KvGeometryEdit.RectangleTool");
    registry.registerClass<CircleTool>(clsid::CircleTool, "KvGeometryEdit.CircleTool");
}

}  // namespace kv::engine
