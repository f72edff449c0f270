#pragma once
// The identify pane of the running program (none before the main frame was
// made or after it went), and what the map windows do with it for the view.
#include <QRect>

#include "engine/carto/IMap.h"

class CDlgIdentify;
class CKestrava3View;

CDlgIdentify* IdentifyPane();

namespace kv::windows {

// Whether the main frame has its identify pane (from its making until it goes).
bool HasIdentifyPane();
// The pane, shown, searches at a device rectangle of the view; fromTool: a
// hidden pane keeps the request until it is on screen.
void IdentifyInView(CKestrava3View* view, int flags, const QRect& pixels, bool fromTool);
// The pane, shown, with one feature of a layer as its only result; false when
// the layer has no such feature or there is no pane.
bool IdentifyOneFeature(IMapLayer* layer, int32_t id);
// The pane works on this map and display from now on.
void IdentifyOnMap(IMap* map, IDisplay* display);

}  // namespace kv::windows
