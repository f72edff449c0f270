#pragma once
// The snap types a document keeps for a map frame: one per feature layer of
// its map, in the order the map lists them (inside groups, hidden ones too).
class CMapFrameData;

// Takes the types from the frame's snapping environment into SnapTypes, so
// that a save writes what the user set; without an environment (the frame
// was never edited) the types read with the document stay.
void StoreFrameSnapTypes(CMapFrameData& frame);
