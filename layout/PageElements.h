#pragma once
// Walking the elements of a page: map frames inside groups, removing an
// element wherever it is held, pruning groups left empty, drawing the page
// without its selection.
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
// Draws the layer's elements in order without the selection's handles: the
// page as pictures, templates and print show it.
void DrawPageElements(IGraphicsLayer* layer, IDisplay* display, ICancelTracker* tracker);

}  // namespace kv::layout
