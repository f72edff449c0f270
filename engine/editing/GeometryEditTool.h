#pragma once
// The geometry editor object (class GeometryEditTool).
#include "engine/editing/IGeometryEditTool.h"

namespace kv::engine {

kv::com::ComPtr<IGeometryEditTool> makeGeometryEditTool();
// Makes the class creatable by its identifier (idempotent).
void registerGeometryEditTool();

}  // namespace kv::engine
