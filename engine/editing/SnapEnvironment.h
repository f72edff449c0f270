#pragma once
// The snapping environment of a map frame (class SnapEnvironment): the
// layers the sketch snaps to, each with its snap types and tolerance.
#include "engine/editing/ISnapEnvironment.h"

namespace kv::engine {

kv::com::ComPtr<ISnapEnvironment> makeSnapEnvironment();
// Makes the class creatable by its identifier (idempotent).
void registerSnapEnvironment();

}  // namespace kv::engine
