#pragma once
// Registers the creatable geometry and spatial-reference classes with the
// class registry. Called once by the program at start (idempotent).
namespace kv::engine {

void registerGeometryClasses();

}  // namespace kv::engine
