#pragma once
// Walking the elements of a page: map frames inside groups, removing an
// element wherever it is held, pruning groups left empty, and the page's
// reference scale.
#include <vector>

#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

// The map-frame elements inside an element (itself, or members of groups,
// searched recursively), appended in drawing order.
void CollectFrameElements(IMapElement* element, std::vector<kv::com::ComPtr<IMapElement>>& out);
// The map surrounds (legends, north arrows, scale bars, scale texts) inside
// an element, groups searched recursively, appended in drawing order.
void CollectSurroundElements(IMapElement* element, std::vector<kv::com::ComPtr<IMapElement>>& out);
// Removes the element from the layer or from the group that holds it;
// false when the page does not hold it.
bool RemoveFromPage(IGraphicsLayer* layer, IMapElement* element);
// Removes the groups inside the group that hold no element; the number of
// elements that are not groups left in it.
int PruneEmptyGroups(IMapGroupElement* group);
// The scale at which the page's texts, markers and lines have their sizes in
// points: 100 % zoom, where a page millimetre is a millimetre on the screen
// or the paper. The page's graphics layer and the view's transformation
// carry it, so that the page zooms with its type as the paper has it.
inline constexpr double kPageReferenceScale = 0.001;
void UsePageReferenceScale(IUnknown* layerOrTransformation);

}  // namespace kv::layout
