#pragma once
// Changes made in place to the selected graphics of the map view's active
// map (their font and colours, a turn, moved vertices): the elements changed
// form one undo step of the active map frame, and the map is redrawn.
#include <functional>

#include "engine/elements/IElements.h"

class CKestrava3View;

// Runs change on each selected graphic in selection order; the elements it
// changed (it answers true) form one undo step. The number changed.
int ChangeSelectedGraphics(CKestrava3View& view, const std::function<bool(IMapElement*)>& change);
// Runs change once over the whole selection (a turn); the selected elements
// whose settings it changed form one undo step. The number of them.
int ChangeSelectionWithUndo(CKestrava3View& view, const std::function<bool()>& change);
