#pragma once
// Telling elements the scale of the display they are shown on, so that the
// bounds of texts and markers are right before they are drawn there.
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IElements.h"

namespace kv::engine {

// The element (a group: each member; a graphics layer: each element, and
// those added later) takes the transformation's map units per pixel and
// pixels per point (a layer's at its reference scale); an element of fixed
// map size ignores it.
void FitElementToDisplay(IUnknown* element, IDisplayTransformation* transformation);

}  // namespace kv::engine
