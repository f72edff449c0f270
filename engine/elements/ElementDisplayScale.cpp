#include "engine/elements/ElementDisplayScale.h"

#include "engine/display/Display.h"
#include "engine/elements/LayerReferenceScale.h"

namespace kv::engine {

void FitElementToDisplay(IUnknown* element, IDisplayTransformation* transformation)
{
    if (!element || !transformation) return;
    // A layer's elements take the sizes of its reference scale.
    const LayerReferenceScale atReference(element, transformation);
    if (auto scaled = kv::com::query<IElementDisplayScale>(element))
        scaled->setDisplayScale(transformation->mapUnitsPerPixel(), PointsToPixels(transformation));
}

}  // namespace kv::engine
