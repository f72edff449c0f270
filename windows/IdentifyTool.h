#pragma once
// The Identify tool of the map view: a click or a dragged box identifies what
// lies under it in the identify pane; Shift adds to the results.
#include "platform/com/ComPtr.h"

class CKestrava3View;

namespace kv::windows {

// A new Identify tool of the view (the map windows hand it to the view).
kv::com::ComPtr<IUnknown> MakeIdentifyTool(CKestrava3View* view);

}  // namespace kv::windows
