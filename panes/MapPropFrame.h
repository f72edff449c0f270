#pragma once
// What the pages of a map's properties edit besides the map: the map view,
// the map's frame record, whether it is the active map, and the display
// transformation its scale and extent are read from.
#include "common/controls/CKvPropertySheet.h"
#include "document/CMapFrameData.h"

class CKestrava3View;

struct MapPropFrame {
    CKestrava3View* view = nullptr;
    CMapFrameData* frame = nullptr;
    bool isActiveMap = false;
    kv::com::ComPtr<IDisplayTransformation> transformation;
};

// The main frame's map view, or none.
CKestrava3View* MainMapView();

// With a map: its frame (none when the map is not in the view's list, or the
// active frame when activeWhenMissing). Without one: the active map and frame,
// which then count as active, and the view's own transformation. The map
// becomes the active map when none was given.
MapPropFrame FindMapPropFrame(kv::com::ComPtr<IMap>& map, bool activeWhenMissing);

// What the pages of the sheet share: the map they edit (the first map among
// the sheet's objects) and whether it is the active map.
class MapPropertyPage : public KvPropertyPageBase {
public:
    bool SetObjects(const std::vector<kv::com::ComPtr<IUnknown>>& objects) override;

    kv::com::ComPtr<IMap> map;
    bool isActiveMap = false;
};
