#pragma once
// Virtual-key codes of the key events (the codes documents and scripts use).
#include <cstdint>

class QKeyEvent;

namespace kv::engine {

// 0 for a key without a code.
int32_t virtualKeyOf(const QKeyEvent* event);

}  // namespace kv::engine
