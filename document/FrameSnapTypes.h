#pragma once
// The snapping a document keeps for a map frame: a snap type and a tolerance
// per feature layer of its map, in the order the map lists them (inside
// groups, hidden ones too).
#include "engine/editing/ISnapEnvironment.h"
#include "platform/com/ComPtr.h"

class CMapFrameData;

// A frame's snapping environment measuring in the program's tolerance unit;
// null (and a line in the log) when the snapping class is missing.
kv::com::ComPtr<ISnapEnvironment> MakeFrameSnapping();

// Takes the types and tolerances from the frame's snapping environment into
// SnapTypes and SnapTolerances, so that a save writes what the user set.
void StoreFrameSnapTypes(CMapFrameData& frame);

// Lists every feature layer of the frame's map in its snapping environment
// with the type and tolerance kept for its position; a position the document
// kept no tolerance for takes the program-wide one, one beyond the kept
// types is listed without a type.
void RestoreFrameSnapping(CMapFrameData& frame);
