#pragma once
// The snapping environment of a map frame, made when the frame is first edited.
class CMapFrameData;

namespace kv::editing {

// Gives the frame its snapping environment at its first edit session: every
// feature layer of its map (inside groups, hidden ones too) listed with the
// snap type the document kept for it (none when it kept none) and the
// program-wide tolerance and unit. Later sessions keep it and its settings.
// Without the snapping class the frame stays without one.
void EnsureLayerSnap(CMapFrameData& frame);

}  // namespace kv::editing
