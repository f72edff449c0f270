#pragma once
// Makes the sketch and construction tools creatable by their class
// identifiers (EditToolClassIds.h).
namespace kv::engine {

// Idempotent.
void registerEditTools();

}  // namespace kv::engine
