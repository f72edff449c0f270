#pragma once
// What a page edit can change, kept so that the edit can be taken back: the
// page's elements in drawing order (group members too), each element's own
// settings, and the selection. Restoring keeps the element objects, so map
// frames stay bound to their maps.
#include <string>
#include <vector>

#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

struct ElementState {
    kv::com::ComPtr<IMapElement> element;
    // The element's settings as it stores them (groups: empty, their members follow).
    std::string settings;
    std::string name;
    uint32_t flags = 0;
    std::vector<ElementState> members;
    bool group = false;
};

struct PageSnapshot {
    std::vector<ElementState> elements;
    std::vector<kv::com::ComPtr<IMapElement>> selection;
};

PageSnapshot CapturePage(IGraphicsLayer* layer);
// Puts the layer back as the snapshot holds it; elements whose settings did
// not change are left untouched.
void RestorePage(IGraphicsLayer* layer, const PageSnapshot& snapshot);
// Whether two snapshots hold the same page (selection aside).
bool SamePage(const PageSnapshot& a, const PageSnapshot& b);

}  // namespace kv::layout
