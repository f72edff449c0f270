#pragma once
// What a page edit can change, kept so that the edit can be taken back: the
// page's elements in drawing order (group members too), each element's own
// settings, and the selection. Restoring keeps the element objects, so map
// frames stay bound to their maps.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

struct ElementState {
    kv::com::ComPtr<IMapElement> element;
    // The element's settings as it stores them (groups: none, their members
    // follow). Snapshots share the text of an element that did not change,
    // so a picture's file is held once however many steps keep it.
    std::shared_ptr<const std::string> settings;
    std::string name;
    uint32_t flags = 0;
    std::vector<ElementState> members;
    bool group = false;
};

struct PageSnapshot {
    std::vector<ElementState> elements;
    std::vector<kv::com::ComPtr<IMapElement>> selection;
};

// The page as it is now; elements whose settings equal those in `previous`
// share its text.
PageSnapshot CapturePage(IGraphicsLayer* layer, const PageSnapshot* previous = nullptr);
// Whether a map frame's map is still one of the document's maps.
using LiveFrame = std::function<bool(IMapElement* frame)>;
// Puts the layer back as the snapshot holds it; elements whose settings did
// not change are left untouched. Map frames are the document's, not the
// edit's: a frame on the page for a map the snapshot has no frame of (added
// after the snapshot was taken) stays, a snapshot's frame whose map is no
// longer live does not come back, and a frame keeps the map extent and draft
// flag it shows now (navigating and draft mode are no page edits).
void RestorePage(IGraphicsLayer* layer, const PageSnapshot& snapshot, const LiveFrame& live = {});
// Whether two snapshots hold the same page (selection aside).
bool SamePage(const PageSnapshot& a, const PageSnapshot& b);

}  // namespace kv::layout
