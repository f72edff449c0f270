#include "engine/elements/ElementDisplayScale.h"

#include "engine/display/Display.h"

namespace kv::engine {

void FitElementToDisplay(IUnknown* element, IDisplayTransformation* transformation)
{
    if (!element || !transformation) return;
    if (auto scaled = kv::com::query<IElementDisplayScale>(element))
        scaled->setDisplayScale(transformation->mapUnitsPerPixel(), PointsToPixels(transformation));
}

}  // namespace kv::engine
