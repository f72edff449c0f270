#pragma once
// Where editing finds the map frames it works on: the main frame's map view,
// its active frame and the frame showing a map.
class CEditUndoRedo;
class CKestrava3View;
class CMapFrameData;
struct IMap;

namespace kv::editing {
// The main frame's map view, or none (no program, no frame).
CKestrava3View* EditingMapView();
// The view's active frame, or none when it holds no frame.
CMapFrameData* ActiveFrame(CKestrava3View* view);
// The frame showing the map; the active frame when none shows it or no map is given.
CMapFrameData* FrameOfMap(CKestrava3View* view, IMap* map);
// The frame's undo record, made on first use.
CEditUndoRedo& FrameRecord(CMapFrameData& frame);
}  // namespace kv::editing
