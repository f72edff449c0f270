#pragma once
// Calls into an extension from the frame's own event handling: an error the
// extension raises there is reported and goes no further, so a faulty
// extension cannot take the program down from a key press or a focus change.
#include <exception>
#include <functional>

namespace kv::app {

// Runs fn; false when it raised an error (reported as a warning).
bool CallExtension(const std::function<void()>& fn);

}  // namespace kv::app
