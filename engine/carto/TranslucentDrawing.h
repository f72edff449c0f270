#pragma once
// Drawing a layer see-through: what it draws goes into one offscreen image of
// the display's frame, which is then laid over the display at the layer's
// opacity, so that the layer's own parts (an outline over its fill, features
// over each other) do not show through one another.
#include <cstdint>
#include <functional>

#include "engine/display/IDisplay.h"

struct IDisplayFilter;

namespace kv::engine {

// Runs draw on display itself when transparency (percent) is 0 and there is
// no filter, draws nothing at 100 or more, and otherwise through the
// offscreen image, which the filter (when given) lays onto the display.
void drawTranslucent(IDisplay* display, int32_t transparency, const std::function<void(IDisplay*)>& draw,
                     IDisplayFilter* filter = nullptr);

// As drawTranslucent, and draw is handed `show`, which lays what has been
// drawn so far onto the display, over what the display held before the
// drawing began, so that a long drawing is seen while it grows; the picture
// is laid once more when the drawing ends. Showing needs a display painting
// into an image without a transformation; elsewhere show does nothing.
void drawTranslucentShown(IDisplay* display, int32_t transparency,
                          const std::function<void(IDisplay*, const std::function<void()>& show)>& draw,
                          IDisplayFilter* filter = nullptr);

}  // namespace kv::engine
