#pragma once
// The map control whose mouse the map view handles: a map viewer's while the
// view is lent to it (its clicks, context menu, map tips and middle-button pan
// act in the viewer), the view's own otherwise.
#include "engine/control/IMapCtrl.h"

class CKestrava3View;

kv::com::ComPtr<IMapCtrl> ViewEventControl(const CKestrava3View& view);
